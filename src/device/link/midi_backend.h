#pragma once

// The MIDI library behind a small interface, so that the USB link and the
// port search can run against an in-memory double in tests. The RtMidi
// implementation is the real one.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelvane::device {

// An error of the MIDI library (a port that cannot be opened, a failed send,
// a library that cannot start).
class MidiError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class MidiInPort {
public:
    virtual ~MidiInPort() = default;
    // After close() returns the callback is not called again. Idempotent.
    virtual void close() = 0;
};

class MidiOutPort {
public:
    virtual ~MidiOutPort() = default;
    // Sends one complete message in one call.
    virtual void send(std::span<const std::uint8_t> message) = 0;
    virtual void close() = 0;
};

class MidiBackend {
public:
    // One complete incoming message, SysEx with its F0 and F7; runs on the
    // library's own input thread.
    using Callback = std::function<void(const std::vector<std::uint8_t>&)>;

    virtual ~MidiBackend() = default;
    virtual std::vector<std::string> input_names() = 0;
    virtual std::vector<std::string> output_names() = 0;
    // Opens the listed port of that name; SysEx and timing messages are let
    // through, active sensing is dropped. Fails with MidiError.
    virtual std::unique_ptr<MidiInPort> open_input(const std::string& name,
                                                   Callback on_message) = 0;
    virtual std::unique_ptr<MidiOutPort> open_output(const std::string& name) = 0;
};

// RtMidi, on the first of its compiled system APIs that starts on this
// computer (on Linux: ALSA, then JACK).
class RtMidiBackend : public MidiBackend {
public:
    // Fails with MidiError when no API can start.
    static std::unique_ptr<RtMidiBackend> start(const std::string& client_name = "Zelvane");
    ~RtMidiBackend() override;

    // "alsa", "jack", "core", ...
    std::string api_name() const;

    std::vector<std::string> input_names() override;
    std::vector<std::string> output_names() override;
    std::unique_ptr<MidiInPort> open_input(const std::string& name, Callback on_message) override;
    std::unique_ptr<MidiOutPort> open_output(const std::string& name) override;

    // Ports that other programs see and connect to (for the test peer).
    std::unique_ptr<MidiInPort> open_virtual_input(const std::string& port_name,
                                                   Callback on_message);
    std::unique_ptr<MidiOutPort> open_virtual_output(const std::string& port_name);

    struct Impl;

private:
    explicit RtMidiBackend(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace zelvane::device
