#pragma once

// Local wall-clock time, the same on every platform.

#include <chrono>
#include <ctime>

namespace zelvane::util::clock {

// The calendar fields of `t` in the local time zone. Thread-safe: it uses the
// re-entrant form of each platform, never the shared buffer of std::localtime.
inline std::tm local_time(std::chrono::system_clock::time_point t) {
    const std::time_t secs = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &secs);
#else
    localtime_r(&secs, &tm);
#endif
    return tm;
}

}  // namespace zelvane::util::clock
