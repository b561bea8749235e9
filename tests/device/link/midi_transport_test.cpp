#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "device/link/midi_ports.h"
#include "device/link/transport.h"
#include "support/midi_fake.h"
#include "support/midi_log_lines.h"

namespace zelvane {
namespace {

using device::MidiTransport;
using device::SysexMessage;
using testsupport::FakeMidiBackend;
using testsupport::hex_of;
using testsupport::midi_log_lines;
using Clock = std::chrono::steady_clock;

class MidiTransportTest : public ::testing::Test {
protected:
    void SetUp() override {
        backend = std::make_shared<FakeMidiBackend>();
        backend->inputs = {"GT-1000 IN"};
        backend->outputs = {"GT-1000 OUT"};
        midi.emplace(backend);
    }
    std::shared_ptr<FakeMidiBackend> backend;
    std::optional<device::transport::ScopedMidiBackend> midi;
};

SysexMessage frame(std::size_t n) {
    SysexMessage m(n, 0x11);
    m.front() = 0xF0;
    m.back() = 0xF7;
    return m;
}

TEST(MidiPacing, PauseAfterEachMessage) {
    struct Case {
        std::size_t n;
        double pace, want;
    };
    for (const Case& c : {Case{31, 0.01, 0.01}, Case{32, 0.01, 0.01024}, Case{142, 0.01, 0.04544},
                          Case{156, 0.05, 0.05}, Case{157, 0.05, 0.05024}, Case{0, 0.01, 0.01}}) {
        EXPECT_NEAR(MidiTransport::pause_after(c.n, c.pace), c.want, 1e-12) << c.n;
    }
}

TEST_F(MidiTransportTest, SendsWholeFramesLogsThemAndPausesInsideTheLock) {
    MidiTransport link("GT-1000 IN", "GT-1000 OUT");
    const SysexMessage small = {0xF0, 0x41, 0x10, 0xF7};
    const SysexMessage big = frame(142);
    std::vector<Clock::time_point> stamps;
    backend->set_peer([&](const FakeMidiBackend::Bytes&) {
        stamps.push_back(Clock::now());
        return std::vector<FakeMidiBackend::Bytes>{};
    });
    // Two threads at once: the lock keeps each message's pause before the next.
    std::thread a([&] {
        for (int i = 0; i < 3; ++i) link.send(big);
    });
    std::thread b([&] {
        for (int i = 0; i < 3; ++i) link.send(small);
    });
    a.join();
    b.join();
    const auto sent = backend->sent();
    ASSERT_EQ(sent.size(), 6u);
    for (std::size_t i = 1; i < stamps.size(); ++i) {
        const double gap = std::chrono::duration<double>(stamps[i] - stamps[i - 1]).count();
        EXPECT_GE(gap, MidiTransport::pause_after(sent[i - 1].size(), 0.01) - 1e-4) << i;
    }
    int sends = 0;
    for (const auto& [dir, bytes] : midi_log_lines())
        if (dir == "->") {
            ++sends;
            EXPECT_TRUE(bytes == "F0 41 10 F7" || bytes.size() == 142 * 3 - 1);
        }
    EXPECT_EQ(sends, 6);
}

TEST_F(MidiTransportTest, KeepsOnlySysexFromTheUnit) {
    MidiTransport link("GT-1000 IN", "GT-1000 OUT");
    backend->deliver({0xC0, 0x05});        // program change
    backend->deliver({0x90, 0x40, 0x7F});  // note
    backend->deliver({0xF8});              // clock
    backend->deliver({0xF0, 0x41, 0x10, 0xF7});
    EXPECT_EQ(link.receive(1.0), (SysexMessage{0xF0, 0x41, 0x10, 0xF7}));
    EXPECT_EQ(link.receive(0), std::nullopt);
    std::vector<std::string> received;
    for (const auto& [dir, bytes] : midi_log_lines())
        if (dir == "<-") received.push_back(bytes);
    EXPECT_EQ(received, std::vector<std::string>{"F0 41 10 F7"});
}

TEST_F(MidiTransportTest, LostLinkSendsNothingButStillQueuesWhatArrives) {
    MidiTransport link("GT-1000 IN", "GT-1000 OUT");
    link.abort();
    EXPECT_THROW(link.send(frame(10)), device::PortLost);
    EXPECT_TRUE(backend->sent().empty());
    backend->deliver({0xF0, 0x01, 0xF7});
    EXPECT_EQ(link.pending(), 2u);  // abort's empty entry and the frame
    for (const auto& [dir, bytes] : midi_log_lines()) EXPECT_NE(dir, "->");
    link.dead = false;
    link.drain();
    EXPECT_EQ(link.receive(0), std::nullopt);
}

TEST_F(MidiTransportTest, FailedOutputClosesTheInputAgain) {
    backend->fail_open_output = true;
    EXPECT_THROW(MidiTransport("GT-1000 IN", "Saída ä"), device::MidiError);
    EXPECT_EQ(backend->opened_inputs, 1);
    EXPECT_EQ(backend->open_input_count(), 0);
    // the port names are in the log, with "?" for what is not ASCII
    const auto lines = midi_log_lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back(), (testsupport::LogLine{"##", hex_of("GT-1000 IN | Sa?da ?")}));
}

TEST_F(MidiTransportTest, UnknownInputFailsWithTheLibraryError) {
    EXPECT_THROW(MidiTransport("nope", "GT-1000 OUT"), device::MidiError);
    EXPECT_EQ(backend->opened_outputs, 0);
}

TEST_F(MidiTransportTest, CloseTwiceIsHarmlessAndStopsInput) {
    MidiTransport link("GT-1000 IN", "GT-1000 OUT");
    link.close();
    EXPECT_NO_THROW(link.close());
    EXPECT_EQ(backend->open_input_count(), 0);
    backend->deliver({0xF0, 0x01, 0xF7});
    EXPECT_EQ(link.receive(0), std::nullopt);
    EXPECT_FALSE(link.dead);
}

}  // namespace
}  // namespace zelvane

// The package header alone reaches the names it publishes.
#include "device/session/device.h"

namespace zelvane {
namespace {

TEST(DevicePackage, PublishesTheLinksAndThePortSearch) {
    auto backend = std::make_shared<testsupport::FakeMidiBackend>();
    backend->inputs = backend->outputs = {"GT-1000"};
    const device::transport::ScopedMidiBackend midi(backend);
    const std::optional<device::transport::PortPair> pair = device::find_gt1000_ports();
    ASSERT_TRUE(pair);
    device::MidiTransport usb(pair->in_name, pair->out_name);
    device::SimTransport sim(std::make_shared<device::GT1000Simulator>());
    static_assert(std::is_base_of_v<device::DeviceError, device::NotFound>);
}

}  // namespace
}  // namespace zelvane
