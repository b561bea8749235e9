#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "device/link/ble.h"
#include "support/ble_loopback.h"
#include "support/midi_log_lines.h"

namespace zelvane {
namespace {

namespace ble = device::ble;
using device::BleError;
using device::BleTransport;
using device::PortLost;
using device::SysexMessage;
using testsupport::hex_of;
using testsupport::LogLine;
using testsupport::LoopbackCentral;
using testsupport::midi_log_lines;
using Clock = std::chrono::steady_clock;

const std::string CHAR(ble::CHAR);

double seconds_since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

SysexMessage frame(std::size_t n, std::uint8_t fill = 0x11) {
    SysexMessage m(n, fill);
    m.front() = 0xF0;
    m.back() = 0xF7;
    return m;
}

class BleLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        central = std::make_shared<LoopbackCentral>();
        ble::set_central_factory([c = central] { return c; });
        // The unit echoes every frame it receives.
        central->set_peer([this](const SysexMessage& f) {
            received.push_back(f);
            return std::vector<SysexMessage>{f};
        });
        fast.connect = 5.0;
        fast.find = 0.2;
        fast.client_connect = 0.5;
        fast.after_unpair = 0.01;
        fast.before_ready = 0.01;
        fast.write = 1.0;
        fast.disconnect = 1.0;
    }
    void TearDown() override { ble::set_central_factory(nullptr); }

    std::unique_ptr<BleTransport> open(std::optional<std::string> name = std::nullopt,
                                       double pace = 0.002) {
        return std::make_unique<BleTransport>(
            "LB:00:00:00:00:01", name, [this](int s) { record_step(s); }, pace, fast);
    }
    void record_step(int s) {
        std::lock_guard lock(m);
        steps.push_back(s);
    }
    std::vector<int> got_steps() {
        std::lock_guard lock(m);
        return steps;
    }
    std::string connect_error(std::optional<std::string> name = std::nullopt) {
        try {
            open(name);
        } catch (const BleError& e) {
            EXPECT_TRUE(e.cause() || std::string(e.what()).find("encontrada") != std::string::npos);
            return e.what();
        }
        return "(connected)";
    }

    std::shared_ptr<LoopbackCentral> central;
    device::BleTimings fast;
    std::mutex m;
    std::vector<int> steps;
    std::vector<SysexMessage> received;  // by the unit, under the central's lock
};

TEST_F(BleLinkTest, ConnectionOrderProgressAndLogNote) {
    auto link = open("");
    EXPECT_EQ(link->name, "GT-1000");
    EXPECT_EQ(got_steps(), (std::vector<int>{1, 2}));
    const std::vector<std::string> want = {
        "find",      "connect#1", "unpair#1",         "disconnect#1",  "find",
        "connect#2", "pair#2 2",  "notify#2 " + CHAR, "read#2 " + CHAR};
    EXPECT_EQ(central->events(), want);
    EXPECT_TRUE(link->alive());
    const auto lines = midi_log_lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], (LogLine{"##", hex_of("Bluetooth GT-1000 LB:00:00:00:00:01")}));
}

TEST_F(BleLinkTest, FailedClearingOfAnOldPairingIsIgnored) {
    central->state().fail_connects = 1;
    auto link = open();
    EXPECT_EQ(central->events()[1], "connect#1");
    EXPECT_EQ(central->events()[2], "find");  // no unpair: the connect failed
    EXPECT_TRUE(link->alive());

    central->state().fail_unpair = true;
    auto second = open();
    EXPECT_TRUE(second->alive());
}

TEST_F(BleLinkTest, UnitNotFound) {
    central->state().advertising = false;
    const auto t0 = Clock::now();
    EXPECT_EQ(connect_error("Palco"), "A Palco não foi encontrada pelo Bluetooth.");
    EXPECT_LT(seconds_since(t0), 2.0);
    EXPECT_EQ(connect_error(), "A GT-1000 não foi encontrada pelo Bluetooth.");
    EXPECT_EQ(got_steps(), (std::vector<int>{1, 1}));
}

TEST_F(BleLinkTest, FailedStepsNameTheErrorKind) {
    central->state().fail_pair = true;
    EXPECT_EQ(connect_error(),
              "Não foi possível conectar na GT-1000 pelo Bluetooth (PairingError).");
    central->state().fail_pair = false;
    central->state().fail_notify = true;
    EXPECT_EQ(connect_error("Palco"),
              "Não foi possível conectar na Palco pelo Bluetooth (GattError).");
    central->state().fail_notify = false;
    central->state().fail_connects = 2;
    EXPECT_EQ(connect_error(),
              "Não foi possível conectar na GT-1000 pelo Bluetooth (ConnectionError).");
    // no central at all
    ble::set_central_factory(nullptr);
    EXPECT_EQ(connect_error(),
              "Não foi possível conectar na GT-1000 pelo Bluetooth (Unavailable).");
    EXPECT_EQ(got_steps(), (std::vector<int>{1, 1, 1, 1}));
}

