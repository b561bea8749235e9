// The USB MIDI link on a real MIDI system: RtMidi over a JACK server with the
// dummy driver, and the simulated unit behind virtual ports (tools/simpeer).
// Skipped, with the reason, where no MIDI system can start.

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "device/midi_backend.h"
#include "device/midi_ports.h"
#include "device/sysex.h"
#include "device/transport.h"
#include "midi_log_lines.h"

extern char** environ;

namespace zelvane {
namespace {

using device::SysexMessage;

// A child process whose standard output can be read line by line.
class Child {
public:
    explicit Child(std::vector<std::string> argv, bool quiet = false) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        if (quiet)
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out_ = fds[0];
    }
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        if (out_ >= 0) ::close(out_);
    }
    bool started() const { return pid_ > 0; }

    // The next line of output, or "" when none comes within `seconds`.
    std::string read_line(double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        std::string line;
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            char c;
            if (::read(out_, &c, 1) != 1) break;
            if (c == '\n') return line;
            line += c;
        }
        return "";
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

class MidiOnJack : public ::testing::Test {
protected:
    void SetUp() override {
        device::transport::set_backend_for_tests(nullptr);
        std::string why;
        if (!start_midi(why)) GTEST_SKIP() << "nenhum sistema MIDI disponivel: " << why;
    }

    void TearDown() override {
        // Let go of the MIDI system before the server we started goes away.
        device::transport::set_backend_for_tests(nullptr);
    }

    // A MIDI system that RtMidi can use: one already running, else a JACK
    // server with the dummy driver started here.
    bool start_midi(std::string& why) {
        try {
            device::RtMidiBackend::start("probe");
            return true;
        } catch (const std::exception& e) {
            why = e.what();
        }
        jackd_ = std::make_unique<Child>(
            std::vector<std::string>{"jackd", "--no-realtime", "-d", "dummy", "-r", "48000"}, true);
        if (!jackd_->started()) {
            why += "; jackd nao encontrado";
            return false;
        }
        for (int i = 0; i < 50; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            try {
                device::RtMidiBackend::start("probe");
                return true;
            } catch (const std::exception& e) {
                why = e.what();
            }
        }
        return false;
    }

    std::unique_ptr<Child> jackd_;
};

TEST_F(MidiOnJack, SimulatedUnitAnswersOverVirtualPorts) {
    Child peer({std::string(ZELVANE_BINARY_DIR) + "/tools/simpeer", "--latency", "1"});
    ASSERT_TRUE(peer.started());
    const std::string ready = peer.read_line(10.0);
    ASSERT_EQ(ready.rfind("ready ", 0), 0u) << ready;

    // The search finds the peer's ports by their names.
    std::optional<device::transport::PortPair> pair;
    for (int i = 0; i < 50 && !pair; ++i) {
        pair = device::transport::find_gt1000_ports();
        if (!pair) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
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

}  // namespace
}  // namespace zelvane
