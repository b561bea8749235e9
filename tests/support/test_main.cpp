// Every test process runs in a temporary home of its own, so no test reads or
// writes the user's real configuration, documents or temporary files.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "util/paths.h"

#ifdef ZELVANE_GUI_TESTS
#include <QApplication>
#endif

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const fs::path base =
        fs::temp_directory_path() / ("zelvane-test-" + std::to_string(::getpid()));
    fs::create_directories(base / "home");
    fs::create_directories(base / "tmp");
    ::setenv("HOME", (base / "home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (base / "home" / ".config").c_str(), 1);
    ::setenv("TMPDIR", (base / "tmp").c_str(), 1);
    ::unsetenv("APPDATA");
    // No test reaches the user's keyring: the session bus is one that does not
    // exist (unset, the bus library would fall back to the user's own), unless
    // the Secret Service test wrapper started a private bus for this process.
    if (std::getenv("ZELVANE_TEST_PRIVATE_BUS") == nullptr)
        ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (base / "no-bus").string()).c_str(),
                 1);
    // Unless a test says otherwise, the real DATA folder of the source tree.
    const zelvane::util::paths::ScopedDataDir data(fs::path(ZELVANE_SOURCE_DIR) / "data");

#ifdef ZELVANE_GUI_TESTS
    // Widget tests run without a display, whoever starts them.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    std::error_code ec;
    fs::remove_all(base, ec);
    return rc;
}
