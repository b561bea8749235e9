#include <gtest/gtest.h>

#include "params/validate.h"
#include "support/display_fixture.h"
#include "util/errors.h"

namespace zelvane::params::validate {
namespace {

using ModelIssues = testsupport::ValuesData;

Json core_patch() {
    return Json::parse(R"j({
        "blocks": {
            "PatchFx[4]": {"SW": "ON", "AUTO SW": "ON"},
            "PatchFx": {"AUTO SW": "ON", "SW": "maybe", "NOPE": 1},
            "Patch Fx": {"AUTO SW": "ON"},
            "PatchReverb": {"TYPE": "room", "EFFECT LEVEL": 50},
            "PatchReverb[2]": {"TYPE": 0.0},
            "PatchDelay": []
        },
        "assign": [
            5,
            {"SOURCE": " cur num ", "TARGET": "PatchFx[4]:SW"},
            {"SOURCE": "CTL1", "TARGET": "patchfx[4]"},
            {"SOURCE": "nothing", "TARGET": "PatchFxChorus[4]:RATE"},
            {"SOURCE": "exp3", "TARGET": "PatchFx[3]:SW"}
        ],
        "cadeia": ["FX1", " fx4 ", "FX4", 4],
        "explicacao": "Use CTL6, ctl 6 e FX4 com CTL6; nada de CTL66, FX44, CURRENT NUMBERS, NUM6 ou EXP3SW."
    })j");
}

std::vector<std::string> texts(const std::vector<Issue>& issues) {
    std::vector<std::string> out;
    for (const auto& i : issues) out.push_back(i.text());
    return out;
}

TEST_F(ModelIssues, WhatTheCoreLacksInOrder) {
    const std::vector<std::string> expected = {
        "PatchFx[4]: a ZI-1000VUVI não tem FX4: use FX1 a FX3.",
        "PatchFx.AUTO SW: este controle não existe na ZI-1000VUVI.",
        "PatchReverb.TYPE: o valor room não existe na ZI-1000VUVI.",
        "PatchReverb[2].TYPE: o valor 0.0 não existe na ZI-1000VUVI.",
        "assign[2].SOURCE: CUR NUM não existe na ZI-1000VUVI: use CTL1 a CTL5, EXP1 ou EXP2.",
        "assign[2].TARGET: a ZI-1000VUVI não tem FX4.",
        "assign[4].TARGET: a ZI-1000VUVI não tem FX4.",
        "assign[5].SOURCE: EXP3 não existe na ZI-1000VUVI: use CTL1 a CTL5, EXP1 ou EXP2.",
        "cadeia: a ZI-1000VUVI não tem FX4.",
        "cadeia: a ZI-1000VUVI não tem FX4.",
        "explicacao: cita CTL 6, CTL6, FX4, que a ZI-1000VUVI não tem (ela tem [▼] [▲], CTL1 e "
        "as entradas CTL2-CTL5/EXP1-EXP2).",
    };
    EXPECT_EQ(texts(model_issues(core_patch(), "ZI-1000VUVI")), expected);
    // The current model stands in when none is given.
    params::models::set_current("ZI-1000VUVI");
    EXPECT_EQ(texts(model_issues(core_patch())), expected);
}

TEST_F(ModelIssues, NothingForTheGt1000OrAnythingButAMap) {
    EXPECT_TRUE(model_issues(core_patch()).empty());
    EXPECT_TRUE(model_issues(core_patch(), "GT-1000").empty());
    EXPECT_TRUE(model_issues(Json::array({1}), "ZI-1000VUVI").empty());
    EXPECT_TRUE(
        model_issues(Json::parse(R"({"blocks": 0, "assign": {}, "cadeia": "FX4"})"), "ZI-1000VUVI")
            .empty());
}

TEST_F(ModelIssues, ExplanationMatches) {
    const auto says = [](const std::string& text) {
        const auto found = model_issues(Json{{"explicacao", text}}, "ZI-1000VUVI");
        return found.empty() ? std::string() : found[0].message;
    };
    EXPECT_EQ(says("bank ▲ ou BANK DOWN, pedalboard, knob 6, cur number, exp1 sw, num5"),
              "cita BANK DOWN, CUR NUMBER, EXP1 SW, KNOB 6, NUM5, PEDALBOARD, que a ZI-1000VUVI "
              "não tem (ela tem [▼] [▲], CTL1 e as entradas CTL2-CTL5/EXP1-EXP2).");
    // The arrow is no word character: the boundary needs one after it.
    EXPECT_EQ(says("BANK ▲"), "");
    EXPECT_NE(says("BANK ▲x"), "");
    EXPECT_EQ(says("CTL66 FX44 NUM6 EXP3SW CURRENT NUMBERS"), "");
}

TEST_F(ModelIssues, DatabaseWithoutAssignSourceFails) {
    use_data(testsupport::fixture("data_basic"));
    EXPECT_THROW(model_issues(Json::object(), "ZI-1000VUVI"), KeyError);
}

}  // namespace
}  // namespace zelvane::params::validate
