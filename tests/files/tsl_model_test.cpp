#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/link/simulator.h"
#include "files/tsl.h"

namespace zelvane::files::tsl {
namespace {

const std::string COMMON = "User_patch%common";
const std::string CHORUS_BASS = "User_patch2%fx1ChorusBass";

std::vector<std::string> init_texts(const std::string& block) {
    std::vector<std::string> out;
    for (const auto b : blocks().at(block).init) out.push_back(hex_byte(b));
    return out;
}

TEST(FullParamSet, LaysTheSourceOverTheInitialBytesOfEveryBlock) {
    // An empty source: every block at its initial bytes, common 4..19 blank.
    const ParamSet empty = full_param_set(nullptr);
    ASSERT_EQ(empty.keys(), blocks().keys());
    for (const auto& [name, block] : blocks()) {
        std::vector<std::string> want = init_texts(name);
        if (name == COMMON)
            for (std::size_t i = 4; i < 20; ++i) want[i] = "20";
        EXPECT_EQ(empty.at(name), want) << name;
    }
    EXPECT_EQ(full_param_set(ParamSet{}), empty);

    ParamSet source;
    source.insert_or_assign("Unknown%block", std::vector<std::string>{"01"});
    source.insert_or_assign(COMMON, std::vector<std::string>(10, "4a"));
    const std::size_t mst = blocks().at("User_patch%mstDelay").init.size();
    source.insert_or_assign("User_patch%mstDelay", std::vector<std::string>(mst + 5, "7f"));
    source.insert_or_assign("User_patch%comp", std::vector<std::string>{});
    const ParamSet full = full_param_set(source);
    EXPECT_EQ(full.keys(), blocks().keys());  // table order, unknown blocks left out

    std::vector<std::string> common = init_texts(COMMON);
    for (std::size_t i = 0; i < 20; ++i) common[i] = i < 10 ? "4a" : "20";
    EXPECT_EQ(full.at(COMMON), common);
    EXPECT_EQ(full.at("User_patch%mstDelay"), std::vector<std::string>(mst, "7f"));
    EXPECT_EQ(full.at("User_patch%comp"), init_texts("User_patch%comp"));
    EXPECT_EQ(source.at(COMMON).size(), 10u);  // the source is left alone
}

TEST(StandardizeModel, CompletesInPlaceAndResetsOldCommonBytes) {
    const std::vector<std::string> init_common = init_texts(COMMON);

    // Without the bass chorus block, positions 16..25 take the initial values
    // (as far as the list reaches), then the list is completed.
    ParamSet old;
    old.insert_or_assign("Unknown%block", std::vector<std::string>{"01"});
    old.insert_or_assign(COMMON, std::vector<std::string>(20, "55"));
    old.insert_or_assign(CHORUS_BASS, std::vector<std::string>{});
    EXPECT_EQ(&standardize_model(old), &old);
    std::vector<std::string> want(16, "55");
    want.insert(want.end(), init_common.begin() + 16, init_common.end());
    EXPECT_EQ(old.at(COMMON), want);
    // Present-but-empty blocks keep their place; absent ones follow in table order.
    EXPECT_EQ(old.position("Unknown%block"), 0u);
    EXPECT_EQ(old.position(CHORUS_BASS), 2u);
    EXPECT_EQ(old.at(CHORUS_BASS), init_texts(CHORUS_BASS));
    EXPECT_EQ(old.size(), blocks().size() + 1);

    // With it, the common bytes stay.
    ParamSet current;
    current.insert_or_assign(CHORUS_BASS, std::vector<std::string>{"01"});
    current.insert_or_assign(COMMON, std::vector<std::string>(30, "55"));
    standardize_model(current);
    EXPECT_EQ(std::vector<std::string>(current.at(COMMON).begin(), current.at(COMMON).begin() + 30),
              std::vector<std::string>(30, "55"));
    EXPECT_EQ(current.at(CHORUS_BASS).size(), init_texts(CHORUS_BASS).size());
    EXPECT_EQ(current.at(CHORUS_BASS)[0], "01");

    ParamSet none;
    standardize_model(none);
    EXPECT_EQ(none.keys(), blocks().keys());
    EXPECT_EQ(none.at(COMMON), init_common);
}

ParamSet with_common(std::vector<std::string> entries) {
    ParamSet ps;
    ps.insert_or_assign(COMMON, std::move(entries));
    return ps;
}

TEST(PatchNames, SetStoresLowerCaseCodesOfSixteenCharacters) {
    const std::vector<std::string> base(20, "00");
    ParamSet ps = with_common(base);
    set_patch_name(ps, "");
    EXPECT_EQ(std::vector<std::string>(ps.at(COMMON).begin(), ps.at(COMMON).begin() + 16),
              std::vector<std::string>(16, "20"));
    EXPECT_EQ(ps.at(COMMON)[16], "00");  // later entries belong to other parameters

    set_patch_name(ps, "Clean J");
    std::vector<std::string> want = {"43", "6c", "65", "61", "6e", "20", "4a"};
    want.resize(16, "20");
    want.resize(20, "00");
    EXPECT_EQ(ps.at(COMMON), want);
    EXPECT_EQ(patch_name(ps), "Clean J");

    set_patch_name(ps, "  Ação\x7f longer than sixteen");
    EXPECT_EQ(patch_name(ps), "  A  o  longer t");  // é, ç, ã and 7F: blanks when read
    EXPECT_EQ(ps.at(COMMON)[6], "7f");
    EXPECT_EQ(ps.at(COMMON)[3], "20");

    // A paramSet without the block gets it from the initial bytes first.
    ParamSet empty;
    set_patch_name(empty, "PEDALBOARD");
    std::vector<std::string> init = init_texts(COMMON);
    EXPECT_EQ(std::vector<std::string>(empty.at(COMMON).begin() + 16, empty.at(COMMON).end()),
              std::vector<std::string>(init.begin() + 16, init.end()));
    EXPECT_EQ(patch_name(empty), "PEDALBOARD");

    // A block too short for a name is refused and left as it was.
    ParamSet short_block = with_common({"41", "42"});
    EXPECT_THROW(set_patch_name(short_block, "x"), std::out_of_range);
    EXPECT_EQ(short_block.at(COMMON), (std::vector<std::string>{"41", "42"}));
}

TEST(LoadParamSet, WritesMaskedBytesOverTheInitialMemory) {
    device::GT1000Simulator sim;
    _init_memory(sim);
    for (const auto& [name, block] : blocks())
        ASSERT_EQ(sim.read(block.address, std::int64_t(block.init.size())), block.init) << name;

    const LivesetBlock& common = blocks().at(COMMON);
    ParamSet ps;
    ps.insert_or_assign("Unknown%block", std::vector<std::string>{"11"});
    ps.insert_or_assign(COMMON, std::vector<std::string>{"FF", "4a"});
    _load_param_set(sim, ps);
    std::vector<std::uint8_t> want = common.init;
    want[0] = 0x7F;
    want[1] = 0x4A;
    EXPECT_EQ(sim.read(common.address, std::int64_t(want.size())), want);

    // Values past the block's end are not written into the next block.
    const auto& led = blocks().at("User_patch%led");
    const std::int64_t end = led.address + std::int64_t(led.init.size());
    const std::vector<std::uint8_t> beyond = sim.read(end, 3);
    ASSERT_NE(beyond, std::vector<std::uint8_t>(3, 5));
    ps.insert_or_assign("User_patch%led", std::vector<std::string>(led.init.size() + 3, "05"));
    _load_param_set(sim, ps);
    EXPECT_EQ(sim.read(led.address, std::int64_t(led.init.size())),
              std::vector<std::uint8_t>(led.init.size(), 5));
    EXPECT_EQ(sim.read(end, 3), beyond);

    ps.insert_or_assign(COMMON, std::vector<std::string>{"7G"});
    EXPECT_THROW(_load_param_set(sim, ps), ValueError);
}

}  // namespace
}  // namespace zelvane::files::tsl
