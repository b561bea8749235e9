#include <gtest/gtest.h>

#include "params/spec.h"
#include "util/errors.h"

namespace zelvane::params::spec {
namespace {

Json worked_input(bool plain_first) {
    Json in = Json::object();
    const Json plain = {{"SW", "ON"}, {"TYPE", "CHORUS"}};
    const Json first = {{"SW", "OFF"}, {"LEVEL", 50}};
    if (plain_first)
        in["PatchFx"] = plain;
    else
        in["PatchFx[1]"] = first;
    in["PatchEfct"] = {{"FX EXPANSION(*)", "ON"}, {"ROUTING(**)", 2}, {"ROUTING", 5}};
    if (plain_first)
        in["PatchFx[1]"] = first;
    else
        in["PatchFx"] = plain;
    in["PatchFx[2]"] = {{"SW", "ON"}};
    in["PatchDelay[ 1 ]"] = {{"SW", "ON"}};
    in["PatchDelay [1]"] = {{"SW", "OFF"}};
    in["PatchCommon"] = {{"N/A(fixed value)15", 3}};
    in["PatchEq[1]"] = 7;
    return in;
}

TEST(CanonicalBlocks, WorkedExample) {
    const Json in = worked_input(true);
    const Json copy = in;
    const Json out = canonical_blocks(in);
    const Json expected = Json::parse(R"j({
        "PatchFx": {"SW": "OFF", "TYPE": "CHORUS", "LEVEL": 50},
        "PatchEfct": {"FX EXPANSION": "ON", "ROUTING": 5},
        "PatchFx[2]": {"SW": "ON"},
        "PatchDelay": {"SW": "ON"},
        "PatchDelay [1]": {"SW": "OFF"},
        "PatchCommon": {"INPUT SETTING L": 3},
        "PatchEq[1]": 7
    })j");
    EXPECT_EQ(util::json::dump(out), util::json::dump(expected));
    EXPECT_EQ(in, copy);  // the input is left as it was
    // Applying it again changes nothing.
    EXPECT_EQ(util::json::dump(canonical_blocks(out)), util::json::dump(out));
}

TEST(CanonicalBlocks, OppositeOrderPlainNameWins) {
    const Json out = canonical_blocks(worked_input(false));
    EXPECT_EQ(util::json::dump(out["PatchFx"]),
              util::json::dump(Json::parse(R"j({"SW": "ON", "LEVEL": 50, "TYPE": "CHORUS"})j")));
    EXPECT_EQ(out.begin().key(), "PatchFx");
}

TEST(CanonicalBlocks, EdgeCases) {
    EXPECT_EQ(canonical_blocks(Json()), Json::object());
    EXPECT_EQ(canonical_blocks(Json::object()), Json::object());
    // Aliases apply only in their own block, whatever the instance.
    const Json out = canonical_blocks(Json::parse(
        R"j({"PatchEfct[2]": {"MAIN CH SELECT(*)": "L", "SUB CH SELECT(*)": "R"},
            "PatchFx": {"ROUTING(**)": 1}})j"));
    EXPECT_EQ(util::json::dump(out),
              util::json::dump(Json::parse(
                  R"j({"PatchEfct[2]": {"MAIN CH SELECT": "L", "SUB CH SELECT": "R"},
            "PatchFx": {"ROUTING(**)": 1}})j")));
    // A non-map value replaced by a later non-map under the same key.
    EXPECT_EQ(canonical_blocks(Json::parse(R"j({"X": 1, "X ": 2})j")),
              Json::parse(R"j({"X": 1, "X ": 2})j"));
    // A parameter map that folds into a key holding something else fails.
    EXPECT_THROW(canonical_blocks(Json::parse(R"j({"PatchFx": 1, "PatchFx[1]": {"SW": 1}})j")),
                 ValueError);
    // Changing the result leaves the input alone.
    Json in = Json::parse(R"j({"PatchFx": {"SW": 1}})j");
    Json res = canonical_blocks(in);
    res["PatchFx"]["SW"] = 2;
    EXPECT_EQ(in["PatchFx"]["SW"], 1);
}

}  // namespace
}  // namespace zelvane::params::spec
