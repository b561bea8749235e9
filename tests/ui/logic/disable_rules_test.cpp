// The greying rules: how references resolve, which rules and targets load,
// and how the rules combine over a panel's items.

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "support/screen_data.h"
#include "ui/logic/disable_rules.h"
#include "ui/logic/model.h"

namespace zelvane::ui::disable_rules {
namespace {

using testsupport::ScreenData;
using testsupport::Values;

// The patch is read through the value reader only.
class NoSource : public ValueSource {
public:
    std::optional<Json> get(const std::string&, int, const std::string&) const override {
        ADD_FAILURE() << "the source is not to be read";
        return std::nullopt;
    }
};

const char* BLOCKS = R"("blocks": {"comp": "10 00 02 00", "d1": "10 00 0b 00", "d2": "10 00 0B 40",
                                   "a|b": "10 00 02 00", "high": "90 80 82 80"})";

std::string doc(const std::string& rules) {
    return std::string("{") + BLOCKS + R"(, "rules": [)" + rules + "]}";
}

PanelItem item(const std::string& block, int inst, const std::string& name) {
    return {name, block, inst, name};
}

class DisableRules : public ScreenData {
protected:
    std::set<std::string> disabled(const std::vector<PanelItem>& items, const Values& v) {
        return disabled_items(source_, items, v.reader());
    }
    NoSource source_;
};

TEST_F(DisableRules, ReferencesSplitAtTheLastBarAndReadBytesInBase128) {
    const Json d = Json::parse(doc(""));
    const Address comp = testsupport::addr("PatchComp", 1, "SW");
    EXPECT_EQ(_addr(d, "comp|3"), comp + 3);
    EXPECT_EQ(_addr(d, "a|b|3"), comp + 3);  // the block key holds a "|" itself
    EXPECT_EQ(_addr(d, "d1|0"), _addr(d, "d2|0") - 64);
    EXPECT_EQ(_addr(d, "d1|0"), testsupport::addr("PatchDist", 1, "SW"));  // lower-case hex
    EXPECT_EQ(_addr(d, "high|0"), comp);  // bytes above 7F count by their low 7 bits
    EXPECT_THROW(_addr(d, "comp3"), ValueError);
    EXPECT_THROW(_addr(d, "nope|3"), KeyError);
    EXPECT_THROW(_addr(d, "comp|x"), ValueError);
    EXPECT_THROW(_addr(Json::parse(R"({"blocks": {"bad": "10 0G"}})"), "bad|0"), ValueError);
}

TEST_F(DisableRules, RulesAndTargetsWithoutAParameterAreLeftOut) {
    with_files({{"disable_rules.json",
                 doc(R"({"trigger": "comp|11", "values": {}, "default": {"comp|3": true}},
                        {"trigger": "comp|9", "values": {}, "default": {"comp|3": true}},
                        {"trigger": "comp|1", "values": {"0": {"comp|3": true, "comp|40": true}},
                         "default": {"comp|40": true, "comp|4": 1}})")}});
    // Offset 11 holds an "N/A" placeholder, 9 the second byte of WIDE.
    const std::vector<DisableRule>& r = rules();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].trigger, (ParamLoc{"PatchComp", 1, "TYPE"}));
    ASSERT_EQ(r[0].by_value.size(), 1u);
    const TargetFlags& zero = *r[0].by_value.get(0);
    EXPECT_EQ(zero.keys(), std::vector<ParamLoc>{(ParamLoc{"PatchComp", 1, "P"})});
    EXPECT_EQ(r[0].dflt.keys(), std::vector<ParamLoc>{(ParamLoc{"PatchComp", 1, "Q"})});
    EXPECT_EQ(*r[0].dflt.get(ParamLoc{"PatchComp", 1, "Q"}), Json(1));  // the flag as written
    EXPECT_EQ(&rules(), &r);
}

struct EvalCase {
    const char* what;
    Values values;
    std::set<std::string> expected;
};

TEST_F(DisableRules, LaterRulesOverrideAndUnreadableTriggersSkipTheirRule) {
    // Rule 1 on TYPE: A greys P, B has an empty map, anything else greys Q.
    // Rule 2 on MODE: Y makes P enabled again.
    const std::string type_rule =
        R"({"trigger": "comp|1", "values": {"0": {"comp|3": true}, "1": {}},
            "default": {"comp|4": true}})";
    const std::string mode_rule =
        R"({"trigger": "comp|2", "values": {"1": {"comp|3": false}}, "default": {}})";
    with_files({{"disable_rules.json", doc(type_rule + "," + mode_rule)}});
    const ParamLoc type{"PatchComp", 1, "TYPE"}, mode{"PatchComp", 1, "MODE"};
    const std::vector<PanelItem> items = {item("PatchComp", 1, "P"), item("PatchComp", 1, "Q")};
    const EvalCase cases[] = {
        {"type A greys P", {{type, "A"}, {mode, "X"}}, {"P"}},
        {"a later rule wins", {{type, "A"}, {mode, "Y"}}, {}},
        {"an empty map changes nothing, the default is not used", {{type, "B"}, {mode, "X"}}, {}},
        {"a value not listed takes the default", {{type, "C"}, {mode, "X"}}, {"Q"}},
        {"no value: the rule is skipped, default too", {{mode, "X"}}, {}},
        {"a value that does not convert: skipped", {{type, "Z"}, {mode, "X"}}, {}},
        {"a value of the wrong kind: skipped", {{type, Json::array()}, {mode, "X"}}, {}},
        {"the second rule still applies", {{type, "Z"}, {mode, "Y"}}, {}},
    };
    for (const EvalCase& c : cases) EXPECT_EQ(disabled(items, c.values), c.expected) << c.what;

    // In the other order the type rule has the last word.
    with_files({{"disable_rules.json", doc(mode_rule + "," + type_rule)}});
    EXPECT_EQ(disabled(items, {{type, "A"}, {mode, "Y"}}), std::set<std::string>{"P"});
}

