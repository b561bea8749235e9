// The USB MIDI link on a real MIDI system: RtMidi over a JACK server with the
// dummy driver, and the simulated unit behind virtual ports (tools/simpeer).
// Skipped, with the reason, where no MIDI system can start.

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "device/link/midi_backend.h"
#include "device/link/midi_ports.h"
#include "device/link/transport.h"
#include "device/protocol/sysex.h"
#include "device/session/gt1000.h"
#include "support/child_process.h"
#include "support/gt1000_peer.h"
#include "support/midi_log_lines.h"

namespace zelvane {
namespace {

using device::SysexMessage;
using testsupport::Child;

class MidiOnJack : public ::testing::Test {
protected:
    void SetUp() override {
        midi_.emplace(nullptr);
        std::string why;
        switch (testsupport::start_midi_system(jackd_, why)) {
            case testsupport::MidiSystem::ready:
                break;
            case testsupport::MidiSystem::absent:
                GTEST_SKIP() << "nenhum sistema MIDI disponivel: " << why;
            case testsupport::MidiSystem::not_ready:
                FAIL() << why;
        }
    }

    void TearDown() override {
        // Let go of the MIDI system before the server we started goes away.
        midi_.reset();
    }

    // The simulated unit on its virtual ports, and the pair the search finds.
    // Each step waits by polling, with room for a sanitizer build on a loaded
    // machine, and a failure names the step that was not ready.
    std::optional<device::transport::PortPair> start_peer(Child& peer) {
        EXPECT_TRUE(peer.started()) << "simpeer nao iniciou";
        const std::string ready = peer.read_line(60.0);
        EXPECT_EQ(ready.rfind("ready ", 0), 0u) << "simpeer nao ficou pronto em 60 s: " << ready;
        std::optional<device::transport::PortPair> pair;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!pair && std::chrono::steady_clock::now() < end) {
            pair = device::transport::find_gt1000_ports();
            if (!pair) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_TRUE(pair) << "as portas do simpeer nao apareceram em 30 s";
        return pair;
    }

    testsupport::MidiSystemLock lock_;  // first member: taken before SetUp, freed last
    std::unique_ptr<Child> jackd_;
    std::optional<device::transport::ScopedMidiBackend> midi_;
};

TEST_F(MidiOnJack, SimulatedUnitAnswersOverVirtualPorts) {
    Child peer({std::string(ZELVANE_BINARY_DIR) + "/tools/simpeer", "--latency", "1"});
    // The search finds the peer's ports by their names.
    const auto pair = start_peer(peer);
    ASSERT_TRUE(pair);
    EXPECT_NE(pair->in_name.find("GT-1000"), std::string::npos);
    EXPECT_TRUE(device::transport::gt1000_present());

    device::MidiTransport link(pair->in_name, pair->out_name);
    const SysexMessage identity(device::sysex::IDENTITY_REQUEST.begin(),
                                device::sysex::IDENTITY_REQUEST.end());
    link.send(identity);
    auto reply = link.receive(5.0);
    ASSERT_TRUE(reply);
    auto parsed = device::sysex::parse(*reply);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->kind, device::sysex::Kind::identity);

    // A write and the read that follows it, a whole 128-byte DT1 back.
    const std::int64_t at = 0x10 * 128 * 128 * 128;  // the temporary patch
    std::vector<std::uint8_t> name(16, 'Z');
    link.send(device::sysex::dt1(16, at, name));
    link.send(device::sysex::rq1(16, at, 128));
    std::optional<device::sysex::ParsedSysex> got;
    for (int i = 0; i < 10 && !(got && got->kind == device::sysex::Kind::dt1); ++i)
        if (auto f = link.receive(5.0)) got = device::sysex::parse(*f);
    ASSERT_TRUE(got);
    ASSERT_EQ(got->kind, device::sysex::Kind::dt1);
    ASSERT_GE(got->data.size(), 16u);
    EXPECT_EQ(std::vector<std::uint8_t>(got->data.begin(), got->data.begin() + 16), name);

    link.close();
    int sent = 0, received = 0;
    for (const auto& [dir, bytes] : testsupport::midi_log_lines()) {
        sent += dir == "->";
        received += dir == "<-";
    }
    EXPECT_EQ(sent, 3);
    EXPECT_GE(received, 2);
}

TEST_F(MidiOnJack, AWholeSessionRunsOverTheRealMidiSystem) {
    Child peer({std::string(ZELVANE_BINARY_DIR) + "/tools/simpeer", "--latency", "1"});
    const auto pair = start_peer(peer);
    ASSERT_TRUE(pair);

    // The program's own road: search, identify, editor mode.
    device::ConnectOptions options;
    options.ports = std::make_pair(pair->in_name, pair->out_name);
    std::unique_ptr<device::GT1000> session = device::connect(options);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->model(), "GT-1000");
    EXPECT_TRUE(session->level().has_value());

    const device::Patch patch = session->read_patch();
    ASSERT_TRUE(patch.blocks.contains("PatchComp"));
    ASSERT_TRUE(patch.blocks.at("PatchComp").contains("SW"));
    const std::string sw = patch.blocks.at("PatchComp").at("SW") == "ON" ? "OFF" : "ON";
    EXPECT_TRUE(session->write_param("PatchComp", 1, "SW", sw));
    EXPECT_EQ(session->read_block("PatchComp").at("SW"), sw);

    // The unit's answer to MODE SWITCH arrives unasked and comes out of poll.
    session->pedalboard(true);
    std::vector<device::DeviceEvent> events;
    for (int i = 0; i < 50 && events.empty(); ++i) {
        events = session->poll();
        if (events.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    session->t()->close();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().kind, device::DeviceEvent::Kind::mode);
    EXPECT_EQ(events.front().value, 2);

    int sent = 0, received = 0;
    for (const auto& [dir, bytes] : testsupport::midi_log_lines()) {
        sent += dir == "->";
        received += dir == "<-";
    }
    EXPECT_GT(sent, 100);
    EXPECT_GT(received, 100);
}

}  // namespace
}  // namespace zelvane
