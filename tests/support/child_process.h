#pragma once

// Child processes for the tests and benchmarks that run the real MIDI system:
// a JACK server with the dummy driver and the simulated unit on virtual ports.

#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "device/link/midi_backend.h"

extern char** environ;

namespace zelvane::testsupport {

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

// Held by every test or benchmark that uses the MIDI system: the JACK server
// one of them starts goes away with it, so two of them (in parallel test
// processes) must not overlap.
class MidiSystemLock {
public:
    MidiSystemLock()
        : fd_(::open("/tmp/zelvane-midi-system.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0666)) {
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~MidiSystemLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    MidiSystemLock(const MidiSystemLock&) = delete;
    MidiSystemLock& operator=(const MidiSystemLock&) = delete;

private:
    int fd_;
};

// What start_midi_system found.
enum class MidiSystem {
    ready,      // RtMidi can open clients
    absent,     // no MIDI system and no jackd to start one: skip
    not_ready,  // jackd started but never answered in time: a failure
};

// A MIDI system that RtMidi can use: one already running, else a JACK
// server with the dummy driver started here and kept in `jackd`, polled until
// a client can open or `deadline` passes (generous: a sanitizer build on a
// loaded machine starts slowly). `why` says what was missing.
// `period` is the dummy driver's period in frames: MIDI is delivered once per
// period, so it sets the link's latency (0: the server's default).
inline MidiSystem start_midi_system(std::unique_ptr<Child>& jackd, std::string& why,
                                    std::chrono::seconds deadline = std::chrono::seconds(60),
                                    int period = 0) {
    try {
        device::RtMidiBackend::start("probe");
        return MidiSystem::ready;
    } catch (const std::exception& e) {
        why = e.what();
    }
    std::vector<std::string> args = {"jackd", "--no-realtime", "-d", "dummy", "-r", "48000"};
    if (period > 0) args.insert(args.end(), {"-p", std::to_string(period)});
    jackd = std::make_unique<Child>(args, true);
    if (!jackd->started()) {
        why += "; jackd nao encontrado";
        return MidiSystem::absent;
    }
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        try {
            device::RtMidiBackend::start("probe");
            return MidiSystem::ready;
        } catch (const std::exception& e) {
            why = e.what();
        }
    }
    why = "o servidor JACK nao ficou pronto em " + std::to_string(deadline.count()) + " s: " + why;
    return MidiSystem::not_ready;
}

}  // namespace zelvane::testsupport
