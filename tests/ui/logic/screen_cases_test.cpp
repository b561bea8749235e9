// The screen cases of screens.json and the choice of the layout that fits a
// node's current values.

#include <gtest/gtest.h>

#include <filesystem>

#include "support/screen_data.h"
#include "ui/logic/screen_layout.h"

namespace zelvane::ui::screen_layout {
namespace {

using testsupport::addr;
using testsupport::comp;
using testsupport::ScreenData;
using testsupport::Values;

// An item of the compressor: [address, label, kind, more...].
Json item(const std::string& name, Json more = Json::array()) {
    Json out = Json::array({addr("PatchComp", 1, name), name, "knob"});
    for (const Json& m : more) out.push_back(m);
    return out;
}

Json kase(const std::vector<std::pair<std::string, Json>>& state, const std::vector<Json>& items) {
    Json s = Json::object();
    for (const auto& [name, raw] : state) s[std::to_string(addr("PatchComp", 1, name))] = raw;
    return Json{{"state", s}, {"items", items}};
}

std::vector<std::string> names(const ScreenLayout& layout) {
    std::vector<std::string> out;
    for (const ScreenItem& it : layout.items) out.push_back(it.loc ? it.loc->name : "?");
    return out;
}

class ScreenCases : public ScreenData {
protected:
    void screens_are(const Json& nodes) { with_files({{"screens.json", nodes.dump()}}); }
    std::optional<ScreenLayout> pick(const Values& v, const std::string& nid = "N") {
        return case_for(nid, v.reader());
    }
};

struct Worked {
    const char* what;
    std::vector<Json> cases;
    Values values;
    std::optional<std::vector<std::string>> expected;
};

TEST_F(ScreenCases, WorkedExamples) {
    const Json P = item("P"), Q = item("Q"), R = item("R"), S = item("S"), X = item("X");
    const Values type3{{comp("TYPE"), "C"}}, type5{{comp("TYPE"), "B"}};
    const Worked worked[] = {
        {"one deviating selector: its case exactly",
         {kase({}, {P, Q, R}), kase({{"TYPE", 2}}, {P, Q, R, S})},
         type3,
         std::vector<std::string>{"P", "Q", "R", "S"}},
        {"no case for the value: the base",
         {kase({}, {P, Q, R}), kase({{"TYPE", 2}}, {P, Q, R, S})},
         type5,
         std::vector<std::string>{"P", "Q", "R"}},
        {"two bases of one condition: the earlier, the other ignored",
         {kase({{"MODE", 0}}, {P}), kase({{"TYPE", 2}}, {Q})},
         {{comp("MODE"), "X"}, {comp("TYPE"), "C"}},
         std::vector<std::string>{"P"}},
        {"a combination case two conditions richer wins",
         {kase({}, {P}), kase({{"TYPE", 1}}, {Q}), kase({{"MODE", 1}}, {R}),
          kase({{"TYPE", 1}, {"MODE", 1}}, {S})},
         {{comp("TYPE"), "B"}, {comp("MODE"), "Y"}},
         std::vector<std::string>{"S"}},
        {"two deviations merge into the base",
         {kase({}, {P, Q, R}), kase({{"TYPE", 1}}, {P, X, R}), kase({{"MODE", 1}}, {P, Q, R, S})},
         {{comp("TYPE"), "B"}, {comp("MODE"), "Y"}},
         std::vector<std::string>{"P", "X", "R", "S"}},
        {"nothing matches", {kase({{"TYPE", 1}}, {P})}, type3, std::nullopt},
    };
    for (const Worked& w : worked) {
        screens_are(Json{{"N", w.cases}});
        const std::optional<ScreenLayout> got = pick(w.values);
        ASSERT_EQ(got.has_value(), w.expected.has_value()) << w.what;
        if (got) {
            EXPECT_EQ(names(*got), *w.expected) << w.what;
        }
    }
}

TEST_F(ScreenCases, RangesFollowTheChosenCases) {
    // One deviation keeps only the variant's ranges; two keep the base's with
    // both variants' on top.
    const Json base = kase({}, {item("P", {0, 10, 1, "pa"}), item("Q", {0, 20, 1})});
    const Json by_type = kase({{"TYPE", 1}}, {item("P", {1, 5}), item("Q", {2, 6, 2}), item("X")});
    const Json by_mode = kase({{"MODE", 1}}, {item("P"), item("Q"), item("S", {0, 7, 3, "sd"})});
    screens_are(Json{{"N", {base, by_type}}});
    ScreenLayout one = *pick({{comp("TYPE"), "B"}});
    EXPECT_EQ(one.ranges.ranges.keys(), (std::vector<ParamLoc>{comp("P"), comp("Q")}));
    EXPECT_EQ(*one.ranges.ranges.get(comp("P")), (ScreenRange{1, 5}));
    EXPECT_EQ(one.ranges.rows.keys(), std::vector<ParamLoc>{comp("Q")});
    EXPECT_TRUE(one.ranges.ids.empty());

    screens_are(Json{{"N", {base, by_type, by_mode}}});
    ScreenLayout two = *pick({{comp("TYPE"), "B"}, {comp("MODE"), "Y"}});
    EXPECT_EQ(*two.ranges.ranges.get(comp("P")), (ScreenRange{1, 5}));
    EXPECT_EQ(*two.ranges.ranges.get(comp("S")), (ScreenRange{0, 7}));
    EXPECT_EQ(*two.ranges.rows.get(comp("P")), 1);  // the base's, kept
    EXPECT_EQ(*two.ranges.rows.get(comp("Q")), 2);
    EXPECT_EQ(*two.ranges.ids.get(comp("P")), "pa");
    EXPECT_EQ(*two.ranges.ids.get(comp("S")), "sd");
    // Equal, and the caller's own to change.
    ScreenLayout again = *pick({{comp("TYPE"), "B"}, {comp("MODE"), "Y"}});
    EXPECT_EQ(again, two);
    again.items.clear();
    EXPECT_EQ(*pick({{comp("TYPE"), "B"}, {comp("MODE"), "Y"}}), two);
}

TEST_F(ScreenCases, ConditionsThatDoNotSimplyHold) {
    const Json P = item("P"), Q = item("Q"), R = item("R");
    const std::string unknown = std::to_string(addr("PatchComp", 1, "SW") + 40);
    struct Case {
        const char* what;
        Json cases;
        Values values;
        std::vector<std::string> expected;
    };
    Json with_zero = kase({{"TYPE", 1}}, {Q}), with_seven = kase({{"TYPE", 1}}, {R});
    with_zero["state"][unknown] = 0;
    with_seven["state"][unknown] = 7;
    const Case cases[] = {
        {"cases with the same conditions: the later is the variant",
         Json::array({kase({}, {P}), kase({{"TYPE", 1}}, {Q}), kase({{"TYPE", 1}}, {R})}),
         {{comp("TYPE"), "B"}},
         {"R"}},
        {"a null condition never holds",
         Json::array({kase({}, {P}), kase({{"TYPE", nullptr}}, {Q})}),
         {{comp("TYPE"), "B"}},
         {"P"}},
        {"... but is the variant of a value that cannot be read",
         Json::array({kase({}, {P}), kase({{"TYPE", nullptr}}, {Q})}),
         {},
         {"Q"}},
        {"an unknown address with 0 is ignored",
         Json::array({kase({}, {P}), with_zero}),
         {{comp("TYPE"), "B"}},
         {"Q"}},
        {"with 7 the case is left out",
         Json::array({kase({}, {P}), with_seven}),
         {{comp("TYPE"), "B"}},
         {"P"}},
        {"cases one condition richer are variants, not combinations",
         Json::array({kase({{"TYPE", 1}}, {P}), kase({{"TYPE", 1}, {"MODE", 1}}, {Q}),
                      kase({{"TYPE", 1}, {"LEVEL", 50}}, {R})}),
         {{comp("TYPE"), "B"}, {comp("MODE"), "Y"}, {comp("LEVEL"), 50}},
         {"Q", "R"}},
        {"a condition on a value of the wrong kind does not hold",
         Json::array({kase({}, {P}), kase({{"MODE", 1}}, {Q})}),
         {{comp("MODE"), Json::object()}},
         {"P"}},
    };
    for (const Case& c : cases) {
        screens_are(Json{{"N", c.cases}});
        EXPECT_EQ(names(*pick(c.values)), c.expected) << c.what;
    }
    EXPECT_TRUE(_matches({}, Values{}.reader()));
    EXPECT_FALSE(_current(comp("TYPE"), Values{}.reader()));
    EXPECT_EQ(_current(comp("TYPE"), Values{{comp("TYPE"), "C"}}.reader()), 2);
    EXPECT_FALSE(_current({"PatchNope", 1, "TYPE"}, Values{}.reader()));
}

TEST_F(ScreenCases, MergingReplacesDropsAppendsAndSkips) {
    const Json P = item("P"), Q = item("Q"), R = item("R"), S = item("S"), X = item("X");
    struct Case {
        const char* what;
        std::vector<Json> type_items, mode_items;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a removed item with nothing to take its place goes", {P, R}, {P, Q, R}, {"P", "R"}},
        {"added items beyond the removed go to the end",
         {P, X, S, R},
         {P, Q, R},
         {"P", "X", "R", "S"}},
        {"a variant with the base's items in another order is skipped",
         {R, Q, P},
         {P, Q, R, S},
         {"P", "Q", "R", "S"}},
    };
    for (const Case& c : cases) {
        screens_are(Json{{"N",
                          {kase({}, {P, Q, R}), kase({{"TYPE", 1}}, c.type_items),
                           kase({{"MODE", 1}}, c.mode_items)}}});
        EXPECT_EQ(names(*pick({{comp("TYPE"), "B"}, {comp("MODE"), "Y"}})), c.expected) << c.what;
    }
    // Alone, a reordering variant is the layout all the same.
    screens_are(Json{{"N", {kase({}, {P, Q, R}), kase({{"TYPE", 1}}, {R, Q, P})}}});
    EXPECT_EQ(names(*pick({{comp("TYPE"), "B"}})), (std::vector<std::string>{"R", "Q", "P"}));
}

TEST_F(ScreenCases, LoadingKeepsUnknownItemsAndFirstRangesRowsAndIds) {
    const std::string unknown = std::to_string(addr("PatchComp", 1, "SW") + 40);
    Json first =
        kase({}, {item("P", {0, 10, 4, "one"}), item("P", {0, 50, 5, "two"}),
                  Json::array({std::stoll(unknown), "GONE", "knob", 0, 1, 1}),
                  Json::array({"text", "TEXT", "knob"}), item("Q", {nullptr, nullptr, nullptr, 0}),
                  item("Q", {0, 3, nullptr, ""}), item("R", {nullptr, nullptr, 7, false}),
                  item("R", {1, 2, 8, "r"})});
    Json second = kase({{"TYPE", 1}}, {item("P", {0, 1, 9}), item("S", {nullptr, nullptr, 6})});
    screens_are(Json{{"_comment", "skipped"}, {"N", {first, second}}, {"EMPTY", Json::array()}});
    const ScreensTable& t = screens();
    EXPECT_EQ(t.nodes.keys(), (std::vector<std::string>{"N", "EMPTY"}));
    const ScreenCase& c = t.nodes.get("N")->at(0);
    ASSERT_EQ(c.items.size(), 8u);
    EXPECT_FALSE(c.items[2].loc);
    EXPECT_EQ(c.items[2].label, "GONE");
    EXPECT_FALSE(c.items[3].loc);
    EXPECT_EQ(*c.ranges.ranges.get(comp("P")), (ScreenRange{0, 10}));
    EXPECT_EQ(*c.ranges.ranges.get(comp("Q")), (ScreenRange{0, 3}));
    EXPECT_EQ(*c.ranges.ranges.get(comp("R")), (ScreenRange{1, 2}));
    EXPECT_EQ(*c.ranges.rows.get(comp("P")), 4);
    EXPECT_EQ(*c.ranges.rows.get(comp("R")), 7);
    EXPECT_EQ(*c.ranges.ids.get(comp("P")), "one");
    EXPECT_FALSE(c.ranges.ids.contains(comp("Q")));
    EXPECT_EQ(*c.ranges.ids.get(comp("R")), "r");
    EXPECT_EQ(c.ranges.ranges.size(), 3u);  // the unknown address has none
    // Default rows: the first met for each location over all cases of the node.
    const NodeRows& rows = *ROWS().get("N");
    EXPECT_EQ(rows.keys(), (std::vector<ParamLoc>{comp("P"), comp("R"), comp("S")}));
    EXPECT_EQ(*rows.get(comp("P")), 4);
    EXPECT_EQ(*rows.get(comp("S")), 6);
    EXPECT_TRUE(t.nodes.get("EMPTY")->empty());
    EXPECT_FALSE(pick({}, "EMPTY"));
    EXPECT_FALSE(pick({}, "NONE"));
}

TEST_F(ScreenCases, AFailedLoadKeepsNothingAndTheNextCallReadsAgain) {
    with_files({{"screens.json", std::nullopt}});
    EXPECT_THROW(case_for("N", Values{}.reader()), std::filesystem::filesystem_error);
    EXPECT_TRUE(ROWS().empty());
    struct Bad {
        const char* what;
        std::string text;
        bool key_error;
    };
    const Bad bad[] = {
        {"not JSON", "{ nope", false},
        {"not an object", "[]", false},
        {"a node that is no list", R"({"N": {}})", false},
        {"a case without items", R"({"N": [{"state": {}}]})", true},
        {"a case without state", R"({"N": [{"items": []}]})", true},
        {"a state key that is no number", R"({"N": [{"state": {"x1": 1}, "items": []}]})", false},
        {"an item of two positions", R"({"N": [{"state": {}, "items": [[1, "A"]]}]})", false},
    };
    for (const Bad& b : bad) {
        put("screens.json", b.text);
        if (b.key_error)
            EXPECT_THROW(screens(), KeyError) << b.what;
        else
            EXPECT_THROW(screens(), ValueError) << b.what;
    }
    put("screens.json", Json{{"N", {kase({}, {item("P", {0, 1, 3})})}}}.dump());
    EXPECT_EQ(names(*pick({})), std::vector<std::string>{"P"});
    EXPECT_EQ(*ROWS().get("N")->get(comp("P")), 3);
}

}  // namespace
}  // namespace zelvane::ui::screen_layout
