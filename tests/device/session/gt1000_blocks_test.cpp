#include <set>

#include <gtest/gtest.h>

#include "device/link/simulator.h"
#include "device/session/gt1000.h"
#include "device/session/gt1000_session_detail.h"
#include "files/tsl.h"
#include "support/device_data.h"
#include "support/test_support.h"

namespace zelvane::device {
namespace {

namespace g = gt1000;

class BlockLayout : public testsupport::DeviceData {};

TEST_F(BlockLayout, RawBlocksFollowTheLivesetTable) {
    const std::vector<RawBlock> expected = {
        {"User_patch%common", "Patch", 0, 18},
        {"User_patch%stompBox", "Patch", 128, 104},
        {"User_patch2%common", "Patch2", 0, 17},
        {"User_patch3%stompBox", "Patch3", 0, 37},
    };
    EXPECT_EQ(g::raw_blocks(), expected);
}

TEST_F(BlockLayout, RawBlocksFailAsTheTableFails) {
    testsupport::TempDir dir;
    std::filesystem::copy(testsupport::fixture("data_device"), dir.path(),
                          std::filesystem::copy_options::recursive);
    testsupport::write_file(
        dir / "tsl_blocks.json",
        R"({"blocks": {"User_patch%x": {"addr": "20 00 00 00", "init": "00"}}})");
    use(dir.path());
    EXPECT_THROW(g::raw_blocks(), files::tsl::TslError);
}

TEST_F(BlockLayout, FxSubblocks) {
    EXPECT_EQ(g::fx_subblocks(), (std::vector<std::string>{"PatchFxChorus", "PatchFxPhaser"}));
    use(testsupport::fixture("data_basic"));
    for (const std::string& name : g::fx_subblocks()) EXPECT_NE(name, "PatchFx");
}

TEST(BlockRead, SkippedParameters) {
    EXPECT_TRUE(g::_skip("N/A(fixed value)15"));
    EXPECT_TRUE(g::_skip("Patch Name"));
    EXPECT_TRUE(g::_skip("Patch Name 3"));
    EXPECT_FALSE(g::_skip("PATCH NAME"));
    EXPECT_FALSE(g::_skip(""));
    EXPECT_FALSE(g::_skip("LEVEL"));
}

// The real DATA folder: every liveset block lies in a patch section, once, and
// the simulated unit's CLEAR lays exactly those bytes.
TEST(RealData, LivesetBlocksLieInThePatchSections) {
    if (!std::filesystem::exists(testsupport::real_data() / "tsl_blocks.json"))
        GTEST_SKIP() << "the DATA folder has no tsl_blocks.json";
    const auto layout = g::raw_blocks();
    ASSERT_EQ(layout.size(), files::tsl::blocks().size());
    std::set<std::string> names;
    for (const RawBlock& b : layout) {
        EXPECT_TRUE(names.insert(b.name).second) << b.name;
        EXPECT_LE(b.offset + std::int64_t(b.length), 16384) << b.name;
        EXPECT_GT(b.length, 0u) << b.name;
    }
    EXPECT_EQ(layout.front().name, "User_patch%common");
    GT1000Simulator sim;
    sim.handle(sysex::dt1(16, g::PATCH_TEMP_CLEAR, std::vector<std::uint8_t>{0}));
    for (const RawBlock& b : layout) {
        const std::int64_t at =
            params::address::area_base(b.section, params::address::Area::temp()) + b.offset;
        EXPECT_EQ(sim.read(at, std::int64_t(b.length)), files::tsl::blocks().get(b.name)->init)
            << b.name;
    }
    EXPECT_EQ(g::name_text(
                  sim.read(params::address::area_base("Patch", params::address::Area::temp()), 16)),
              "INIT PATCH");
}

}  // namespace
}  // namespace zelvane::device
