#pragma once

// Local wall-clock time, the same on every platform.

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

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

// "20250131_235959_123456": local date and time with microseconds, the stamp
// that begins the name of every backup file the program writes. The
// microseconds keep two backups made within one second apart.
inline std::string stamp(
    std::chrono::system_clock::time_point t = std::chrono::system_clock::now()) {
    using namespace std::chrono;
    const auto secs = floor<seconds>(t);
    const std::tm local = local_time(secs);
    char text[32];
    const std::size_t n = std::strftime(text, sizeof text, "%Y%m%d_%H%M%S", &local);
    char micros[32];
    std::snprintf(micros, sizeof micros, "_%06lld",
                  static_cast<long long>(duration_cast<microseconds>(t - secs).count()));
    return std::string(text, n) + micros;
}

}  // namespace zelvane::util::clock
