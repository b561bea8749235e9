#pragma once

// The MASTER DELAY "TIME" numbering. Inside the program a TIME value is its
// milliseconds (0..4000) or NOTE_BASE + k for note k, whatever the delay type;
// on the unit the notes follow straight after the type's millisecond maximum,
// so only the bytes exchanged with the unit use the type-dependent numbering.

#include <concepts>
#include <cstdint>
#include <string_view>
#include <utility>

#include "util/json.h"

namespace zelvane::params::mdly_time {

inline constexpr std::int64_t NOTE_BASE = 4000;
inline constexpr std::int64_t NOTES = 18;

// (lo, hi) milliseconds of a delay type (its display label, any case);
// TIMEx2 matters for "SDE-3000" only. Unknown and empty labels get (1, 2000).
std::pair<std::int64_t, std::int64_t> limits(std::string_view mtype, bool timex2 = false);
// Only a text can name a type; any other value counts as the empty label.
std::pair<std::int64_t, std::int64_t> limits_of_value(const Json& mtype, bool timex2);
template <class J>
requires std::same_as<J, Json> std::pair<std::int64_t, std::int64_t> limits(const J& mtype,
                                                                            bool timex2 = false) {
    return limits_of_value(mtype, timex2);
}

// Program value -> the unit's value: notes move behind the type's maximum,
// milliseconds are clamped to the type's range.
std::int64_t to_device(std::int64_t raw, std::string_view mtype, bool timex2 = false);
// The unit's value -> program value; nothing is clamped.
std::int64_t from_device(std::int64_t raw, std::string_view mtype, bool timex2 = false);
// True when the program value can be set with this type.
bool valid(std::int64_t raw, std::string_view mtype, bool timex2 = false);

}  // namespace zelvane::params::mdly_time
