#pragma once

// Name fields and tuner readings as the unit encodes them.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zelvane::device {

// One reading of the tuner: the single note, or one string of the poly view.
// The idle reading has no note and no cents.
struct TunerReading {
    std::optional<std::string> note;
    std::optional<double> cents;
    bool ok = false;
    friend bool operator==(const TunerReading&, const TunerReading&) = default;
};

namespace gt1000 {

// Eight readings from the unit's tuner data, one per 6-byte group; a missing
// or empty group gives the idle reading.
std::array<TunerReading, 8> parse_tuner(std::span<const std::uint8_t> data);

// The 16 character codes of a name field: printable ASCII kept, every other
// character replaced by `sub`, cut to 16 and padded with blanks. `sub` must
// be printable ASCII itself (ValueError otherwise).
std::vector<std::uint8_t> name_bytes(const std::optional<std::string>& name,
                                     std::string_view sub = "?");

// The text of a name field: bytes outside 32..126 read as blanks, trailing
// blanks removed.
std::string name_text(std::span<const std::uint8_t> data);

}  // namespace gt1000
}  // namespace zelvane::device
