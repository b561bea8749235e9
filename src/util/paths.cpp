#include "util/paths.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

namespace zelvane::util::paths {
namespace {

std::mutex g_mutex;
std::optional<fs::path> g_data_override;

std::optional<fs::path> env_path(const char* name) {
    const char* v = std::getenv(name);
    if (v == nullptr || *v == '\0') return std::nullopt;
    return fs::path(v);
}

}  // namespace

fs::path executable_path() {
    std::error_code ec;
#if defined(_WIN32)
    std::vector<wchar_t> buf(32768);
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), DWORD(buf.size()));
    fs::path p(std::wstring(buf.data(), n));
#elif defined(__APPLE__)
    uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);
    std::vector<char> buf(size + 1);
    _NSGetExecutablePath(buf.data(), &size);
    fs::path p(buf.data());
#else
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
#endif
    const fs::path resolved = fs::canonical(p, ec);
    return ec ? p : resolved;
}

fs::path data_dir() {
    {
        std::lock_guard lock(g_mutex);
        if (g_data_override) return *g_data_override;
    }
    return executable_path().parent_path() / "zelvane" / "data";
}

ScopedDataDir::ScopedDataDir(std::optional<fs::path> dir) {
    std::lock_guard lock(g_mutex);
    previous_ = std::exchange(g_data_override, std::move(dir));
}

ScopedDataDir::~ScopedDataDir() {
    std::lock_guard lock(g_mutex);
    g_data_override = std::move(previous_);
}

fs::path home_dir() {
#if defined(_WIN32)
    if (auto p = env_path("USERPROFILE")) return *p;
#endif
    if (auto p = env_path("HOME")) return *p;
    return fs::path(".");
}

fs::path config_dir() {
    if (auto p = env_path("APPDATA")) return *p / "Zelvane";
#if defined(_WIN32)
    return home_dir() / "AppData" / "Roaming" / "Zelvane";
#elif defined(__APPLE__)
    return home_dir() / "Library" / "Application Support" / "Zelvane";
#else
    if (auto p = env_path("XDG_CONFIG_HOME")) return *p / "Zelvane";
    return home_dir() / ".config" / "Zelvane";
#endif
}

fs::path documents_dir() {
    return home_dir() / "Documents" / "Zelvane";
}

fs::path temp_dir() {
    for (const char* name : {"TMPDIR", "TEMP", "TMP"})
        if (auto p = env_path(name)) return *p;
    std::error_code ec;
    fs::path p = fs::temp_directory_path(ec);
    return ec ? fs::path("/tmp") : p;
}

}  // namespace zelvane::util::paths
