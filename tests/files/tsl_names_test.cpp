#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/tsl.h"

namespace zelvane::files::tsl {
namespace {

ParamSet with_common(std::vector<std::string> entries) {
    ParamSet ps;
    ps.insert_or_assign("User_patch%common", std::move(entries));
    return ps;
}

TEST(PatchNames, AsciiOnlyDropsEverythingOutside32To127) {
    EXPECT_EQ(ascii_only("Ação"), "Ao");
    EXPECT_EQ(ascii_only(""), "");
    EXPECT_EQ(ascii_only("a\x7F"
                         "b\tc\n🎸d"),
              "a\x7F"
              "bcd");
}

TEST(PatchNames, ReadsTheFirstSixteenCodes) {
    EXPECT_EQ(patch_name(ParamSet{}), "");
    EXPECT_EQ(patch_name(with_common({})), "");
    EXPECT_EQ(patch_name(with_common({"43", "6c", "65", "61", "6e"})), "Clean");
    // Leading blanks stay, trailing ones go; codes outside 32..126 show as blanks.
    EXPECT_EQ(
        patch_name(with_common({"20", "41", "7F", "80", "FF", "42", "-1", "1F3", "20", "20"})),
        " A   B");
    std::vector<std::string> long_name(20, "5a");
    EXPECT_EQ(patch_name(with_common(long_name)), std::string(16, 'Z'));
    EXPECT_THROW(patch_name(with_common({"41", "4G"})), ValueError);
    // Entries after the sixteenth belong to other parameters and are not read.
    long_name.push_back("zz");
    EXPECT_EQ(patch_name(with_common(long_name)), std::string(16, 'Z'));
}

}  // namespace
}  // namespace zelvane::files::tsl
