// config.json is outside input: any bytes must read as a map (empty when
// broken) without failing, and whatever reads as a map must write and read
// back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "services/appconfig.h"

namespace {

const std::filesystem::path& config_file() {
    static const std::filesystem::path path = [] {
        const auto dir = std::filesystem::temp_directory_path() /
                         ("zelvane-config-fuzz-" + std::to_string(::getpid()));
        ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        ::unsetenv("APPDATA");
        std::filesystem::create_directories(dir / "Zelvane");
        static const std::filesystem::path remove_at_exit = dir;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(remove_at_exit, ec);
        });
        return zelvane::services::appconfig::PATH();
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zelvane::services;
    {
        std::ofstream out(config_file(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    const zelvane::Json loaded = appconfig::load();
    if (!loaded.is_object()) std::abort();
    if (!loaded.empty()) {
        appconfig::save(loaded);
        if (appconfig::load() != loaded) std::abort();
    }
    return 0;
}
