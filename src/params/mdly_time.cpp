#include "params/mdly_time.h"

#include <algorithm>
#include <string>

#include "util/text.h"

namespace zelvane::params::mdly_time {

std::pair<std::int64_t, std::int64_t> limits(std::string_view mtype, bool timex2) {
    // Full Unicode upper-casing, so that a label matches whatever its case.
    const std::string t = util::text::u8(util::text::q(mtype).toUpper());
    if (t == "ANALOG" || t == "ANALOG ST") return {12, 1200};
    if (t == "GLITCH") return {40, 1600};
    if (t == "SDE-3000" && timex2) return {1, 4000};
    if (t == "WARP") return {0, 2000};
    return {1, 2000};
}

std::pair<std::int64_t, std::int64_t> limits_of_value(const Json& mtype, bool timex2) {
    return limits(mtype.is_string() ? std::string_view(mtype.get_ref<const std::string&>())
                                    : std::string_view(),
                  timex2);
}

std::int64_t to_device(std::int64_t raw, std::string_view mtype, bool timex2) {
    const auto [lo, hi] = limits(mtype, timex2);
    if (raw > NOTE_BASE) return hi + (raw - NOTE_BASE);
    return std::max(lo, std::min(hi, raw));
}

std::int64_t from_device(std::int64_t raw, std::string_view mtype, bool timex2) {
    const auto [lo, hi] = limits(mtype, timex2);
    if (hi < raw && raw <= hi + NOTES) return NOTE_BASE + (raw - hi);
    return raw;
}

bool valid(std::int64_t raw, std::string_view mtype, bool timex2) {
    const auto [lo, hi] = limits(mtype, timex2);
    return raw > NOTE_BASE || (lo <= raw && raw <= hi);
}

}  // namespace zelvane::params::mdly_time
