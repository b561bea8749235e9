#include <gtest/gtest.h>

#include <string>

#include "params/patch.h"
#include "util/errors.h"
#include "util/json.h"

namespace zelvane::params {
namespace {

using patch::from_json;
using patch::to_json;

TEST(PatchJson, EveryPartGoesOutInItsPlaceAndComesBack) {
    Patch p;
    p.name = "Solo";
    p.blocks.insert_or_assign("PatchComp", BlockValues{{"SW", "ON"}, {"LEVEL", 50}});
    p.blocks.insert_or_assign("PatchFx[2]", BlockValues{{"TYPE", "TOUCH WAH"}, {"RATE", 2.5}});
    p.blocks.insert_or_assign("PatchEq", BlockValues{});
    p.stompbox = StompboxUse{{"CHO", 2}, {"FX2", 4}};
    p.pending = {{"PatchFxTWah", 3}, {"PatchFxAWah", 1}};
    p.tsl = ParamSet{{"User_patch%common", {"43", "6c"}}, {"User_patch%led", {}}};
    p.memo = Json{{"nota", {1, 2.5, nullptr}}};

    const Json j = to_json(p);
    EXPECT_EQ(util::json::dump(j, util::json::Style::compact()),
              R"({"name":"Solo","blocks":{"PatchComp":{"SW":"ON","LEVEL":50},)"
              R"("PatchFx[2]":{"TYPE":"TOUCH WAH","RATE":2.5},"PatchEq":{}},)"
              R"("stompbox":{"CHO":2,"FX2":4},"pending":[["PatchFxTWah",3],["PatchFxAWah",1]],)"
              R"("tsl":{"User_patch%common":["43","6c"],"User_patch%led":[]},)"
              R"("memo":{"nota":[1,2.5,null]}})");
    EXPECT_EQ(from_json(j), p);

    // The parts a record lacks are not written, and stay absent.
    const Patch plain{};
    EXPECT_EQ(to_json(plain), (Json{{"name", ""}, {"blocks", Json::object()}}));
    EXPECT_EQ(from_json(to_json(plain)), plain);
    Patch empty_parts = plain;
    empty_parts.stompbox.emplace();
    empty_parts.pending.emplace();
    empty_parts.memo = "";
    EXPECT_EQ(from_json(to_json(empty_parts)), empty_parts);
}

TEST(PatchJson, ShapesTheOperationsAlwaysTolerated) {
    struct Case {
        const char* what;
        const char* json;
        Patch want;
    };
    Patch comp;
    comp.blocks.insert_or_assign("PatchComp", BlockValues{{"SW", "ON"}});
    Patch named = comp;
    named.name = "X";
    const Case cases[] = {
        {"not an object", R"([1, 2])", Patch{}},
        {"no blocks", R"({"name": 5})", Patch{}},
        {"null blocks", R"({"blocks": null})", Patch{}},
        {"a name that is no text", R"({"name": ["X"], "blocks": {"PatchComp": {"SW": "ON"}}})",
         comp},
        {"a system block that is no map",
         R"({"name": "X", "blocks": {"SysMidi": 7, "PatchComp": {"SW": "ON"}}})", named},
        {"members of no use", R"({"blocks": {"PatchComp": {"SW": "ON"}}, "cadeia": ["CMP"]})",
         comp},
    };
    for (const Case& c : cases) EXPECT_EQ(from_json(Json::parse(c.json)), c.want) << c.what;

    // Of the carried parts, only what has the right shape is kept.
    const Patch parts = from_json(Json::parse(
        R"({"stompbox": {"CHO": 2, "FX1": "3", "FX2": 1e3, "FX3": 99999999999},
            "pending": [["PatchFxTWah", 2], ["PatchFxAWah"], [3, 1], "x", ["PatchFxPhaser", 1.5]],
            "tsl": {"User_patch%led": ["01", 2, "03"], "User_patch%comp": "00"},
            "memo": null})"));
    EXPECT_EQ(parts.stompbox, (StompboxUse{{"CHO", 2}}));
    EXPECT_EQ(parts.pending, (std::vector<std::pair<std::string, int>>{{"PatchFxTWah", 2}}));
    EXPECT_EQ(parts.tsl, (ParamSet{{"User_patch%led", {"01", "03"}}}));
    EXPECT_EQ(parts.memo, Json(nullptr));
    EXPECT_FALSE(from_json(Json::parse(R"({"stompbox": [], "pending": {}, "tsl": []})")).stompbox);
}

TEST(PatchJson, BlocksThatAreNoMapAreRefused) {
    const struct {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({"blocks": [1]})", "blocks do patch nao sao um mapa"},
        {R"({"blocks": "PatchComp"})", "blocks do patch nao sao um mapa"},
        {R"({"blocks": {"PatchComp": {"SW": "ON"}, "PatchFx[2]": 1}})",
         "bloco PatchFx[2] do patch nao e um mapa"},
        {R"({"blocks": {"PatchEq": null}})", "bloco PatchEq do patch nao e um mapa"},
    };
    for (const auto& c : cases) {
        try {
            from_json(Json::parse(c.json));
            ADD_FAILURE() << c.json;
        } catch (const ValueError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

}  // namespace
}  // namespace zelvane::params
