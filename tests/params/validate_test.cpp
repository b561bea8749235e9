#include <gtest/gtest.h>

#include "params/validate.h"
#include "support/display_fixture.h"
#include "support/error_checks.h"
#include "support/param_entry.h"
#include "util/errors.h"

namespace zelvane::params::validate {
namespace {

using testsupport::param_entry;
using testsupport::ValuesData;

// The raw value as text, or the refusal message.
std::string convert(const params::spec::ParamEntry& e, const Json& value) {
    return testsupport::raw_or_refusal([&] { return to_raw(e, value); });
}

TEST(Suggest, MatchingAndTies) {
    EXPECT_EQ(_suggest("abc", {"abx", "aby", "abz", "abw"}), " Quis dizer: ABZ, ABY, ABX?");
    EXPECT_EQ(_suggest("abcd5", {"ABCD", "ABCD2", "ABCD3", "ABCD4"}),
              " Quis dizer: ABCD, ABCD4, ABCD3?");
    EXPECT_EQ(_suggest("of", {"OFF", "ON"}), " Quis dizer: OFF?");
    EXPECT_EQ(_suggest("of", {}), "");
    EXPECT_EQ(_suggest("zzz", {"OFF", "ON"}), "");
    EXPECT_EQ(_suggest("gian", {"TYPE", "GAIN", "FREQ"}), " Quis dizer: GAIN?");
    EXPECT_EQ(_suggest("", {""}), " Quis dizer: ?");
    EXPECT_EQ(_suggest("on", {"ON", "on"}), " Quis dizer: ON, ON?");
    // Full Unicode upper case, lengths in characters.
    EXPECT_EQ(_suggest("ção", {"ÇÃO", "CAO"}), " Quis dizer: ÇÃO?");
    EXPECT_EQ(_suggest("straße", {"STRASSE", "STRASE"}), " Quis dizer: STRASSE, STRASE?");
}

TEST(Suggest, LongWordsIgnoreFrequentCharactersAsRunStarts) {
    const std::string word = "xyz" + std::string(200, 'a') + "q" + "bbb";
    const std::string close = "XYZ" + std::string(198, 'A') + "QBBB";
    // All-'a' would match 95% if frequent characters could start a run.
    EXPECT_EQ(_suggest(word, {"xyz" + std::string(5, 'a') + "q", std::string(190, 'a'), close}),
              " Quis dizer: " + close + "?");
}

TEST(BlockKeys, Split) {
    auto k = split_block_key("PatchFx[02]");
    ASSERT_TRUE(k);
    EXPECT_EQ(k->base, "PatchFx");
    EXPECT_EQ(k->n, 2);
    EXPECT_EQ(k->n_text, "2");
    k = split_block_key("PatchFx[٣]");  // any script's digits
    ASSERT_TRUE(k);
    EXPECT_EQ(k->n, 3);
    k = split_block_key("PatchFx\n");  // "$" also before a final line feed
    ASSERT_TRUE(k);
    EXPECT_EQ(k->base, "PatchFx");
    EXPECT_EQ(k->n, 1);
    k = split_block_key("PatchFx[123456789012345678901234]");
    ASSERT_TRUE(k);
    EXPECT_EQ(k->n_text, "123456789012345678901234");
    EXPECT_FALSE(split_block_key("Patch Fx"));
    EXPECT_FALSE(split_block_key("PatchFx[]"));
    EXPECT_FALSE(split_block_key("PatchFx[1]x"));
    EXPECT_FALSE(split_block_key("Pätch"));
}

TEST(ToRaw, TruthValuesAndKinds) {
    auto sw = param_entry({{"OFF", 0}, {"ON", 5}}, 0, 5);
    EXPECT_EQ(convert(sw, true), "5");
    EXPECT_EQ(convert(sw, false), "0");
    auto only_on = param_entry({{"ON", 1}}, 0, 100);
    EXPECT_EQ(convert(only_on, false), "refused: parametro nao e liga/desliga");
    auto level = param_entry({{"0-100", 0}}, 0, 100);
    EXPECT_EQ(convert(level, true), "refused: parametro nao e liga/desliga");
    EXPECT_EQ(convert(level, Json::array({1})), "refused: tipo de valor invalido: list");
    EXPECT_EQ(convert(level, Json::object()), "refused: tipo de valor invalido: dict");
    EXPECT_EQ(convert(level, nullptr), "refused: tipo de valor invalido: NoneType");
}

TEST(ToRaw, RefusalTexts) {
    auto time = param_entry({{"0.1s-10.0s", 0}}, 0, 99);
    EXPECT_EQ(convert(time, "10.05s"),
              "refused: 10.05s fora dos valores da tela Quis dizer: 0.1S-10.0S? Faixa na tela: "
              "numero da tela 0.1 a 10s.");
    // A number gets no proposals.
    EXPECT_EQ(convert(time, 25),
              "refused: 25 fora dos valores da tela. Faixa na tela: numero da tela 0.1 a 10s.");
    // No "fora": no hint.
    EXPECT_EQ(convert(time, "2.65s"), "refused: 2.65s nao cai num passo valido (0.1 a 10s)");
    auto sw = param_entry({{"OFF", 0}, {"ON", 1}}, 0, 1);
    EXPECT_EQ(convert(sw, "of"), "refused: valor 'of' desconhecido Quis dizer: OFF?");
    EXPECT_EQ(convert(sw, "xyz"), "refused: valor 'xyz' desconhecido");
    // No hint (too few labels): the refusal alone.
    auto key = param_entry({{"C(Am)", 0}, {"Db(Bbm)", 1}}, 0, 11);
    EXPECT_EQ(convert(key, 12), "refused: 12 fora da faixa 0-11");
    auto freq = param_entry({{"100Hz", 0},
                             {"200Hz", 1},
                             {"400Hz", 2},
                             {"800Hz", 3},
                             {"1.60kHz", 4},
                             {"3.20kHz", 5},
                             {"4.00kHz", 6}},
                            0, 6);
    EXPECT_EQ(convert(freq, "5kHz"),
              "refused: 5kHz fora dos valores da tela. Faixa na tela: texto com unidade, de 100Hz "
              "a 4.00kHz (ex.: \"800Hz\").");
    // Final periods of a refusal are dropped before the extra text.
    auto dotted = param_entry({{"A.", 0}, {"B", 1}}, 0, 1);
    EXPECT_EQ(convert(dotted, "a..."), "refused: valor 'a...' desconhecido Quis dizer: A.?");
}

using ValidatePatch = ValuesData;

std::vector<std::string> texts(const std::vector<Issue>& issues) {
    std::vector<std::string> out;
    for (const auto& i : issues) out.push_back(i.text());
    return out;
}

TEST_F(ValidatePatch, MissingOrEmptyBlocks) {
    const Issue only{"blocks", "patch precisa de um objeto 'blocks' nao vazio"};
    for (const char* patch :
         {"[]", "{}", R"({"blocks": []})", R"({"blocks": {}})", R"({"blocks": null})", "3"})
        EXPECT_EQ(validate_patch(Json::parse(patch)), std::vector<Issue>{only}) << patch;
}

TEST_F(ValidatePatch, EveryProblemInOrder) {
    const Json patch = Json::parse(R"j({"blocks": {
        "PatchFx[5]": {"SW": "ON", "TYPE": "CHORUSS"},
        "PatchFx[0]": {},
        "PatchFx[02]": {"SW": "maybe"},
        "PatchEq[2]": {"gian": "0dB", "GAIN": "+3dB", "FREQ": 4000},
        "PatchReverb[2]": {"TIME": "2.6s"},
        "SysControl": {"X": 1},
        "SysNothing": {},
        "Patch Fx": {},
        "PatchDelay": [],
        "PatchReverb": {"TIME": 25, "TYPE": true, "EFFECT LEVEL": null},
        "Patch": {"PatchCommon": 1},
        "PatchFx": {"SW": false}
    }})j");
    const std::vector<std::string> expected = {
        "PatchFx[5]: instancia 5 invalida (o bloco tem 4)",
        "PatchFx[5].TYPE: valor 'CHORUSS' desconhecido Quis dizer: CHORUS?",
        "PatchFx[0]: instancia 0 invalida (o bloco tem 4)",
        "PatchFx[02].SW: valor 'maybe' desconhecido",
        "PatchEq[2].gian: parametro desconhecido. Quis dizer: GAIN?",
        "PatchReverb[2]: instancia 2 invalida (o bloco tem 1)",
        "SysControl: bloco de sistema (ajuste da pedaleira) não faz parte do patch.",
        "SysNothing: bloco desconhecido.",
        "Patch Fx: bloco desconhecido. Quis dizer: PATCHFX, PATCH, PATCH3?",
        "PatchDelay: parametros devem ser um objeto",
        "PatchReverb.TIME: 25 fora dos valores da tela. Faixa na tela: numero da tela 0.1 a 10s.",
        "PatchReverb.TYPE: parametro nao e liga/desliga",
        "PatchReverb.EFFECT LEVEL: tipo de valor invalido: NoneType",
        "Patch.PatchCommon: parametro desconhecido.",
    };
    EXPECT_EQ(texts(validate_patch(patch)), expected);
}

}  // namespace
}  // namespace zelvane::params::validate
