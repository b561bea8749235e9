#pragma once

#include <filesystem>
#include <optional>

namespace zelvane::util::paths {

namespace fs = std::filesystem;

// The running program's own file, symbolic links resolved.
fs::path executable_path();

// The DATA folder: `zelvane/data` beside the executable, wherever the program
// was started from. The test seam below replaces it.
fs::path data_dir();

// Test seam: point data_dir() at another folder (nothing restores the real one).
void set_data_dir_for_tests(std::optional<fs::path> dir);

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
