#include <cstdlib>

#include <gtest/gtest.h>

#include "util/paths.h"

namespace zelvane::util::paths {
namespace {

TEST(Paths, FoldersFollowTheEnvironment) {
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(documents_dir(), fs::path(home) / "Documents" / "Zelvane");
    ::setenv("XDG_CONFIG_HOME", "/tmp/xdg-test", 1);
    EXPECT_EQ(config_dir(), fs::path("/tmp/xdg-test") / "Zelvane");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(config_dir(), fs::path(home) / ".config" / "Zelvane");
    // APPDATA wins on every system when it names a folder; empty, it is ignored.
    ::setenv("APPDATA", "/tmp/appdata-test", 1);
    EXPECT_EQ(config_dir(), fs::path("/tmp/appdata-test") / "Zelvane");
    ::setenv("APPDATA", "", 1);
    EXPECT_EQ(config_dir(), fs::path(home) / ".config" / "Zelvane");
    ::unsetenv("APPDATA");
    ::setenv("TMPDIR", "/tmp/zt-tmp", 1);
    EXPECT_EQ(temp_dir(), fs::path("/tmp/zt-tmp"));
}

TEST(Paths, DataFolderBesideTheExecutableUnlessReplaced) {
    const fs::path exe = executable_path();
    EXPECT_TRUE(fs::exists(exe));
    EXPECT_FALSE(fs::is_symlink(exe));
    const fs::path before = data_dir();
    {
        const ScopedDataDir real(std::nullopt);
        EXPECT_EQ(data_dir(), exe.parent_path() / "zelvane" / "data");
        {
            const ScopedDataDir elsewhere(fs::path("/elsewhere"));
            EXPECT_EQ(data_dir(), fs::path("/elsewhere"));
        }
        // Each guard puts back the folder it replaced.
        EXPECT_EQ(data_dir(), exe.parent_path() / "zelvane" / "data");
    }
    EXPECT_EQ(data_dir(), before);
}

}  // namespace
}  // namespace zelvane::util::paths
