// The screen's value texts, line breaks, orders and double-click kinds of a
// parameter, and the number-pad dial set-up of a knob.

#include <gtest/gtest.h>

#include <filesystem>

#include "support/screen_data.h"
#include "ui/logic/screen_layout.h"

namespace zelvane::ui::screen_layout {
namespace {

using testsupport::addr_text;
using testsupport::ScreenData;

class ScreenTexts : public ScreenData {
protected:
    // The optional files keyed as the tests need them.
    void tables(const Json& breaks, const Json& orders, const Json& kinds) {
        with_files({{"two_line.json", breaks.dump()},
                    {"param_order.json", orders.dump()},
                    {"dial_kinds.json", kinds.dump()}});
    }
};

TEST_F(ScreenTexts, TextsAndBreaksTakeTheInstanceGivenAssignsTheFirst) {
    Json breaks = Json::object();
    breaks[addr_text("PatchAssign", 1, "SOURCE")] = Json{{"CONTROL 1", 7}};
    breaks[addr_text("PatchDist", 2, "SOLO LEVEL")] = Json{{"SOLO 0", 4}};
    tables(breaks, Json::object(), Json::object());
    const ValueTextMap& assign7 = texts_for("PatchAssign", 7, "SOURCE");
    EXPECT_EQ(&assign7, &texts_for("PatchAssign", 1, "SOURCE"));
    EXPECT_EQ(*assign7.get(2), "PEDAL 1");
    ASSERT_NE(breaks_for("PatchAssign", 7, "SOURCE"), nullptr);
    EXPECT_EQ(*breaks_for("PatchAssign", 7, "SOURCE")->get("CONTROL 1"), 7);
    // Another block: its own instance only.
    EXPECT_EQ(*texts_for("PatchDist", 2, "SOLO LEVEL").get(0), "SOLO 0");
    EXPECT_TRUE(texts_for("PatchDist", 1, "SOLO LEVEL").empty());
    EXPECT_NE(breaks_for("PatchDist", 2, "SOLO LEVEL"), nullptr);
    EXPECT_EQ(breaks_for("PatchDist", 1, "SOLO LEVEL"), nullptr);
    // An empty entry is the table's own.
    const ValueTextMap& level = texts_for("PatchComp", 1, "LEVEL");
    EXPECT_TRUE(level.empty());
    EXPECT_EQ(&level, &_texts().at(std::stoll(addr_text("PatchComp", 1, "LEVEL"))));
}

TEST_F(ScreenTexts, OrdersAndKindsFallBackToTheFirstInstance) {
    Json orders = Json::object(), kinds = Json::object();
    orders[addr_text("PatchAssign", 1, "SOURCE")] = Json::array({2, 0, 1});
    orders[addr_text("PatchAssign", 7, "SOURCE")] = Json::array({1, 2});
    orders[addr_text("PatchAssign", 8, "SOURCE")] = Json::array();
    orders[addr_text("PatchDist", 2, "DRIVE")] = Json::array();
    kinds[addr_text("PatchAssign", 1, "SOURCE")] = "list";
    kinds[addr_text("PatchAssign", 7, "SOURCE")] = "none";
    kinds[addr_text("PatchAssign", 8, "SOURCE")] = "";
    kinds[addr_text("PatchAssign", 9, "SOURCE")] = nullptr;
    tables(Json::object(), orders, kinds);
    EXPECT_EQ(*order_for("PatchAssign", 7, "SOURCE"), (DisplayOrder{1, 2}));
    EXPECT_EQ(*order_for("PatchAssign", 8, "SOURCE"), (DisplayOrder{2, 0, 1}));  // empty: absent
    EXPECT_EQ(*order_for("PatchAssign", 3, "SOURCE"), (DisplayOrder{2, 0, 1}));
    EXPECT_EQ(order_for("PatchDist", 2, "DRIVE"), nullptr);  // empty here, none at 1
    EXPECT_EQ(dblclick_kind("PatchAssign", 7, "SOURCE"), "none");
    EXPECT_EQ(dblclick_kind("PatchAssign", 8, "SOURCE"), "list");
    EXPECT_EQ(dblclick_kind("PatchAssign", 9, "SOURCE"), "list");
    EXPECT_EQ(dblclick_kind("PatchDist", 2, "DRIVE"), "numpad");
    // A failed lookup at the instance given ends the search.
    EXPECT_EQ(order_for("PatchAssign", 17, "SOURCE"), nullptr);
    EXPECT_EQ(dblclick_kind("PatchAssign", 17, "SOURCE"), "numpad");
}

TEST_F(ScreenTexts, UnknownParametersHaveTheEmptyAnswers) {
    for (const auto& [block, name] : std::vector<std::pair<std::string, std::string>>{
             {"PatchComp", "NOPE"}, {"PatchNope", "TYPE"}}) {
        EXPECT_TRUE(texts_for(block, 1, name).empty());
        EXPECT_EQ(breaks_for(block, 1, name), nullptr);
        EXPECT_EQ(order_for(block, 1, name), nullptr);
        EXPECT_EQ(dblclick_kind(block, 1, name), "numpad");
    }
    EXPECT_TRUE(texts_for("PatchDist", 3, "DRIVE").empty());  // no third instance
}

TEST_F(ScreenTexts, MissingAndBrokenFiles) {
    with_files({});  // none of the optional files
    EXPECT_EQ(breaks_for("PatchAssign", 1, "SOURCE"), nullptr);
    EXPECT_EQ(order_for("PatchAssign", 1, "SOURCE"), nullptr);
    EXPECT_EQ(dblclick_kind("PatchAssign", 1, "SOURCE"), "numpad");
    EXPECT_TRUE(_twoline().empty());

    for (const char* file : {"two_line.json", "param_order.json", "dial_kinds.json"}) {
        for (const char* text : {"{ nope", "[]", R"({"x1": "list"})"}) {
            with_files({{file, text}});
            EXPECT_THROW(
                {
                    (void)breaks_for("PatchAssign", 1, "SOURCE");
                    (void)order_for("PatchAssign", 1, "SOURCE");
                    (void)dblclick_kind("PatchAssign", 1, "SOURCE");
                },
                ValueError)
                << file << " " << text;
        }
        // Mended, the next call reads it.
        put(file, "{}");
        EXPECT_EQ(dblclick_kind("PatchAssign", 1, "SOURCE"), "numpad");
    }

    with_files({{"value_texts.json", std::nullopt}});
    EXPECT_THROW(texts_for("PatchAssign", 1, "SOURCE"), std::filesystem::filesystem_error);
    EXPECT_THROW(texts_for("PatchComp", 1, "NOPE"), std::filesystem::filesystem_error);
    put("value_texts.json", R"({"33554817": {"0": "A"}})");
    EXPECT_EQ(*texts_for("PatchAssign", 1, "SOURCE").get(0), "A");
}

class DialSetup : public ScreenData {
protected:
    void SetUp() override {
        ScreenData::SetUp();
        const std::string dial = addr_text("PatchComp", 1, "DIAL");
        const std::string drive = addr_text("PatchDist", 1, "DRIVE");
        Json kinds = Json::object();
        kinds[dial] = "list";
        kinds[addr_text("PatchComp", 1, "P")] = "none";
        with_files({{"dial_kinds.json", kinds.dump()}, {"numpad_dials.json", R"({"types": {},
                       "dials": {"a101": [0, 100, "list", "D", )" + dial + R"(],
                                 "a128": [0, 127, "none", null, )" + dial + R"(],
                                 "drive": [0, 120, "numpad", "G", )" + drive + R"(],
                                 "idonly": [5, 9, "numpad", "Q", null]},
                       "assign": {"5": ["idonly", "Z"],
                                  "6": {"md": {"0,0": ["a101", "Y"], "1,0": ["a128", "W"]}},
                                  "7": ["nope", "V"]}})"}});
    }
    static KnobDial knob(int count) { return KnobDial{count, std::nullopt, std::nullopt}; }
};

TEST_F(DialSetup, ADialIsFoundByIdThenByAddressAndCount) {
    struct Case {
        const char* what;
        int count;
        std::string block;
        int inst;
        std::string name;
        std::optional<std::string> id;
        std::string kind;
        std::optional<NumpadDial> dial;
    };
    const Case cases[] = {
        {"by count 128", 128, "PatchComp", 1, "DIAL", {}, "none", NumpadDial{0, 127, {}}},
        {"by count 101", 101, "PatchComp", 1, "DIAL", {}, "list", NumpadDial{0, 100, "D"}},
        {"no count fits: the file's kind", 50, "PatchComp", 1, "DIAL", {}, "list", {}},
        {"a known id wins", 128, "PatchComp", 1, "DIAL", "idonly", "numpad", NumpadDial{5, 9, "Q"}},
        {"an unknown id: by address", 128, "PatchComp", 1, "DIAL", "nope", "none",
         NumpadDial{0, 127, {}}},
        {"instance 2 falls back to 1",
         121,
         "PatchDist",
         2,
         "DRIVE",
         {},
         "numpad",
         NumpadDial{0, 120, "G"}},
        {"no address: no dial even with an id", 5, "PatchDist", 3, "DRIVE", "idonly", "numpad", {}},
        {"an unknown parameter", 5, "PatchComp", 1, "NOPE", {}, "numpad", {}},
        {"no dial: the kind of the file", 101, "PatchComp", 1, "P", {}, "none", {}},
    };
    for (const Case& c : cases) {
        KnobDial k = knob(c.count);
        KnobDial& same = setup_dial(k, c.block, c.inst, c.name, c.id);
        EXPECT_EQ(&same, &k);
        EXPECT_EQ(k.dbl_kind, c.kind) << c.what;
        EXPECT_EQ(k.dial, c.dial) << c.what;
    }
    // A later set-up without a dial keeps the earlier dial and takes its kind.
    KnobDial k = knob(128);
    setup_dial(k, "PatchComp", 1, "DIAL");
    k.count = 7;
    setup_dial(k, "PatchComp", 1, "P");
    EXPECT_EQ(k.dbl_kind, "none");
    EXPECT_EQ(k.dial, (NumpadDial{0, 127, {}}));
}

TEST_F(DialSetup, AssignTargetsTakeTheLetterOfTheirEntry) {
    KnobDial k = knob(3);
    setup_assign_target(k, 5);
    EXPECT_EQ(k.dbl_kind, "numpad");
    EXPECT_EQ(k.dial, (NumpadDial{5, 9, "Z"}));
    setup_assign_target(k, 6, {1, 0});
    EXPECT_EQ(k.dbl_kind, "none");
    EXPECT_EQ(k.dial, (NumpadDial{0, 127, "W"}));
    setup_assign_target(k, 6, {4, 4});
    EXPECT_EQ(k.dial, (NumpadDial{0, 100, "Y"}));
    for (std::int64_t none : {7, 99}) {
        KnobDial before = k;
        setup_assign_target(k, none);
        EXPECT_EQ(k.dbl_kind, "numpad");
        EXPECT_EQ(k.dial, before.dial);
    }
}

TEST_F(DialSetup, ABrokenDialTableReachesTheCaller) {
    put("numpad_dials.json", "{ nope");
    numpad::testing::reset();
    KnobDial k = knob(128);
    EXPECT_THROW(setup_dial(k, "PatchComp", 1, "DIAL"), ValueError);
    EXPECT_THROW(setup_assign_target(k, 5), ValueError);
}

}  // namespace
}  // namespace zelvane::ui::screen_layout
