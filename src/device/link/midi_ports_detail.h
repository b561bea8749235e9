#pragma once

// What the port search and the USB MIDI link share, and the steps of the port
// search its tests look at; not for other modules.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "device/link/midi_backend.h"

namespace zelvane::device::transport {

// The MIDI library, started on first use (a failed start is tried again on
// the next call). Fails with MidiError when no MIDI system can start here.
std::shared_ptr<MidiBackend> _mido();

// The remembered pair, each name absent when nothing usable is stored.
std::pair<std::optional<std::string>, std::optional<std::string>> _saved_ports();

std::filesystem::path _ports_file();
std::filesystem::path _old_ports_file();

// "GT-1000 2" -> "GT-1000": a trailing blank and number are dropped.
std::string _base_name(const std::string& port_name);

// Whether the name holds one of PORT_HINTS, ignoring case.
bool _hinted(const std::string& port_name);

}  // namespace zelvane::device::transport