TEST_F(DisableRules, RulesSpeakOfOneInstanceAndTheResultHoldsNames) {
    with_files({{"disable_rules.json",
                 doc(R"({"trigger": "d1|1", "values": {"0": {"d1|2": true}}, "default": {}},
                        {"trigger": "d2|1", "values": {"0": {"d2|2": true}}, "default": {}})")}});
    const ParamLoc solo1{"PatchDist", 1, "SOLO SW"}, solo2{"PatchDist", 2, "SOLO SW"};
    const std::vector<PanelItem> both = {item("PatchDist", 1, "SOLO LEVEL"),
                                         item("PatchDist", 2, "SOLO LEVEL")};
    EXPECT_EQ(disabled({both[1]}, {{solo1, "OFF"}, {solo2, "ON"}}), std::set<std::string>{});
    EXPECT_EQ(disabled(both, {{solo1, "OFF"}, {solo2, "ON"}}), std::set<std::string>{"SOLO LEVEL"});
    EXPECT_EQ(disabled(both, {{solo1, "OFF"}, {solo2, "OFF"}}),
              std::set<std::string>{"SOLO LEVEL"});
    EXPECT_EQ(disabled({}, {{solo1, "OFF"}}), std::set<std::string>{});
}

TEST_F(DisableRules, FlagsCountByTheirTruth) {
    with_files({{"disable_rules.json", doc(R"({"trigger": "comp|1", "values": {}, "default":
                         {"comp|3": 1, "comp|4": "x", "comp|5": [], "comp|6": null, "comp|10": 0}})")}});
    std::vector<PanelItem> items;
    for (const char* n : {"P", "Q", "R", "S", "LEVEL"}) items.push_back(item("PatchComp", 1, n));
    EXPECT_EQ(disabled(items, {{{"PatchComp", 1, "TYPE"}, "C"}}),
              (std::set<std::string>{"P", "Q"}));
}

TEST_F(DisableRules, NoRulesGreyNothing) {
    with_files({{"disable_rules.json", doc("")}});
    EXPECT_TRUE(disabled({item("PatchComp", 1, "P")}, {}).empty());
}

TEST_F(DisableRules, AFailedLoadKeepsNothingAndTheNextCallReadsAgain) {
    with_files({{"disable_rules.json", std::nullopt}});
    EXPECT_THROW(rules(), std::filesystem::filesystem_error);
    const std::vector<PanelItem> items = {item("PatchComp", 1, "Q")};
    EXPECT_THROW(disabled(items, {}), std::filesystem::filesystem_error);
    put("disable_rules.json", "{ not json");
    EXPECT_THROW(rules(), ValueError);
    struct Bad {
        const char* what;
        std::string text;
    };
    const Bad bad[] = {
        {"no rules", std::string("{") + BLOCKS + "}"},
        {"no default", doc(R"({"trigger": "comp|1", "values": {}})")},
        {"no values", doc(R"({"trigger": "comp|1", "default": {}})")},
        {"no trigger", doc(R"({"values": {}, "default": {}})")},
        {"no blocks", R"({"rules": [{"trigger": "comp|1", "values": {}, "default": {}}]})"},
    };
    for (const Bad& b : bad) {
        put("disable_rules.json", b.text);
        EXPECT_THROW(rules(), KeyError) << b.what;
    }
    for (const char* text :
         {R"({"trigger": "comp1", "values": {}, "default": {}})",
          R"({"trigger": "comp|1", "values": {"x": {}}, "default": {}})",
          R"({"trigger": "comp|1", "values": {}, "default": {"comp|y": true}})"}) {
        put("disable_rules.json", doc(text));
        EXPECT_THROW(rules(), ValueError) << text;
    }
    put("disable_rules.json",
        doc(R"({"trigger": "comp|1", "values": {}, "default": {"comp|4": true}})"));
    EXPECT_EQ(disabled(items, {{{"PatchComp", 1, "TYPE"}, "A"}}), std::set<std::string>{"Q"});
}

TEST_F(DisableRules, TheSessionsIndexIsTheOneIndex) {
    const auto& index = _by_address();
    EXPECT_EQ(&index, &device::gt1000::_by_address());
    // Keys are first bytes only; placeholders are not values.
    const Address wide = testsupport::addr("PatchComp", 1, "WIDE");
    EXPECT_EQ(index.at(wide), (ParamLoc{"PatchComp", 1, "WIDE"}));
    EXPECT_FALSE(index.count(wide + 1));
    EXPECT_FALSE(index.count(wide + 3));
    EXPECT_EQ(index.at(testsupport::addr("PatchAssign", 16, "LEVEL")),
              (ParamLoc{"PatchAssign", 16, "LEVEL"}));
}

TEST_F(DisableRules, TheFirstBuildIsSafeFromTwoThreads) {
    const std::map<Address, ParamLoc>* seen[2] = {nullptr, nullptr};
    std::thread a([&] { seen[0] = &_by_address(); });
    std::thread b([&] { seen[1] = &_by_address(); });
    a.join();
    b.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_FALSE(seen[0]->empty());
}

}  // namespace
}  // namespace zelvane::ui::disable_rules
