#pragma once

// Finding the unit's USB MIDI ports, and the port pair the user picked by hand.
// Part of the transport module; declared here on its own so that the port
// search can be used without the links.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "device/link/midi_backend.h"

namespace zelvane::device::transport {

// A port name holding one of these (in any letter case) is taken for a unit's:
// the GT-1000's and the ZI-1000VUVI's names, with and without the hyphen.
inline constexpr std::array<std::string_view, 4> PORT_HINTS = {"GT-1000", "GT1000", "ZI-1000VUVI",
                                                               "ZI1000VUVI"};

struct PortPair {
    std::string in_name;
    std::string out_name;
    bool operator==(const PortPair&) const = default;
};

// Test seam: while it lives the links and the port search use `backend`
// instead of the MIDI library (nullptr: the library); when it goes, the
// backend it replaced comes back. Both ways the library started so far is
// forgotten, so that the next use starts it afresh. Guards nest; end them in
// the reverse order of their start.
class ScopedMidiBackend {
public:
    explicit ScopedMidiBackend(std::shared_ptr<MidiBackend> backend);
    ~ScopedMidiBackend();
    ScopedMidiBackend(const ScopedMidiBackend&) = delete;
    ScopedMidiBackend& operator=(const ScopedMidiBackend&) = delete;

private:
    std::shared_ptr<MidiBackend> previous_;
};

// The unit's (input, output) port pair, or nothing. Never fails: a MIDI
// system that cannot list its ports finds nothing.
std::optional<PortPair> find_gt1000_ports();

bool gt1000_present();

// Remembers the pair the user chose. Never fails for a file-system error.
void save_ports(const std::string& in_name, const std::string& out_name);

}  // namespace zelvane::device::transport
