#pragma once

// The device package's short public face, for callers that need only a
// session, its links and the USB port search: GT1000, DeviceError, NotFound,
// GT1000Simulator, MidiTransport, SimTransport and find_gt1000_ports. Each is
// the very declaration of its own module. The Bluetooth module is left out on
// purpose: including this header never pulls in Bluetooth code.

#include "device/link/midi_ports.h"
#include "device/link/simulator.h"
#include "device/link/transport.h"
#include "device/session/gt1000.h"

namespace zelvane::device {

using transport::find_gt1000_ports;

}  // namespace zelvane::device
