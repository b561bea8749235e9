// The number-pad dial table: its loading and its three lookups.

#include <gtest/gtest.h>

#include <filesystem>

#include "support/screen_data.h"
#include "ui/logic/numpad.h"

namespace zelvane::ui::numpad {
namespace {

using testsupport::addr;
using testsupport::ScreenData;

class Numpad : public ScreenData {
protected:
    // Two dials of different counts and one of the second's count again at
    // the DIAL knob, a dial without an address, and a few assign entries.
    std::string table() {
        const std::int64_t dial = addr("PatchComp", 1, "DIAL");
        Json dials = Json::object();
        dials["a101"] = Json::array({0, 100, "list", "D", dial});
        dials["a128"] = Json::array({0, 127, "none", nullptr, dial});
        dials["b128"] = Json::array({1, 128, "numpad", "X", dial});
        dials["idonly"] = Json::array({5, 9, "numpad", "Q", nullptr});
        Json doc = Json::object();
        doc["types"] = Json::parse(R"({"D": {"kind": "decimal"}})");
        doc["dials"] = dials;
        doc["assign"] = Json::parse(R"({
            "5": ["idonly", "Z", "ignored"],
            "6": {"md": {"0,0": ["a101", "Y"], "1,0": ["a128", "W"]}},
            "8": {"md": {"1,0": ["a101", "Y"]}},
            "9": {"md": {"0,0": ["a101"]}}
        })");
        return doc.dump();
    }
};

TEST_F(Numpad, DialsByIdAndByAddressAndCount) {
    with_files({{"numpad_dials.json", table()}});
    const std::int64_t dial = addr("PatchComp", 1, "DIAL");
    EXPECT_EQ(dial_for(dial, 128), "a128");  // b128 has the same count but stands later
    EXPECT_EQ(dial_for(dial, 101), "a101");
    EXPECT_EQ(dial_for(dial, 50), std::nullopt);
    EXPECT_EQ(dial_for(dial + 1, 128), std::nullopt);
    EXPECT_EQ(dial_for(0, 3, "a128"), "a128");  // a known id, whatever address and count
    EXPECT_EQ(dial_for(0, 3, "idonly"), "idonly");
    EXPECT_EQ(dial_for(dial, 128, "nope"), "a128");  // an unknown id: by address
    EXPECT_EQ(dial_for(dial, 128, ""), "a128");
    EXPECT_EQ(dial_info("a101"), (DialInfo{0, 100, "list", "D"}));
    EXPECT_EQ(dial_info("a128"), (DialInfo{0, 127, "none", std::nullopt}));
    EXPECT_EQ(dial_info("nope"), std::nullopt);
    EXPECT_EQ(dial_info(std::nullopt), std::nullopt);
    EXPECT_EQ(_data().by_addr.at(dial), (std::vector<std::string>{"a101", "a128", "b128"}));
}

TEST_F(Numpad, AssignTargets) {
    with_files({{"numpad_dials.json", table()}});
    EXPECT_EQ(assign_target_numpad(5), (AssignPad{"idonly", "Z"}));
    EXPECT_EQ(assign_target_numpad(6, {1, 0}), (AssignPad{"a128", "W"}));
    EXPECT_EQ(assign_target_numpad(6, {2, 3}), (AssignPad{"a101", "Y"}));
    EXPECT_EQ(assign_target_numpad(6), (AssignPad{"a101", "Y"}));
    EXPECT_EQ(assign_target_numpad(7), std::nullopt);
    EXPECT_THROW(assign_target_numpad(8, {1, 0}), KeyError);  // "0,0" must be there
    EXPECT_THROW(assign_target_numpad(9), ValueError);
}

TEST_F(Numpad, AMissingFileIsAnEmptyTableKeptLikeAnyOther) {
    const auto dir = with_files({{"numpad_dials.json", std::nullopt}});
    EXPECT_EQ(dial_for(addr("PatchComp", 1, "DIAL"), 128), std::nullopt);
    EXPECT_EQ(dial_info("a128"), std::nullopt);
    // Without an assign member the assign lookup has nothing to read.
    EXPECT_THROW(assign_target_numpad(5), KeyError);
    put("numpad_dials.json", table());
    EXPECT_EQ(dial_info("a128"), std::nullopt);
}

TEST_F(Numpad, ABadFileFailsEachLookupUntilItIsMended) {
    with_files({{"numpad_dials.json", "{ nope"}});
    EXPECT_THROW(dial_info("a101"), ValueError);
    struct Bad {
        const char* what;
        std::string text;
    };
    const Bad bad[] = {
        {"four elements", R"({"dials": {"x": [0, 1, "numpad", null]}})"},
        {"a text for a number", R"({"dials": {"x": ["0", 1, "numpad", null, null]}})"},
        {"a number for the kind", R"({"dials": {"x": [0, 1, 2, null, null]}})"},
        {"dials not an object", R"({"dials": []})"},
    };
    for (const Bad& b : bad) {
        put("numpad_dials.json", b.text);
        EXPECT_THROW(dial_info("x"), ValueError) << b.what;
    }
    put("numpad_dials.json", R"({"types": {}})");
    EXPECT_THROW(dial_for(0, 1), KeyError);
    put("numpad_dials.json", R"({"dials": {"x": [0, 1, "numpad", "", null]}})");
    EXPECT_EQ(dial_info("x"), (DialInfo{0, 1, "numpad", ""}));
    EXPECT_FALSE(_data().types);
    EXPECT_THROW(assign_target_numpad(1), KeyError);
}

}  // namespace
}  // namespace zelvane::ui::numpad
