#pragma once

// Roland System Exclusive frames of the unit: Data Set 1 (DT1), Data Request 1
// (RQ1), the universal identity request and reply, and the Roland checksum.
// Pure functions, no state.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace zelvane::device {

// One complete frame, F0 first and F7 last.
using SysexMessage = std::vector<std::uint8_t>;

namespace sysex {

inline constexpr std::uint8_t ROLAND = 0x41;
inline constexpr std::array<std::uint8_t, 4> MODEL = {0x00, 0x00, 0x00, 0x4F};
inline constexpr std::uint8_t DT1 = 0x12;
inline constexpr std::uint8_t RQ1 = 0x11;
inline constexpr std::array<std::uint8_t, 6> IDENTITY_REQUEST = {0xF0, 0x7E, 0x7F,
                                                                 0x06, 0x01, 0xF7};

// Defaults of identity_reply: the unit family, model number and revision.
inline constexpr std::array<std::uint8_t, 2> FAMILY = {0x4F, 0x03};
inline constexpr std::array<std::uint8_t, 2> MODEL_NUMBER = {0x00, 0x00};
inline constexpr std::array<std::uint8_t, 4> VERSION = {0x00, 0x04, 0x00, 0x00};

// The Roland checksum of the covered bytes: (128 - sum % 128) % 128.
int checksum(std::span<const std::uint8_t> payload);

// The DT1 frame that writes `data` at `address` on device `dev`. A device id
// or data byte above 127, or an address that does not fit in four 7-bit
// bytes, raises ValueError: such a value would break the framing.
SysexMessage dt1(int dev, std::int64_t address, std::span<const std::uint8_t> data);

// The RQ1 frame that asks device `dev` for `size` bytes at `address`; the same
// checks as dt1 apply to the device id, the address and the size.
SysexMessage rq1(int dev, std::int64_t address, std::int64_t size);

// The identity reply F0 7E dev 06 02 41 family model version F7.
SysexMessage identity_reply(int dev, std::span<const std::uint8_t> family = FAMILY,
                            std::span<const std::uint8_t> model = MODEL_NUMBER,
                            std::span<const std::uint8_t> version = VERSION);

enum class Kind { identity, identity_request, dt1, rq1 };

// "identity", "identity_request", "dt1" or "rq1".
std::string_view kind_name(Kind kind);

// What parse makes of a received frame. `dev` is set for every kind but the
// identity request; `address` and `data` for a DT1; `address` and `size` for
// an RQ1.
struct ParsedSysex {
    Kind kind = Kind::identity;
    int dev = 0;
    std::int64_t address = 0;
    std::vector<std::uint8_t> data;
    std::int64_t size = 0;
};

// The frame's kind and fields, or nothing for a frame the program does not
// handle (short, unterminated, foreign, bad checksum, RQ1 body not 8 bytes).
// Never raises.
std::optional<ParsedSysex> parse(std::span<const std::uint8_t> msg);

}  // namespace sysex
}  // namespace zelvane::device
