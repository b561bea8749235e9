// The misbehaving link the session tests stand on must itself do what it says.

#include "support/fake_unit.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "support/device_data.h"

namespace zelvane::device::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;
namespace g = gt1000;

class FakeUnit : public testsupport::DeviceData {};

std::size_t data_size(const std::optional<SysexMessage>& m) {
    const auto p = m ? sysex::parse(*m) : std::nullopt;
    return p ? p->data.size() : 0;
}

TEST_F(FakeUnit, RepliesLikeTheSimulatorByDefault) {
    FakeUnitTransport link;
    link.send(sysex::dt1(16, g::IS_RQ1_ACCEPT, Bytes{0}));
    EXPECT_EQ(link.receive(0), sysex::dt1(16, g::IS_RQ1_ACCEPT, Bytes{1}));
    EXPECT_EQ(link.sent().size(), 1u);
}

TEST_F(FakeUnit, SplitDropDuplicateBusy) {
    FakeUnitTransport link;
    link.configure([](auto& k) {
        k.split = 50;
        k.busy = 2;
    });
    link.send(sysex::rq1(16, params::address::to_int({0x10, 0, 0, 0}), 128));
    EXPECT_EQ(data_size(link.receive(0)), 50u);
    EXPECT_EQ(data_size(link.receive(0)), 50u);
    EXPECT_EQ(data_size(link.receive(0)), 28u);
    for (int answer : {0, 0, 1}) {
        link.send(sysex::dt1(16, g::IS_RQ1_ACCEPT, Bytes{0}));
        EXPECT_EQ(link.receive(0), sysex::dt1(16, g::IS_RQ1_ACCEPT, Bytes{std::uint8_t(answer)}));
    }
    link.configure([](auto& k) {
        k.split = 0;
        k.drop_next = 1;
        k.duplicate = true;
    });
    link.send(sysex::dt1(16, g::RUNNING_MODE, Bytes{1}));  // lost
    link.send(sysex::dt1(16, g::RUNNING_MODE, Bytes{2}));
    EXPECT_EQ(link.receive(0), sysex::dt1(16, g::RUNNING_MODE, Bytes{2}));
    EXPECT_EQ(link.receive(0), sysex::dt1(16, g::RUNNING_MODE, Bytes{2}));
    EXPECT_FALSE(link.receive(0));
    link.configure([](auto& k) {
        k.duplicate = false;
        k.drop_if = [](const sysex::ParsedSysex& p) { return p.kind == sysex::Kind::rq1; };
    });
    link.send(sysex::rq1(16, g::EDITOR_LEVEL, 1));
    EXPECT_FALSE(link.receive(0));
    link.configure([](auto& k) { k.silent = true; });
    link.send(sysex::dt1(16, g::IS_RQ1_ACCEPT, Bytes{0}));
    EXPECT_FALSE(link.receive(0));
}

TEST_F(FakeUnit, LatencyAndUnsolicitedFramesFromItsOwnThread) {
    FakeUnitTransport link;
    link.configure([](auto& k) { k.latency = 0.05; });
    const auto t0 = Clock::now();
    link.send(sysex::dt1(16, g::RUNNING_MODE, Bytes{1}));
    EXPECT_FALSE(link.receive(0));  // not yet
    EXPECT_TRUE(link.receive(5));
    EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(45));
    link.inject(sysex::dt1(16, g::TUNER_DATA, Bytes{1}), 0.02);
    link.inject(sysex::dt1(16, g::LOOPER_CONTROL, Bytes{1}));  // at once
    EXPECT_EQ(link.receive(0), sysex::dt1(16, g::LOOPER_CONTROL, Bytes{1}));
    EXPECT_EQ(link.receive(5), sysex::dt1(16, g::TUNER_DATA, Bytes{1}));
}

TEST_F(FakeUnit, AbortWakesAReceiveWaitingForALateReply) {
    FakeUnitTransport link;
    link.configure([](auto& k) { k.latency = 30; });
    link.send(sysex::dt1(16, g::RUNNING_MODE, Bytes{1}));
    std::thread aborter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        link.abort();
    });
    const auto t0 = Clock::now();
    EXPECT_THROW(link.receive(20), PortLost);
    aborter.join();
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(10));
}  // the link goes away with a reply still due

}  // namespace
}  // namespace zelvane::device::testing