TEST_F(BleLinkTest, WholeSequenceLimit) {
    fast.connect = 0.3;
    central->state().connect_delay = 0.25;  // each connect within its own time-out
    const auto t0 = Clock::now();
    EXPECT_EQ(connect_error(),
              "Não foi possível conectar na GT-1000 pelo Bluetooth (TimeoutError).");
    EXPECT_LT(seconds_since(t0), 1.0);
    // the sequence that ran out of time goes no further
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(got_steps(), std::vector<int>{1});
    const auto events = central->events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "pair#2 2"), 0);
}

TEST_F(BleLinkTest, PacketsArePacedAndFramesLoggedOnce) {
    const double pace = 0.012;
    auto link = open(std::nullopt, pace);
    const SysexMessage small = frame(15), rq1 = frame(18), dt1 = frame(142);
    for (const auto* msg : {&small, &rq1, &dt1}) {
        const auto before = central->writes().size();
        const auto t0 = Clock::now();
        link->send(*msg);
        const double took = seconds_since(t0);
        const auto packets = ble::pack_sysex(*msg, 0).size();
        EXPECT_EQ(central->writes().size() - before, packets);
        EXPECT_GE(took, double(packets) * pace - 1e-3);
        EXPECT_EQ(link->receive(2.0), *msg);
    }
    EXPECT_EQ(ble::pack_sysex(small, 0).size(), 1u);
    EXPECT_EQ(ble::pack_sysex(rq1, 0).size(), 2u);
    EXPECT_EQ(ble::pack_sysex(dt1, 0).size(), 8u);
    const auto writes = central->writes();
    for (std::size_t i = 1; i < writes.size(); ++i)
        EXPECT_GE(std::chrono::duration<double>(writes[i].first - writes[i - 1].first).count(),
                  pace - 1e-3);
    int sent = 0, got = 0;
    for (const auto& [dir, bytes] : midi_log_lines()) {
        sent += dir == "->";
        got += dir == "<-";
    }
    EXPECT_EQ(sent, 3);
    EXPECT_EQ(got, 3);
}

TEST_F(BleLinkTest, TwoSendersNeverInterleave) {
    auto link = open();
    const SysexMessage a = frame(142, 0x0A), b = frame(60, 0x0B);
    std::thread ta([&] {
        for (int i = 0; i < 4; ++i) link->send(a);
    });
    std::thread tb([&] {
        for (int i = 0; i < 4; ++i) link->send(b);
    });
    ta.join();
    tb.join();
    central->settle();
    std::lock_guard lock(central->state().m);
    ASSERT_EQ(received.size(), 8u);
    for (const auto& f : received) EXPECT_TRUE(f == a || f == b);
}

TEST_F(BleLinkTest, FailedWriteLosesTheLink) {
    auto link = open();
    central->state().fail_write = true;
    try {
        link->send(frame(20));
        FAIL();
    } catch (const PortLost& e) {
        EXPECT_STREQ(e.what(), "A GT-1000 foi desconectada (Bluetooth).");
    }
    EXPECT_TRUE(link->dead);
    central->state().fail_write = false;
    const auto writes = central->writes().size();
    const auto lines = midi_log_lines().size();
    try {
        link->send(frame(20));
        FAIL();
    } catch (const PortLost& e) {
        EXPECT_STREQ(e.what(), "A GT-1000 foi desconectada.");
    }
    EXPECT_EQ(central->writes().size(), writes);
    EXPECT_EQ(midi_log_lines().size(), lines);
}

TEST_F(BleLinkTest, DroppedConnectionWakesAWaitingReceive) {
    auto link = open();
    std::thread unit_off([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        central->drop();
    });
    const auto t0 = Clock::now();
    EXPECT_THROW(link->receive(10.0), PortLost);
    EXPECT_LT(seconds_since(t0), 2.0);
    unit_off.join();
    EXPECT_EQ(midi_log_lines().back(), (LogLine{"##", hex_of("Bluetooth desconectado")}));
    // revived by its owner, the link still is not alive: the client is gone
    link->dead = false;
    EXPECT_FALSE(link->alive());
}

TEST_F(BleLinkTest, CloseWritesNoDisconnectNoteAndIsRepeatable) {
    auto link = open();
    link->close();
    EXPECT_NO_THROW(link->close());
    EXPECT_FALSE(link->alive());
    for (const auto& [dir, bytes] : midi_log_lines())
        EXPECT_NE(bytes, hex_of("Bluetooth desconectado"));
    const auto events = central->events();
    EXPECT_EQ(events.back(), "disconnect#2");

    auto other = open();
    other->abort();
    EXPECT_FALSE(other->alive());
}

TEST_F(BleLinkTest, FramesSplitAcrossNotificationsAreReassembled) {
    auto link = open();
    central->notify({0x80, 0x81, 0xF0, 0x41});
    central->notify({0x80, 0x10, 0xB0});  // a channel status drops the frame
    central->notify({0x80, 0x81, 0xF0, 0x41, 0x10});
    central->notify({0x80, 0x00, 0x81, 0xF7});
    EXPECT_EQ(link->receive(2.0), (SysexMessage{0xF0, 0x41, 0x10, 0x00, 0xF7}));
    EXPECT_EQ(link->receive(0.05), std::nullopt);
}

}  // namespace
}  // namespace zelvane
