#include <gtest/gtest.h>

#include "params/address.h"
#include "params/validate.h"
#include "support/display_fixture.h"
#include "ui/logic/initpatch.h"

namespace zelvane::ui::initpatch {
namespace {

using testsupport::ValuesData;

TEST(InitPatch, SpotValues) {
    EXPECT_EQ(init_value("PatchMstDelay", "TIME"), Json(400));
    EXPECT_TRUE(init_value("PatchMstDelay", "TIME")->is_number_integer());
    EXPECT_EQ(init_value("PatchReverb", "TIME"), Json("2.6s"));
    EXPECT_EQ(init_value("PatchEq", "LOW-MID Q"), Json("1"));
    const auto bpm = init_value("PatchEfct", "MASTER:BPM");
    ASSERT_TRUE(bpm && bpm->is_number_float());
    EXPECT_EQ(bpm->get<double>(), 120.0);
    EXPECT_EQ(init_value("PatchEfct", "DIV3 B:CUTOFF"), Json("800Hz"));
    EXPECT_EQ(init_value("PatchEfct", "DIV3 B:CUTOFF FREQ"), std::nullopt);
    EXPECT_EQ(init_value("PatchEfct", "DIV3 A:CUTOFF FREQ"), Json("800Hz"));
    EXPECT_EQ(init_value("PatchEfct", "DIV1 B:CUTOFF FREQ"), Json("800Hz"));
    EXPECT_EQ(init_value("PatchEq[2]", "TYPE"), std::nullopt);
    EXPECT_EQ(init_value("PatchFxFlanger", "TYPE"), std::nullopt);
    EXPECT_EQ(init_value("PatchFx", "TYPE"), Json("PHASER"));
    EXPECT_EQ(init_value("PatchCommon", "Exp1Sw Mode"), Json("TOGGLE"));
    EXPECT_EQ(init_value("PatchCommon", "Exp1 Mode"), std::nullopt);
    EXPECT_EQ(init_value("PatchCommon", "Num3 Function"), Json("3"));
    EXPECT_EQ(init_value("PatchCommon", "PATCH MIDI 4:CC2 VALUE"), Json(0));
    EXPECT_EQ(init_value("SysControl2", "MANUAL NUM5 FUNCTION"), Json("CHORUS"));
    EXPECT_EQ(init_value("PatchLed", "CUR NUM ON"), Json("AUTO"));
    EXPECT_EQ(init_value("PatchAssign", "TARGET"), Json(8));
    EXPECT_EQ(init_value("PatchEfct2", "MIX3 B LEVEL"), Json(100));
    EXPECT_EQ(init_value("PatchEfct", "SUB R:DIRECT MIX"), Json(0));
    EXPECT_EQ(init_value("patchfx", "TYPE"), std::nullopt);
}

TEST(InitPatch, TableShape) {
    const Table& t = INIT();
    EXPECT_EQ(t.size(), 28u);
    EXPECT_EQ(t.nth(0).first, "PatchComp");
    EXPECT_EQ(t.at("PatchEfct").size(), 86u);
    EXPECT_EQ(t.at("PatchEfct2").size(), 6u);
    EXPECT_EQ(t.at("PatchCommon").size(), 67u);
    EXPECT_EQ(t.at("SysControl2").size(), 15u);
    EXPECT_EQ(t.at("PatchLed").size(), 12u);
    EXPECT_EQ(t.at("PatchAssign").size(), 4u);
    EXPECT_FALSE(t.contains("SysControl"));
    const auto keys = t.keys();
    const std::vector<std::string> tail(keys.end() - 6, keys.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"PatchCommon", "SysControl2", "PatchLed",
                                              "PatchAssign", "PatchEfct", "PatchEfct2"}));
    const Values& efct = t.at("PatchEfct");
    EXPECT_EQ(efct.nth(17).first, "DIV1:MODE");
    EXPECT_EQ(efct.nth(22).first, "DIV1 A:DYNAMIC");
    EXPECT_EQ(efct.nth(25).first, "DIV1 A:CUTOFF FREQ");
    EXPECT_EQ(efct.nth(85).first, "SUB R:DIRECT MIX");
}

using InitPrefs = ValuesData;

TEST_F(InitPrefs, PreferenceMapFromTheDatabase) {
    EXPECT_EQ(init_value("SysControl", "MANUAL NUM1 FUNCTION"), std::nullopt);
    EXPECT_EQ(init_value("SysControl", "MANUAL NUM1 PREFERENCE"), Json("PATCH"));
    EXPECT_EQ(init_value("SysControl", "TUNER PREFERENCE"), Json("PATCH"));
    EXPECT_EQ(init_value("SysControl", "PREFERENCE MODE"), std::nullopt);
    EXPECT_EQ(_prefs().size(), 2u);
}

TEST_F(InitPrefs, KeptAfterTheFirstRequest) {
    EXPECT_EQ(init_value("SysControl", "TUNER PREFERENCE"), Json("PATCH"));
    // Point at a folder without SysControl but keep the built map.
    const util::paths::ScopedDataDir basic(testsupport::fixture("data_basic"));
    params::spec::testing::reset_database();
    EXPECT_EQ(init_value("SysControl", "TUNER PREFERENCE"), Json("PATCH"));
}

TEST_F(InitPrefs, DatabaseWithoutSysControl) {
    use_data(testsupport::fixture("data_basic"));
    EXPECT_EQ(init_value("SysControl", "TUNER PREFERENCE"), std::nullopt);
    EXPECT_TRUE(_prefs().empty());
}

// Over the real DATA folder: the INIT patch is a valid patch, and every INIT
// value survives the road to the unit's bytes and back.
class InitRealData : public ValuesData {
protected:
    void SetUp() override {
        ValuesData::SetUp();
        use_data(testsupport::real_data());
    }
};

TEST_F(InitRealData, PatchBlocksPassTheCheck) {
    Json blocks = Json::object();
    for (const auto& [block, values] : INIT()) {
        if (block == "SysControl2") continue;  // a system block, rightly refused in a patch
        Json params = Json::object();
        for (const auto& [name, value] : values) params[name] = value;
        blocks[block] = params;
    }
    std::vector<std::string> found;
    for (const auto& issue : params::validate::validate_patch(Json{{"blocks", blocks}}))
        found.push_back(issue.text());
    EXPECT_EQ(found, std::vector<std::string>{});
    EXPECT_EQ(log(), std::vector<std::string>{});  // every screen text map could be built
}

TEST_F(InitRealData, EveryValueThroughBytesAndBack) {
    const params::spec::ParamDatabase& db = params::spec::load_spec();
    std::size_t checked = 0;
    auto check = [&](const std::string& block, const Values& values) {
        for (const auto& [name, value] : values) {
            SCOPED_TRACE(block + "." + name);
            const params::spec::ParamEntry& entry = db.at(block).at(name);
            const std::int64_t raw = params::validate::to_raw(entry, value);
            const auto bytes = params::address::encode(entry, raw);
            EXPECT_EQ(bytes.size(), std::size_t(params::address::width(entry)));
            EXPECT_EQ(params::address::decode(entry, bytes), raw);
            ++checked;
        }
    };
    for (const auto& [block, values] : INIT()) check(block, values);
    ASSERT_TRUE(db.contains("SysControl"));
    EXPECT_FALSE(_prefs().empty());
    check("SysControl", _prefs());
    EXPECT_GT(checked, 400u);
}

}  // namespace
}  // namespace zelvane::ui::initpatch
