#include <algorithm>
#include <chrono>
#include <thread>

#include "device/link/midi_backend.h"
#include "device/link/midi_ports.h"
#include "device/link/midi_ports_detail.h"
#include "device/link/transport.h"

namespace zelvane::device {
namespace {

// MIDI 1.0 on the wire: 31,250 bits a second, ten bits a byte.
constexpr double WIRE_BYTES_PER_SECOND = 3125.0;

}  // namespace

MidiTransport::MidiTransport(const std::string& in_name, const std::string& out_name, double pace_)
    : pace(pace_), _mido(transport::_mido()) {
    log = std::make_shared<MidiLog>();
    log->note(in_name + " | " + out_name);
    try {
        inp = _mido->open_input(in_name,
                                [this](const std::vector<std::uint8_t>& m) { _on_message(m); });
        out = _mido->open_output(out_name);
    } catch (...) {
        close();
        throw;
    }
}

MidiTransport::~MidiTransport() {
    // The input callback must not outlive the link.
    close();
}

void MidiTransport::_on_message(const std::vector<std::uint8_t>& msg) {
    // The library hands a SysEx over whole, F0 to F7; anything else (channel
    // messages, clock) is of no interest to the session.
    if (msg.size() < 2 || msg.front() != 0xF0 || msg.back() != 0xF7) return;
    log->write("<-", msg);
    _put(msg);
}

double MidiTransport::pause_after(std::size_t n, double pace) {
    return std::max(pace, double(n) / WIRE_BYTES_PER_SECOND);
}

void MidiTransport::send(const SysexMessage& msg) {
    _check();
    std::lock_guard lock(_lock);
    log->write("->", msg);
    SysexMessage wire;
    wire.reserve(msg.size() + 2);
    wire.push_back(0xF0);
    if (msg.size() > 2) wire.insert(wire.end(), msg.begin() + 1, msg.end() - 1);
    wire.push_back(0xF7);
    out->send(wire);
    std::this_thread::sleep_for(std::chrono::duration<double>(pause_after(msg.size(), pace)));
}

void MidiTransport::close() {
    if (log) log->close();
    if (inp) {
        try {
            inp->close();
        } catch (...) {
        }
    }
    if (out) {
        try {
            out->close();
        } catch (...) {
        }
    }
}

}  // namespace zelvane::device
