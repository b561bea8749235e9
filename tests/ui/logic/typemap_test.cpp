// The knob and drop-down tables of the effect types.

#include <gtest/gtest.h>

#include "ui/logic/typemap.h"

namespace zelvane::ui::typemap {
namespace {

using Names = std::vector<std::string>;

TEST(Typemap, KnobListsAreLookedUpByExactTypeText) {
    EXPECT_EQ(knobs_for("PatchMstDelay", "STEREO 1"), nullptr);  // the key is "STEREO1"
    EXPECT_EQ(knobs_for("PatchChorus", "STEREO1"), nullptr);     // here it is "STEREO 1"
    EXPECT_NE(knobs_for("PatchChorus", "STEREO 1"), nullptr);
    EXPECT_EQ(knobs_for("PatchDelay", "ANALOG"), nullptr);  // the DELAY blocks have no table
    EXPECT_EQ(knobs_for("PatchMstDelay", std::nullopt), nullptr);
    // Keys that share a list share one object.
    EXPECT_EQ(knobs_for("PatchMstDelay", "MONO"), knobs_for("PatchMstDelay", "WARM"));
    EXPECT_EQ(knobs_for("PatchMstDelay", "DD-20 STANDARD"),
              knobs_for("PatchMstDelay", "DD-20 ANALOG"));

    const KnobList* sde = knobs_for("PatchMstDelay", "SDE-3000");
    ASSERT_NE(sde, nullptr);
    ASSERT_EQ(sde->size(), 14u);
    EXPECT_EQ(Names(sde->end() - 4, sde->end()),
              (Names{"@MD2:FILTER", "@MD2:TIMEx2", "@MD2:DELAY PHASE", "@MD2:FBK PHASE"}));
    EXPECT_EQ((*knobs_for("PatchReverb", "DUAL"))[7], "LOW DAMP");
    EXPECT_EQ(knobs_for("PatchComp", "X-BASS COMP")->front(), "THRESHOLD");
    EXPECT_EQ(TABLES().size(), 4u);
    EXPECT_EQ(MASTER_DELAY().size(), 20u);
    EXPECT_EQ(REVERB().size(), 10u);
    EXPECT_EQ(CHORUS().size(), 4u);
    EXPECT_EQ(COMPRESSOR().size(), 6u);
}

TEST(Typemap, DropdownsOfSomeTypes) {
    const auto dual = dropdowns_for("PatchMstDelay", "DUAL");
    ASSERT_EQ(dual.size(), 3u);
    EXPECT_EQ(dual[0].label, "MODE");
    EXPECT_EQ(dual[0].name, "DUAL:MODE");
    EXPECT_EQ(dual[2].name, "D2 TYPE");
    EXPECT_TRUE(dropdowns_for("PatchMstDelay", "MONO").empty());
    EXPECT_TRUE(dropdowns_for("PatchReverb", std::nullopt).empty());
    EXPECT_EQ(dropdowns_for("PatchReverb", "TERA ECHO")[0].name, "MODE");
}

TEST(Typemap, SpecialItemsNameAnotherBlock) {
    const auto fbk = special_item("@MD2:FBK PHASE");
    ASSERT_TRUE(fbk);
    EXPECT_EQ(fbk->label, "FEEDBACK PHASE");
    EXPECT_EQ(fbk->block, "PatchMstDelay2");
    EXPECT_EQ(fbk->name, "FBK PHASE");
    EXPECT_EQ(special_item("@KEY")->name, "MASTER:KEY");
    EXPECT_FALSE(special_item("KEY"));
}

struct FxCase {
    const char* what;
    std::string fx_type;
    std::optional<std::string> sub;
    Names params;
    Names expected;
};

TEST(Typemap, FxKnobs) {
    const Names harmonist = {"HR1:HARMONY",  "HR1:LEVEL",   "HR1:PRE-DELAY", "HR1:FEEDBACK", "@KEY",
                             "DIRECT LEVEL", "HR2:HARMONY", "HR2:LEVEL",     "HR2:PRE-DELAY"};
    const FxCase cases[] = {
        {"an X-BASS compressor keeps its names the sub-block has, in its order",
         "COMPRESSOR",
         "X-BASS COMP",
         {"TONE", "LEVEL", "X", "THRESHOLD"},
         {"THRESHOLD", "LEVEL", "TONE"}},
        {"a compressor type without a list falls through",
         "COMPRESSOR",
         "HI-BAND",
         {"TYPE", "SUSTAIN"},
         {"SUSTAIN"}},
        {"a compressor without a selector value falls through",
         "COMPRESSOR",
         std::nullopt,
         {"TYPE", "SUSTAIN"},
         {"SUSTAIN"}},
        {"the harmonist list whatever the selector", "HARMONIST", "2VOICE", {"VOICE"}, harmonist},
        {"... and with no selector value", "HARMONIST", std::nullopt, {}, harmonist},
        {"an octave's own selector value",
         "OCTAVE",
         "POLY",
         {"TYPE", "-2OCT"},
         {"RANGE", "OCTAVE LEVEL", "DIRECT LEVEL"}},
        {"an octave without one",
         "OCTAVE",
         std::nullopt,
         {"TYPE", "-2OCT", "RANGE"},
         {"-2OCT", "RANGE"}},
        {"a leading selector is dropped",
         "TREMOLO",
         std::nullopt,
         {"TYPE", "RATE", "DEPTH"},
         {"RATE", "DEPTH"}},
        {"only in the first place", "TREMOLO", std::nullopt, {"RATE", "TYPE"}, {"RATE", "TYPE"}},
        {"a selector alone leaves nothing", "PAN", std::nullopt, {"MODE"}, {}},
        {"no parameters, no knobs", "PAN", std::nullopt, {}, {}},
        {"scale notes of the harmonist's voices are no knobs",
         "VIBRATO",
         std::nullopt,
         {"HR2:Eb", "HR2:HARMONY", "PS1:Eb", "HR1:F#", "HR1:Gb", "HR1", "ab"},
         {"HR2:HARMONY", "PS1:Eb", "HR1:Gb", "HR1", "ab"}},
    };
    for (const FxCase& c : cases)
        EXPECT_EQ(fx_knobs(c.fx_type, c.sub, c.params), c.expected) << c.what;
    EXPECT_EQ(fx_knobs("CHORUS", "PRIME", {})[7], "SWEETNESS");
    EXPECT_EQ(fx_knobs("CHORUS", "CE-1 VIBRATO", {}), fx_knobs("CHORUS", "CE-1 CHORUS", {}));
}

}  // namespace
}  // namespace zelvane::ui::typemap
