#include <gtest/gtest.h>

#include "ui/logic/chain_constants.h"

namespace zelvane::ui::chain {
namespace {

TEST(ChainConstants, DerivedSizes) {
    const std::pair<const char*, std::pair<int, int>> sizes[] = {
        {"W", {W, 106}},
        {"H", {H, 79}},
        {"CIRCLE", {CIRCLE, 55}},
        {"PEDAL_W", {PEDAL_W, 101}},
        {"PEDAL_H", {PEDAL_H, 150}},
        {"AMP_W", {AMP_W, 211}},
        {"AMP_H", {AMP_H, 150}},
        {"ICON_H", {ICON_H, 74}},
        {"MIXER_W", {MIXER_W, 202}},
        {"MIXER_H", {MIXER_H, 69}},
        {"CAB_W", {CAB_W, 83}},
        {"CAB_H", {CAB_H, 89}},
        {"RACK_W", {RACK_W, 163}},
        {"RACK_H", {RACK_H, 128}},
        {"LOOPER_W", {LOOPER_W, 154}},
        {"LOOPER_H", {LOOPER_H, 141}},
        {"PILL_SPACE", {PILL_SPACE, 34}},
    };
    for (const auto& [name, pair] : sizes) EXPECT_EQ(pair.first, pair.second) << name;
    EXPECT_DOUBLE_EQ(PILL_CONN_R, 14.26);
    EXPECT_EQ(DOT, 12);
}

TEST(ChainConstants, ScPxGivesOneSizePerValue) {
    EXPECT_EQ(_sc_px({48, 36, 68, 70}), (std::vector<int>{106, 79, 150, 154}));
    EXPECT_EQ(_sc_px({25}), std::vector<int>{55});
    EXPECT_EQ(_sc_px({}), std::vector<int>{});
}

TEST(ChainConstants, LooksAndTexts) {
    EXPECT_EQ(PEDALS.size(), 26u);
    EXPECT_EQ(TYPED.size(), 17u);
    EXPECT_EQ(SIMULATORS.size(), 6u);
    EXPECT_TRUE(WIDE.contains("SR12"));
    EXPECT_FALSE(PEDALS.contains("AMP1"));
    for (const NodeSet* set : {&AMPS, &PEDALS, &SIMULATORS, &WIDE, &TYPED})
        EXPECT_FALSE(set->contains("IN"));
    // The parking area's id can always be told from a node's.
    for (std::string_view id : detail::ALL_IDS) EXPECT_NE(id, PARK);
    EXPECT_EQ(PARK_TITLE, "DISPONÍVEIS");
    EXPECT_EQ(ACCENT, "#27c6f2");
    EXPECT_EQ(*find(GROUP_TITLE, "SUB"), "SUB OUT");
    EXPECT_EQ(*find(PEDAL_RADIUS, "gabinete"), 5.0);
    EXPECT_EQ(*find(OUT_FIT, "MST"), 0.75);
    EXPECT_EQ(find(JACK_AT, "bass")->x(), 0.338);
    EXPECT_EQ(PLATE_FAMILIES.back(), "DejaVu Sans");
    EXPECT_EQ(HEAVY.size(), 4u);
}

}  // namespace
}  // namespace zelvane::ui::chain
