#pragma once

#include <stdexcept>
#include <string>

namespace zelvane {

// A bad value or argument; the message is shown to the user as it stands.
class ValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An unknown block, parameter, section, address or member.
class KeyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace zelvane
