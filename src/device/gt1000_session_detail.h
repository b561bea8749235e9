#pragma once

// Small helpers the session's source files share; not for other modules.

#include <chrono>

#include "device/gt1000.h"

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

}  // namespace zelvane::device::session_detail
