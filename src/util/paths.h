#pragma once

#include <filesystem>
#include <optional>

namespace zelvane::util::paths {

namespace fs = std::filesystem;

// The running program's own file, symbolic links resolved.
fs::path executable_path();

// The DATA folder: `zelvane/data` beside the executable, wherever the program
// was started from. ScopedDataDir below replaces it.
fs::path data_dir();

// Test seam: while it lives, data_dir() is `dir` (none: the real folder);
// when it goes, the folder it replaced comes back. Guards nest; end them in
// the reverse order of their start. The tables built from the folder are not
// this module's to forget: callers that swap folders forget them too.
class ScopedDataDir {
public:
    explicit ScopedDataDir(std::optional<fs::path> dir);
    ~ScopedDataDir();
    ScopedDataDir(const ScopedDataDir&) = delete;
    ScopedDataDir& operator=(const ScopedDataDir&) = delete;

private:
    std::optional<fs::path> previous_;
};

// The user's home (HOME, or USERPROFILE on Windows).
fs::path home_dir();

// "Zelvane" inside APPDATA when it is set and not empty, on every system;
// otherwise inside ~/AppData/Roaming (Windows), ~/Library/Application Support
// (macOS) or the XDG config folder (XDG_CONFIG_HOME, else ~/.config).
fs::path config_dir();

// ~/Documents/Zelvane.
fs::path documents_dir();

// The system temporary folder (TMPDIR, TEMP or TMP, else the platform default).
fs::path temp_dir();

}  // namespace zelvane::util::paths
