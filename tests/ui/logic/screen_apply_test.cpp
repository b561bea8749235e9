// A block panel reshaped after the screen case of its current values, and
// the labels the screen shows.

#include <gtest/gtest.h>

#include "params/models.h"
#include "support/screen_data.h"
#include "ui/logic/screen_layout.h"

namespace zelvane::ui::screen_layout {
namespace {

using testsupport::addr;
using testsupport::comp;
using testsupport::ScreenData;
using testsupport::Values;

ParamLoc efct(const std::string& name) {
    return {"PatchEfct", 1, name};
}

Json at(const ParamLoc& loc, Json label, const char* kind, Json more = Json::array()) {
    Json out = Json::array({addr(loc.block, loc.inst, loc.name), label, kind});
    for (const Json& m : more) out.push_back(m);
    return out;
}

// screens.json with one node and its cases, each (state, items).
std::string screens(const std::string& nid, const std::vector<std::pair<Json, Json>>& cases) {
    Json list = Json::array();
    for (const auto& [state, items] : cases) {
        Json c = Json::object();
        c["state"] = state;
        c["items"] = items;
        list.push_back(c);
    }
    Json doc = Json::object();
    doc[nid] = list;
    return doc.dump();
}

Json state_type(int raw) {
    Json s = Json::object();
    s[testsupport::addr_text("PatchComp", 1, "TYPE")] = raw;
    return s;
}

Panel builders_panel() {
    Panel p("COMPRESSOR", "#353e67", "#7083ff");
    p.power = comp("SW");
    p.types = {{"TYPE", "PatchComp", 1, "TYPE"}};
    p.knobs = {{"P", "PatchComp", 1, "P"}, {"Q", "PatchComp", 1, "Q"}};
    p.disabled = {"Q"};
    p.note = "builder's note";
    p.ranges.insert_or_assign(comp("P"), ScreenRange{0, 100});
    p.rows.insert_or_assign(comp("P"), 7);
    p.dial_ids.insert_or_assign(comp("P"), "own");
    return p;
}

void expect_same(const Panel& a, const Panel& b) {
    EXPECT_EQ(a.types, b.types);
    EXPECT_EQ(a.knobs, b.knobs);
    EXPECT_EQ(a.disabled, b.disabled);
    EXPECT_EQ(a.note, b.note);
    EXPECT_EQ(a.ranges, b.ranges);
    EXPECT_EQ(a.rows, b.rows);
    EXPECT_EQ(a.dial_ids, b.dial_ids);
}

using ScreenApply = ScreenData;

TEST_F(ScreenApply, WithoutAMatchingCaseThePanelStaysAsBuilt) {
    with_files({{"screens.json",
                 screens("N", {{state_type(1), Json::array({at(comp("P"), "P", "knob")})}})}});
    Panel panel = builders_panel();
    EXPECT_FALSE(apply("N", panel, Values{{comp("TYPE"), "A"}}.reader()));
    expect_same(panel, builders_panel());
    EXPECT_FALSE(apply("OTHER", panel, Values{}.reader()));
    expect_same(panel, builders_panel());
}

TEST_F(ScreenApply, TheCaseDecidesItemsLabelsRangesDialsAndRows) {
    const Json unknown = addr("PatchComp", 1, "SW") + 40;
    const Json items = Json::array({
        at(comp("SW"), "POWER", "knob", {0, 1, 1, "pw"}),     // the power switch
        at(comp("P"), "PEE", "knob", {0, 10, 1, "dp"}),       // shown
        at(comp("P"), "AGAIN", "list", {0, 99, 9, "zz"}),     // the first of P wins
        Json::array({unknown, "KEY", "list"}),                // no location: no key
        at(comp("X"), "KEY", "knob", {0, 5, 2, "dx"}),        // the key; the model lacks it
        at(comp("TYPE"), "", "list", {nullptr, nullptr, 3}),  // a row of a drop-down
        at(comp("L:SP TYPE"), nullptr, "list"),               // no label: the name's tail
        at(efct("MAIN:STEREO LINK"), "", "list"),             // reads STEREO LINK ...
        at(comp("R"), "STEREO LINK", "knob"),                 // ... as does this one
        at(efct("MASTER:KEY"), "KEY", "list"),                //
        at(comp("S"), "HR1: C", "knob"),                      // moved by the key
        at(comp("Q"), "NUM1 SW", "knob"),                     // the model's wording
    });
    // A case that does not match still gives S its default row.
    const Json other = Json::array({at(comp("S"), "", "knob", {nullptr, nullptr, 5})});
    with_files({{"screens.json", screens("N", {{Json::object(), items}, {state_type(2), other}})}});
    params::models::set_current(params::models::CORE);
    Panel panel = builders_panel();
    ASSERT_TRUE(apply("N", panel, Values{{comp("TYPE"), "A"}, {comp("X"), 2}}.reader()));

    EXPECT_EQ(panel.types, (std::vector<PanelItem>{
                               {"TYPE", "PatchComp", 1, "TYPE"},
                               {"SP TYPE", "PatchComp", 1, "L:SP TYPE"},
                               {"MAIN:STEREO LINK", "PatchEfct", 1, "MAIN:STEREO LINK"},
                               {"KEY", "PatchEfct", 1, "MASTER:KEY"},
                           }));
    EXPECT_EQ(panel.knobs, (std::vector<PanelItem>{
                               {"PEE", "PatchComp", 1, "P"},
                               {"R", "PatchComp", 1, "R"},
                               {"HR1: D", "PatchComp", 1, "S"},
                               {"DOWN SW", "PatchComp", 1, "Q"},
                           }));
    // The power switch's range and dial stay out; the hidden X keeps its own.
    EXPECT_EQ(panel.ranges.keys(), (std::vector<ParamLoc>{comp("P"), comp("X")}));
    EXPECT_EQ(*panel.ranges.get(comp("P")), (ScreenRange{0, 10}));
    EXPECT_EQ(panel.dial_ids.keys(), (std::vector<ParamLoc>{comp("P"), comp("X")}));
    EXPECT_EQ(*panel.dial_ids.get(comp("X")), "dx");
    // Rows of the knobs shown only: the case's, else the node's default.
    EXPECT_EQ(panel.rows.keys(), (std::vector<ParamLoc>{comp("P"), comp("S")}));
    EXPECT_EQ(*panel.rows.get(comp("P")), 1);
    EXPECT_EQ(*panel.rows.get(comp("S")), 5);
    // Fields the screen does not speak of stay.
    EXPECT_EQ(panel.disabled, std::set<std::string>{"Q"});
    EXPECT_EQ(panel.note, "builder's note");
    EXPECT_EQ(panel.power, comp("SW"));

    // On the GT-1000 X is shown, and the key it reads still moves the note.
    params::models::set_current(params::models::GT1000);
    panel = builders_panel();
    ASSERT_TRUE(apply("N", panel, Values{{comp("TYPE"), "A"}, {comp("X"), 2}}.reader()));
    // Two KEYs now: both under their full names.
    EXPECT_EQ(panel.knobs[1], (PanelItem{"X", "PatchComp", 1, "X"}));
    EXPECT_EQ(panel.types[3].label, "MASTER:KEY");
    EXPECT_EQ(panel.knobs[3].label, "HR1: D");
    EXPECT_EQ(panel.knobs[4].label, "NUM1 SW");
}

TEST_F(ScreenApply, ExtraItemsOfTheModelFollowAtInstanceOne) {
    with_files({{"screens.json",
                 screens("DIV1", {{Json::object(), Json::array({at({"PatchDist", 2, "DRIVE"},
                                                                   "DRIVE", "knob")})}})}});
    Panel panel("DIVIDER 1", "#636567", "#33D6FF");
    params::models::set_current(params::models::CORE);
    ASSERT_TRUE(apply("DIV1", panel, Values{}.reader()));
    EXPECT_EQ(panel.knobs, (std::vector<PanelItem>{{"DRIVE", "PatchDist", 2, "DRIVE"}}));
    EXPECT_EQ(panel.types, (std::vector<PanelItem>{{"ROUTING", "PatchEfct", 1, "ROUTING"}}));
    params::models::set_current(params::models::GT1000);
    ASSERT_TRUE(apply("DIV1", panel, Values{}.reader()));
    EXPECT_TRUE(panel.types.empty());
}

struct LabelCase {
    std::string nid;
    std::string label;
    std::optional<Json> key;   // the KEY parameter's value; none: no key item
    std::optional<Json> link;  // the stereo link's value
    std::string expected;
};

TEST_F(ScreenApply, Labels) {
    const LabelCase cases[] = {
        {"N", "HR1: C", "E", {}, "HR1: E"},
        {"N", "HR2:Bb", "Eb", {}, "HR2: Db"},
        {"N", "HR1: B", {}, {}, "HR1: B"},
        {"N", "HR1:F#", {}, {}, "HR1: F#"},
        {"N", "HR1:    C", {}, {}, "HR1: C"},
        {"N", "HR3: C", "E", {}, "HR3: C"},
        {"N", "HR1: Gb", "E", {}, "HR1: Gb"},
        {"N", "HR1: C", "C+", {}, "HR1: C"},    // 12 is 0
        {"N", "HR1: C", "FLAT", {}, "HR1: B"},  // -1 wraps down
        {"N", "HR1: C", "Z", {}, "HR1: C"},     // a key that does not convert: no shift
        {"MLR1", "L:SP TYPE", {}, "ON", "SP TYPE"},
        {"MLR1", "L:SP TYPE", {}, "OFF", "L:SP TYPE"},
        {"MLR1", "R:SP TYPE", {}, "ON", "R:SP TYPE"},
        {"SLR1", "L:MIC", {}, "ON", "MIC"},
        {"SLR2", "L:MIC", {}, "ON", "L:MIC"},
    };
    for (const LabelCase& c : cases) {
        Values v;
        if (c.key) v.set(efct("MASTER:KEY"), *c.key);
        if (c.link) v.set(efct(c.nid == "SLR1" ? "SUB:STEREO LINK" : "MAIN:STEREO LINK"), *c.link);
        const std::optional<ParamLoc> key_loc =
            c.key ? std::optional<ParamLoc>(efct("MASTER:KEY")) : std::nullopt;
        EXPECT_EQ(_label(c.nid, c.label, v.reader(), key_loc), c.expected)
            << c.nid << " " << c.label;
    }
    // The link of the other output pair does not count.
    EXPECT_EQ(
        _label("MLR1", "L:X",
               Values{{efct("SUB:STEREO LINK"), "ON"}, {efct("MAIN:STEREO LINK"), "OFF"}}.reader()),
        "L:X");
    EXPECT_EQ(KEYS[6], "F#");
    EXPECT_TRUE(HR_KEY().match("HR2:Ab").hasMatch());
    EXPECT_FALSE(HR_KEY().match("HR1: C#").hasMatch());
}

}  // namespace
}  // namespace zelvane::ui::screen_layout
