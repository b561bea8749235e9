#pragma once

// The Bluetooth LE central on Qt Bluetooth. Lives in its own library so that
// the core never links a Bluetooth stack; the program calls install_qt_central()
// once at start-up, after its QCoreApplication exists.

#include <memory>

#include "device/link/ble.h"

namespace zelvane::device::ble {

// A central whose Qt Bluetooth objects live on a worker thread of their own.
// Fails with CentralError when there is no application object or no adapter.
std::shared_ptr<Central> make_qt_central();

// Makes make_qt_central() the builder behind ble::central().
void install_qt_central();

}  // namespace zelvane::device::ble
