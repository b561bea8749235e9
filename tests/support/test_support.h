#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zelvane::testsupport {

namespace fs = std::filesystem;

// A fresh folder under the test process's temporary home, removed at scope end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& rel) const { return path_ / rel; }

private:
    fs::path path_;
};

// Writes `text` to `path`, creating folders on the way.
void write_file(const fs::path& path, const std::string& text);
std::string read_file(const fs::path& path);

// Whether `name` is `<stamp><tail>` with the backup stamp
// "20250131_235959_123456" (digits and underscores in that shape) in front.
bool stamped_as(std::string_view name, std::string_view tail);

// tests/fixtures/<name>
fs::path fixture(const std::string& name);

// The repository's real DATA folder.
fs::path real_data();

}  // namespace zelvane::testsupport
