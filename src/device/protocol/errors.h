#pragma once

// The error kinds of a device session. Every message is the user's text.

#include <optional>
#include <stdexcept>
#include <string>

namespace zelvane::device {

// ---------------------------------------------------------------- errors ----

// Any failure of the device session; the message is shown to the user.
class DeviceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// No unit answered, or no port of one was found.
class NotFound : public DeviceError {
public:
    using DeviceError::DeviceError;
};

// The unit is there but a step of the protocol failed.
class CommunicationError : public DeviceError {
public:
    using DeviceError::DeviceError;
};

// The unit changed its patch while a read was under way.
class PatchChanged : public DeviceError {
public:
    using DeviceError::DeviceError;
};

// A device that is not one of the two units answered, or the chosen link does
// not suit the model. A kind of NotFound: test for it first.
class WrongDevice : public NotFound {
public:
    using NotFound::NotFound;
};

// The unit speaks a communication level outside MIN_LEVEL..LEVEL.
class WrongFirmware : public DeviceError {
public:
    explicit WrongFirmware(const std::string& text, bool old = true, std::string model = "GT-1000",
                           std::optional<int> level = std::nullopt)
        : DeviceError(text), old(old), model(std::move(model)), level(level) {}

    bool old;                  // true: the unit's System Program is too old
    std::string model;         // "GT-1000" or "ZI-1000VUVI"
    std::optional<int> level;  // the level the unit reported
};

}  // namespace zelvane::device
