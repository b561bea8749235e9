#pragma once

// The links that carry SysEx frames between the program and the unit: the
// common base with its lost-link state and inbox, the simulator link and the
// MIDI traffic log. The USB MIDI link and the Bluetooth LE link derive from
// the same base (their own sources beside this one).

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "device/protocol/sysex.h"
#include "util/blocking_queue.h"

namespace zelvane::device {

namespace fs = std::filesystem;

class GT1000Simulator;

// The operating-system kind of failure: a lost link, a failed Bluetooth set-up.
class IoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::string_view PORT_LOST_TEXT = "A GT-1000 foi desconectada.";
inline constexpr std::string_view PORT_LOST_BLE_TEXT = "A GT-1000 foi desconectada (Bluetooth).";

// The unit can no longer be reached over the link.
class PortLost : public IoError {
public:
    explicit PortLost(std::string_view text = PORT_LOST_TEXT) : IoError(std::string(text)) {}
};

// ------------------------------------------------------------- MidiLog ----

// A plain-text record of every frame that passes a real link, one line per
// frame ("09:05:03.007 <- F0 41 10 F7"), moved aside once it grows past LIMIT
// with KEEP older copies. Any file-system failure is swallowed: a log that
// cannot be written never disturbs its link. Safe to write from any thread.
class MidiLog {
public:
    static constexpr std::uintmax_t LIMIT = 8388608;
    static constexpr int KEEP = 2;

    // `path` none or empty: "midi_log.txt" in the documents folder.
    explicit MidiLog(const std::optional<fs::path>& path = std::nullopt);
    ~MidiLog();
    MidiLog(const MidiLog&) = delete;
    MidiLog& operator=(const MidiLog&) = delete;

    // `direction` is "->" (sent), "<-" (received) or "##" (a note).
    void write(std::string_view direction, std::span<const std::uint8_t> msg);
    // A "##" line of `text` encoded as ASCII, "?" for every other character.
    void note(std::string_view text);
    void close();

    // The path of the n-th older copy: midi_log.1.txt for n = 1.
    fs::path _old(int n) const;

    const fs::path path;

private:
    void _rotate();
    void _open();
    void close_file();

    std::mutex _lock;
    std::FILE* f_ = nullptr;
    bool off_ = false;  // never opened: every write returns at once
    std::uintmax_t size_ = 0;
};

// ------------------------------------------------------------ the links ----

// The base of every link: a link is live until abort(); from then on send and
// receive raise PortLost until the owner sets `dead` back to false and drains
// the inbox. Frames from the unit wait in the inbox; abort() puts an empty
// entry there so that a waiting receive wakes at once.
class Abortable {
public:
    // The inbox keeps at most this many frames: the oldest give way to new
    // ones, so a unit that streams while nobody reads cannot grow memory
    // without end.
    static constexpr std::size_t INBOX_LIMIT = 4096;
    // A frame longer than this is dropped on arrival.
    static constexpr std::size_t FRAME_LIMIT = 65536;

    virtual ~Abortable() = default;
    Abortable(const Abortable&) = delete;
    Abortable& operator=(const Abortable&) = delete;

    virtual void send(const SysexMessage& msg) = 0;
    // The next frame, or nothing when none arrived within max(0, timeout)
    // seconds (or the entry taken was an abort's empty entry). Raises PortLost
    // on a lost link, also when the link is aborted while waiting.
    virtual std::optional<SysexMessage> receive(double timeout);
    // Discards everything waiting; works on a lost link too.
    virtual void drain();
    virtual void close() = 0;

    // Marks the link lost and wakes a waiting receive. Any thread, any time.
    void abort();
    // Raises PortLost when the link is lost.
    void _check() const;
    // Entries waiting in the inbox, abort's empty entries included.
    std::size_t pending() const { return inbox_.size(); }

    std::atomic<bool> dead{false};
    // The traffic log of a real link; none for the simulator link.
    std::shared_ptr<MidiLog> log;

protected:
    Abortable() = default;
    // Queues a frame from the unit (or a reply of the simulator), keeping the
    // inbox within its bounds. Safe from any thread.
    void _put(SysexMessage frame);

private:
    void note(const std::string& text);

    util::BlockingQueue<std::optional<SysexMessage>> inbox_;
    std::atomic<bool> overflowing_{false};
};

// The link to every kind of unit; the session holds one.
using Transport = Abortable;

// The link to the simulated unit inside the program: send hands the frame to
// the simulator on the caller's thread and queues its replies at once. No
// traffic log, no pacing; close does nothing.
class SimTransport : public Abortable {
public:
    explicit SimTransport(std::shared_ptr<GT1000Simulator> simulator);
    void send(const SysexMessage& msg) override;
    void close() override;

    const std::shared_ptr<GT1000Simulator> sim;
};

// ------------------------------------------------------- USB MIDI link ----

class MidiBackend;
class MidiInPort;
class MidiOutPort;

// The link to a unit on its USB MIDI ports (transport_midi.cpp). Every frame
// that passes is logged; every message sent is followed by a pause of at
// least `pace` and never shorter than its bytes take on a MIDI cable, taken
// inside the send lock so that it is the least gap between two messages.
class MidiTransport : public Abortable {
public:
    // Opens both ports by their listed names; fails with the MIDI library's
    // error (MidiError) after closing whatever was already open.
    MidiTransport(const std::string& in_name, const std::string& out_name, double pace = 0.01);
    ~MidiTransport() override;

    void send(const SysexMessage& msg) override;
    // Closes the log and both ports; harmless when repeated.
    void close() override;

    // The input port's callback (the library's thread): keeps SysEx only.
    void _on_message(const std::vector<std::uint8_t>& msg);

    // The pause after a message of n bytes: max(pace, n / 3125) seconds.
    static double pause_after(std::size_t n, double pace);

    const double pace;

private:
    std::shared_ptr<MidiBackend> _mido;
    std::mutex _lock;
    std::unique_ptr<MidiInPort> inp;
    std::unique_ptr<MidiOutPort> out;
};

}  // namespace zelvane::device
