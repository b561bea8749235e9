#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "util/blocking_queue.h"
#include "util/once.h"
#include "util/ordered_map.h"

namespace zelvane::util {
namespace {

using namespace std::chrono_literals;

TEST(OrderedMap, KeepsFirstPlaceOnAssignAndClosesGapsOnErase) {
    OrderedMap<std::string, int> m{{"OFF", 0}, {"ON", 1}};
    m.insert_or_assign("AUTO", 3);
    m.insert_or_assign("ON", 2);
    EXPECT_EQ(m.keys(), (std::vector<std::string>{"OFF", "ON", "AUTO"}));
    EXPECT_EQ(m.at("ON"), 2);
    EXPECT_TRUE(m.erase("OFF"));
    EXPECT_FALSE(m.erase("OFF"));
    EXPECT_EQ(m.position("AUTO"), 1u);
    EXPECT_EQ(m.at("AUTO"), 3);
    EXPECT_THROW(m.at("nada"), KeyError);
    m["X"] = 9;
    EXPECT_EQ(m.back().first, "X");
}

// Keys that all hash alike, so that every lookup walks past the others.
struct CollidingHash {
    std::size_t operator()(const std::string& s) const { return s.size() % 2; }
};

TEST(OrderedMap, FindsEveryKeyThroughGrowthCollisionsErasesAndCopies) {
    OrderedMap<std::string, int, CollidingHash> m;
    for (int i = 0; i < 300; ++i) m.insert_or_assign("k" + std::to_string(i), i);
    for (int i = 0; i < 300; i += 3) EXPECT_TRUE(m.erase("k" + std::to_string(i)));
    m["k0"] = -1;  // erased keys come back at the end
    const auto copy = m;
    m.insert_or_assign("k1", 100);
    ASSERT_EQ(copy.size(), 201u);
    EXPECT_EQ(copy.back().first, "k0");
    for (int i = 1; i < 300; ++i) {
        const std::string key = "k" + std::to_string(i);
        EXPECT_EQ(copy.contains(key), i % 3 != 0) << key;
        if (i % 3 == 0) continue;
        EXPECT_EQ(copy.at(key), i) << key;
        EXPECT_EQ(copy.position(key), std::size_t(i - 1 - i / 3)) << key;
        EXPECT_EQ(copy.find(key)->first, key);
    }
    EXPECT_EQ(m.at("k1"), 100);
    EXPECT_EQ(copy.at("k1"), 1);
    EXPECT_EQ(m.get("k3"), nullptr);
    EXPECT_EQ(copy.find("k3"), copy.end());
}

TEST(BuildOnce, OneBuildUnderConcurrentFirstCalls) {
    BuildOnce<int> once;
    std::atomic<int> builds{0};
    std::vector<std::thread> threads;
    std::vector<const int*> seen(16);
    for (int i = 0; i < 16; ++i)
        threads.emplace_back([&, i] {
            seen[std::size_t(i)] = &once.get([&] {
                builds.fetch_add(1);
                std::this_thread::sleep_for(20ms);
                return std::make_unique<int>(42);
            });
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(builds.load(), 1);
    for (const int* p : seen) EXPECT_EQ(p, seen[0]);
}

TEST(BuildOnce, FailedBuildKeepsNothingAndRetries) {
    BuildOnce<int> once;
    EXPECT_THROW(once.get([]() -> std::unique_ptr<int> { throw std::runtime_error("x"); }),
                 std::runtime_error);
    EXPECT_EQ(once.peek(), nullptr);
    EXPECT_EQ(once.get([] { return std::make_unique<int>(7); }), 7);
}

TEST(LazySlot, EveryThreadSeesOneValue) {
    LazySlot<std::string> slot;
    std::vector<std::thread> threads;
    std::vector<const std::string*> seen(8);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back(
            [&, i] { seen[std::size_t(i)] = &slot.get([i] { return "v" + std::to_string(i); }); });
    for (auto& t : threads) t.join();
    for (const auto* p : seen) EXPECT_EQ(p, seen[0]);
}

TEST(BlockingQueue, TimedPopWakeAndCrossThreadDelivery) {
    BlockingQueue<int> q;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(q.pop_for(30ms).has_value());
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 30ms);

    std::thread producer([&] {
        for (int i = 0; i < 1000; ++i) q.push(i);
    });
    int expected = 0;
    while (expected < 1000) {
        auto v = q.pop_for(2s);
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(*v, expected++);
    }
    producer.join();

    std::thread waker([&] {
        std::this_thread::sleep_for(20ms);
        q.wake_all();
    });
    const auto t1 = std::chrono::steady_clock::now();
    EXPECT_FALSE(q.pop_for(10s).has_value());
    EXPECT_LT(std::chrono::steady_clock::now() - t1, 5s);
    waker.join();
}

}  // namespace
}  // namespace zelvane::util
