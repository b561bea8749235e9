#include <gtest/gtest.h>

#include "files/tsl.h"
#include "params/address.h"
#include "support/device_data.h"
#include "support/test_support.h"
#include "util/errors.h"

namespace zelvane::files::tsl {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Texts = std::vector<std::string>;
using params::address::to_int;
namespace fs = std::filesystem;

class LivesetBlocks : public testsupport::DeviceData {};

Texts hex(const Bytes& b) {
    Texts out;
    char buf[4];
    for (std::uint8_t x : b) {
        std::snprintf(buf, sizeof buf, "%02X", x);
        out.emplace_back(buf);
    }
    return out;
}

TEST_F(LivesetBlocks, TableInFileOrder) {
    const LivesetBlockTable& t = blocks();
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t.nth(0).first, "User_patch%common");
    EXPECT_EQ(t.nth(1).first, "User_patch%stompBox");
    EXPECT_EQ(t.nth(1).second.address, to_int({0x10, 0, 1, 0}));
    EXPECT_EQ(t.nth(1).second.init.size(), 104u);
    const LivesetBlock& last = t.nth(3).second;
    EXPECT_EQ(last.address, to_int({0x10, 2, 0, 0}));
    ASSERT_EQ(last.init.size(), 37u);  // a single digit at the end makes one byte
    EXPECT_EQ(last.init.front(), 0x7F);
    EXPECT_EQ(last.init.back(), 1);
    EXPECT_EQ(&blocks(), &t);  // kept
}

TEST_F(LivesetBlocks, SectionOfAnAddress) {
    const std::int64_t patch = to_int({0x10, 0, 0, 0});
    EXPECT_EQ(_section_of(patch + 16383), (std::pair<std::string, std::int64_t>{"Patch", 16383}));
    EXPECT_EQ(_section_of(patch + 16384), (std::pair<std::string, std::int64_t>{"Patch2", 0}));
    EXPECT_EQ(_section_of(patch + 3 * 16384 - 1),
              (std::pair<std::string, std::int64_t>{"Patch3", 16383}));
    for (std::int64_t bad : {patch - 1, patch + 3 * 16384}) {
        try {
            _section_of(bad);
            FAIL();
        } catch (const TslError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Endereço fora do patch: " + std::to_string(bad) + ".");
        }
    }
}

TEST_F(LivesetBlocks, RawFromParamSet) {
    const LivesetBlockTable& t = blocks();
    const RawPatchImage from_none = raw_from_param_set(nullptr);
    ASSERT_EQ(from_none.size(), t.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
        EXPECT_EQ(from_none.nth(i).first, t.nth(i).first);
        EXPECT_EQ(from_none.nth(i).second, t.nth(i).second.init);
    }
    EXPECT_EQ(raw_from_param_set(ParamSet{}).nth(2).second, t.nth(2).second.init);

    ParamSet ps;
    ps.insert_or_assign("User_patch%common", Texts{"7f", "FF", "80", "0x10", " 1 "});
    ps.insert_or_assign("User_patch2%common", Texts(30, "01"));
    ps.insert_or_assign("User_patch3%stompBox", Texts{});
    ps.insert_or_assign("Unknown%block", Texts{"00"});
    const RawPatchImage raw = raw_from_param_set(ps);
    Bytes common = t.nth(0).second.init;
    common[0] = 127, common[1] = 127, common[2] = 0, common[3] = 16, common[4] = 1;
    EXPECT_EQ(*raw.get("User_patch%common"), common);
    EXPECT_EQ(*raw.get("User_patch2%common"), Bytes(17, 1));
    EXPECT_EQ(*raw.get("User_patch3%stompBox"), t.nth(3).second.init);
    EXPECT_FALSE(raw.contains("Unknown%block"));

    ParamSet bad;
    bad.insert_or_assign("User_patch%stompBox", Texts{"00", "zz"});
    EXPECT_THROW(raw_from_param_set(bad), ValueError);
    bad.insert_or_assign("User_patch%stompBox", Texts{""});
    EXPECT_THROW(raw_from_param_set(bad), ValueError);
}

TEST_F(LivesetBlocks, ParamSetFromRawAndBack) {
    const LivesetBlockTable& t = blocks();
    const ParamSet empty = param_set_from_raw(RawPatchImage{});
    ASSERT_EQ(empty.size(), t.size());
    for (std::size_t i = 0; i < t.size(); ++i)
        EXPECT_EQ(empty.nth(i).second, hex(t.nth(i).second.init));

    ParamSet ps;
    ps.insert_or_assign("Unknown%block", Texts{"00"});
    ps.insert_or_assign("User_patch2%common", Texts{"a", "ff"});
    const ParamSet normal = param_set_from_raw(raw_from_param_set(ps));
    Texts expected = hex(t.nth(2).second.init);
    expected[0] = "0A", expected[1] = "7F";
    EXPECT_EQ(*normal.get("User_patch2%common"), expected);
    EXPECT_EQ(normal.nth(0).first, "User_patch%common");
    EXPECT_FALSE(normal.contains("Unknown%block"));

    RawPatchImage raw;
    raw.insert_or_assign("User_patch%common", Bytes{0x80, 5});  // written as it is
    EXPECT_EQ(param_set_from_raw(raw).nth(0).second[0], "80");
}

TEST_F(LivesetBlocks, AFailedLoadKeepsNothing) {
    testsupport::TempDir dir;
    fs::copy(testsupport::fixture("data_device"), dir.path(), fs::copy_options::recursive);
    use(dir.path());
    const fs::path file = dir / "tsl_blocks.json";
    const std::string good = testsupport::read_file(file);
    fs::remove(file);
    EXPECT_ANY_THROW(blocks());
    testsupport::write_file(file, R"({"other": {}})");
    EXPECT_THROW(blocks(), KeyError);
    testsupport::write_file(file, R"({"blocks": {"x": {"addr": "10 00 00 00", "init": "0G"}}})");
    EXPECT_THROW(blocks(), ValueError);
    testsupport::write_file(file, R"({"blocks": {"x": {"init": "00"}}})");
    EXPECT_THROW(blocks(), KeyError);
    testsupport::write_file(file, good);
    EXPECT_EQ(blocks().size(), 4u);
}

}  // namespace
}  // namespace zelvane::files::tsl
