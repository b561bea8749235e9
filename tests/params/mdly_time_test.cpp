#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "params/mdly_time.h"

namespace zelvane::params::mdly_time {
namespace {

struct Row {
    const char* type;
    bool timex2;
    std::int64_t in;
    std::int64_t out;
};

TEST(MasterDelayTime, ToDevice) {
    const Row rows[] = {
        {"ANALOG", false, 500, 500},    {"ANALOG", false, 5, 12},
        {"ANALOG", false, 3000, 1200},  {"ANALOG", false, 4000, 1200},
        {"ANALOG", false, 4001, 1201},  {"ANALOG", false, 4018, 1218},
        {"GLITCH", false, 0, 40},       {"WARP", false, 0, 0},
        {"WARP", true, 4001, 2001},     {"SDE-3000", false, 4001, 2001},
        {"SDE-3000", true, 4000, 4000}, {"SDE-3000", true, 4001, 4001},
        {"ANALOG", false, 4030, 1230},  // no upper bound on notes
    };
    for (const Row& r : rows) EXPECT_EQ(to_device(r.in, r.type, r.timex2), r.out) << r.type << r.in;
}

TEST(MasterDelayTime, FromDevice) {
    const Row rows[] = {
        {"ANALOG", false, 1201, 4001},  {"ANALOG", false, 1218, 4018},
        {"ANALOG", false, 1219, 1219},  {"ANALOG", false, 1200, 1200},
        {"ANALOG", false, 5, 5},        {"GLITCH", false, 1601, 4001},
        {"WARP", false, 2001, 4001},    {"SDE-3000", false, 2001, 4001},
        {"SDE-3000", true, 2001, 2001}, {"SDE-3000", true, 4018, 4018},
    };
    for (const Row& r : rows)
        EXPECT_EQ(from_device(r.in, r.type, r.timex2), r.out) << r.type << r.in;
}

TEST(MasterDelayTime, LimitsPerTypeAndLabel) {
    using L = std::pair<std::int64_t, std::int64_t>;
    EXPECT_EQ(limits("ANALOG"), L(12, 1200));
    EXPECT_EQ(limits("analog st"), L(12, 1200));
    EXPECT_EQ(limits("GLITCH", true), L(40, 1600));
    EXPECT_EQ(limits("WARP", true), L(0, 2000));
    EXPECT_EQ(limits("SDE-3000", true), L(1, 4000));
    EXPECT_EQ(limits("SDE-3000"), L(1, 2000));
    EXPECT_EQ(limits(" ANALOG"), L(1, 2000));  // nothing is trimmed
    EXPECT_EQ(limits(""), L(1, 2000));
    EXPECT_EQ(limits("TAPE"), L(1, 2000));
    EXPECT_EQ(limits(Json("Glitch")), L(40, 1600));
    EXPECT_EQ(limits(Json()), L(1, 2000));
    EXPECT_EQ(limits(Json(3)), L(1, 2000));
}

TEST(MasterDelayTime, Valid) {
    const std::pair<std::int64_t, bool> analog[] = {{11, false},   {12, true},    {1200, true},
                                                    {1201, false}, {4000, false}, {4001, true},
                                                    {4019, true}};
    for (const auto& [raw, ok] : analog) EXPECT_EQ(valid(raw, "ANALOG"), ok) << raw;
    EXPECT_TRUE(valid(0, "WARP"));
    EXPECT_FALSE(valid(0, "GLITCH"));
    EXPECT_TRUE(valid(4000, "SDE-3000", true));
    EXPECT_FALSE(valid(2500, "SDE-3000", false));
}

// Program values in range and device values up to hi + NOTES survive a round trip.
TEST(MasterDelayTime, RoundTrips) {
    for (const char* type : {"ANALOG", "ANALOG ST", "GLITCH", "SDE-3000", "WARP", "TAPE"})
        for (bool timex2 : {false, true}) {
            const auto [lo, hi] = limits(type, timex2);
            for (std::int64_t v = lo; v <= hi + NOTES; ++v)
                ASSERT_EQ(to_device(from_device(v, type, timex2), type, timex2), v) << type << v;
            for (std::int64_t v = NOTE_BASE + 1; v <= NOTE_BASE + NOTES; ++v)
                ASSERT_EQ(from_device(to_device(v, type, timex2), type, timex2), v) << type << v;
            for (std::int64_t v : {lo, (lo + hi) / 2, hi})
                ASSERT_EQ(from_device(to_device(v, type, timex2), type, timex2), v) << type << v;
        }
}

}  // namespace
}  // namespace zelvane::params::mdly_time
