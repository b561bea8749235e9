#include <gtest/gtest.h>

#include "params/spec.h"
#include "ui/logic/initpatch.h"
#include "ui/logic/model.h"
#include "util/errors.h"

namespace zelvane::ui::model {
namespace {

using Kind = params::ControlDesc::Kind;

params::ControlDesc control(Kind kind, double min = 0, double max = 0, double step = 0,
                            std::vector<std::string> options = {}) {
    params::ControlDesc d;
    d.kind = kind;
    d.min = min;
    d.max = max;
    d.step = step;
    d.options = std::move(options);
    return d;
}

params::spec::ParamEntry entry(const char* json) {
    return params::spec::ParamEntry::from_json(Json::parse(json), "test");
}

struct DefaultCase {
    const char* what;
    params::ControlDesc ctl;
    Json expected;
};

TEST(ShownDefaults, DefaultValueByControlKind) {
    const params::spec::ParamEntry any = entry(R"({"value_range": [0, 100]})");
    const DefaultCase cases[] = {
        {"switch", control(Kind::switch_), "OFF"},
        {"int 0..100", control(Kind::int_, 0, 100), 50},
        {"int -3..0", control(Kind::int_, -3, 0), -2},
        {"choice", control(Kind::choice, 0, 0, 0, {"SLOW", "FAST"}), "SLOW"},
        {"steps of four", control(Kind::steps, 0, 0, 0, {"1", "2", "4", "8"}), "4"},
        {"steps of three", control(Kind::steps, 0, 0, 0, {"a", "b", "c"}), "b"},
        {"mixed 0..2000", control(Kind::mixed, 0, 2000, 1), 1000},
        {"mixed 0..5", control(Kind::mixed, 0, 5, 1), 2},
        {"mixed 0..7", control(Kind::mixed, 0, 7, 1), 4},
        {"range in tenths", control(Kind::range, -1.0, 1.0, 0.1), 0.0},
        {"range in halves", control(Kind::range, 0.5, 3.0, 0.5), 1.5},
    };
    for (const DefaultCase& c : cases) {
        const Json got = default_value(any, c.ctl);
        EXPECT_EQ(got, c.expected) << c.what;
        EXPECT_EQ(got.type(), c.expected.type()) << c.what;
    }
    // Without a control, or with an empty one, the parameter's own.
    const params::spec::ParamEntry sw =
        entry(R"({"value_range": [0, 1], "values": {"OFF": 0, "ON": 1}})");
    EXPECT_EQ(default_value(sw), Json("OFF"));
    EXPECT_EQ(default_value(sw, params::ControlDesc{}), Json("OFF"));
    EXPECT_EQ(default_value(any), Json(50));
    EXPECT_THROW(default_value(entry(R"({"values": {"A": 0}})")), KeyError);
}

TEST(ShownDefaults, SourcesInOrder) {
    // The knob table wins, unconverted.
    EXPECT_EQ(shown_default("SysCommon", "KNOB1 SETTING"), Json(992));
    EXPECT_EQ(shown_default("SysCommon", "KNOB6 SETTING"), Json(986));
    // Then the INIT patch.
    EXPECT_EQ(shown_default("PatchMstDelay", "TIME"),
              initpatch::init_value("PatchMstDelay", "TIME"));
    EXPECT_EQ(shown_default("PatchEfct", "MAIN L:SP TYPE"), Json("ORIGINAL"));
    EXPECT_EQ(shown_default("PatchEfct", "SEND/RETURN 1/2:STEREO LINK"), Json("OFF"));
    // Then the neutral value of the database entry.
    ASSERT_FALSE(initpatch::init_value("PatchEfct", "CHAIN ELEMENT1"));
    EXPECT_EQ(shown_default("PatchEfct", "CHAIN ELEMENT1"), Json(24));
    ASSERT_FALSE(initpatch::init_value("SysInOut", "SEND1 SETTING"));
    EXPECT_EQ(shown_default("SysInOut", "SEND1 SETTING"), Json("SEND"));
}

TEST(ShownDefaults, UnknownBlockOrParameter) {
    try {
        shown_default("PatchNope", "LEVEL");
        FAIL() << "no KeyError";
    } catch (const KeyError& e) {
        EXPECT_STREQ(e.what(), "PatchNope");
    }
    try {
        shown_default("PatchEfct", "NOPE");
        FAIL() << "no KeyError";
    } catch (const KeyError& e) {
        EXPECT_STREQ(e.what(), "NOPE");
    }
    // Block keys carry no instance here.
    EXPECT_THROW(shown_default("PatchEfct[1]", "CHAIN ELEMENT1"), KeyError);
}

}  // namespace
}  // namespace zelvane::ui::model
