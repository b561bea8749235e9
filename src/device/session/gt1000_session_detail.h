#pragma once

// Small helpers the session's source files share; not for other modules.

#include <chrono>

#include "device/session/gt1000.h"

namespace zelvane::device::session_detail {

inline GT1000::Clock::duration span_of(double seconds) {
    return std::chrono::duration_cast<GT1000::Clock::duration>(
        std::chrono::duration<double>(seconds));
}

// The monotonic clock `seconds` from now.
inline GT1000::Clock::time_point after(double seconds) {
    return GT1000::Clock::now() + span_of(seconds);
}

// Seconds from now until `deadline`; negative once it has passed.
inline double seconds_left(GT1000::Clock::time_point deadline) {
    return std::chrono::duration<double>(deadline - GT1000::Clock::now()).count();
}

void sleep_seconds(double seconds);

// Whether `name` begins with one of `prefixes` (SKIP, RAW_ONLY ...).
inline bool starts_with_any(std::string_view name, std::span<const std::string_view> prefixes) {
    for (std::string_view p : prefixes)
        if (name.starts_with(p)) return true;
    return false;
}

// The address module's form of a session area: a text as a text, an integer
// as a slot; anything else becomes its JSON text, which area_base refuses.
params::address::Area as_area(const GT1000::AreaKey& area);

// The context of an area, created empty on first use.
inline std::map<GT1000::ParamKey, Json>& area_ctx(GT1000& s, const GT1000::AreaKey& area) {
    return s.ctx[area];
}

}  // namespace zelvane::device::session_detail
