// Screen value texts and their part in the conversion of display values, on
// the fixture DATA folder tests/fixtures/data_values.

#include <gtest/gtest.h>

#include <thread>

#include "support/display_fixture.h"
#include "util/errors.h"

namespace zelvane::params::display {
namespace {

namespace fs = std::filesystem;

using ScreenTexts_ = testsupport::ValuesData;

const ScreenTexts& texts_of(const std::string& block, const std::string& name) {
    return screen_texts(_spec_param(block, name));
}

std::optional<std::int64_t> lookup(const ScreenTexts& st, const std::string& key) {
    if (const auto* raw = st.texts.get(key)) return *raw;
    return std::nullopt;
}

std::string convert(const std::string& block, const std::string& name, const Json& value) {
    try {
        return std::to_string(to_raw_value(_spec_param(block, name), value));
    } catch (const ValueError& err) {
        return std::string("refused: ") + err.what();
    }
}

TEST(NormText, BlanksRemovedUpperCased) {
    EXPECT_EQ(_norm_text("1 ms"), "1MS");
    EXPECT_EQ(_norm_text(" c\t(am)\n"), "C(AM)");
    EXPECT_EQ(_norm_text("ação\u00a0x"), "AÇÃOX");
    EXPECT_EQ(_norm_text("straße"), "STRASSE");
    EXPECT_EQ(_norm_text(Json(2.5)), "2.5");
    EXPECT_EQ(_norm_text(Json(12)), "12");
}

TEST_F(ScreenTexts_, ValueTextsFirstKeyWins) {
    const ScreenTexts& st = texts_of("PatchChorus", "HIGH CUT");
    EXPECT_EQ(st.texts.size(), 1u);
    EXPECT_EQ(lookup(st, "1MS"), 0);
    EXPECT_FALSE(st.error);
}

TEST_F(ScreenTexts_, AssignScales) {
    const ScreenTexts& lo = texts_of("PatchAssign", "ACT RANGE LO");
    EXPECT_EQ(lookup(lo, "0"), 0);
    EXPECT_EQ(lookup(lo, "64"), 8192);
    EXPECT_EQ(lookup(lo, "126"), 16128);
    EXPECT_EQ(lookup(lo, "127"), std::nullopt);
    EXPECT_EQ(lookup(lo, "ZERO"), std::nullopt);  // the value texts are not consulted
    const ScreenTexts& hi = texts_of("PatchAssign", "ACT RANGE HI");
    EXPECT_EQ(lookup(hi, "1"), 128);
    EXPECT_EQ(lookup(hi, "127"), 16256);
    EXPECT_EQ(lookup(hi, "0"), std::nullopt);
    EXPECT_EQ(lookup(texts_of("PatchAssign", "MIDI CC VALUE MAX"), "127"), 16256);
    const ScreenTexts& pc = texts_of("PatchAssign", "MIDI PC#");
    EXPECT_EQ(lookup(pc, "1"), 0);
    EXPECT_EQ(lookup(pc, "128"), 127);
    EXPECT_EQ(lookup(pc, "0"), std::nullopt);
    // Through the conversion: a text goes through the screen, a number does not.
    EXPECT_EQ(convert("PatchAssign", "ACT RANGE LO", "64"), "8192");
    EXPECT_EQ(convert("PatchAssign", "ACT RANGE LO", 64), "64");
}

TEST_F(ScreenTexts_, MasterDelayTime) {
    const ScreenTexts& st = texts_of("PatchMstDelay", "TIME");
    EXPECT_EQ(lookup(st, "1/16NOTE"), 4001);
    EXPECT_EQ(lookup(st, "1/8NOTE"), 4002);
    EXPECT_EQ(lookup(st, "500MS"), 500);
    EXPECT_EQ(lookup(st, "4000MS"), 4000);
    EXPECT_EQ(lookup(st, "4001MS"), std::nullopt);
    EXPECT_EQ(lookup(st, "4MS"), 4);  // below lo, but the normal delay has it
    EXPECT_EQ(lookup(st, "5MS"), std::nullopt);
    EXPECT_EQ(lookup(st, "10MS"), 10);
    EXPECT_EQ(lookup(st, "OWNTEXT"), std::nullopt);
    EXPECT_EQ(convert("PatchMstDelay", "TIME", "1/16 note"), "4001");
    EXPECT_EQ(convert("PatchMstDelay", "TIME", "4000 ms"), "4000");
}

TEST_F(ScreenTexts_, KnobRanges) {
    const ScreenTexts& rate = texts_of("PatchChorus", "RATE");
    EXPECT_EQ(lookup(rate, "SLOW"), 4);
    EXPECT_EQ(lookup(rate, "0"), 0);
    EXPECT_EQ(lookup(rate, "1"), 2);
    EXPECT_EQ(lookup(rate, "2"), std::nullopt);  // raw 4 has its own text
    EXPECT_EQ(lookup(rate, "100"), 200);
    EXPECT_EQ(rate.texts.size(), 101u);
    EXPECT_TRUE(texts_of("PatchChorus", "DEPTH").texts.empty());         // 201 not a multiple
    EXPECT_TRUE(texts_of("PatchChorus", "EFFECT LEVEL").texts.empty());  // hi not greater
    EXPECT_TRUE(texts_of("PatchChorus", "DIRECT LEVEL").texts.empty());  // high end 0
    // Only the first knob item at an address counts ("Knob" is another kind).
    const ScreenTexts& pre = texts_of("PatchChorus", "PRE-DELAY");
    EXPECT_EQ(lookup(pre, "100"), 400);
    EXPECT_EQ(lookup(pre, "1"), 4);
    EXPECT_EQ(pre.texts.size(), 101u);
}

TEST_F(ScreenTexts_, ConversionThroughScreenTexts) {
    EXPECT_EQ(convert("PatchTest", "KEY", "C (Am)"), "0");
    EXPECT_EQ(convert("PatchEfct", "MASTER:KEY", "C (Am)"), "refused: valor 'C (Am)' desconhecido");
    EXPECT_EQ(convert("PatchTest", "SIGNED", "+5"), "0");
    EXPECT_EQ(convert("PatchTest", "SIGNED", "- 3"), "1");
    EXPECT_EQ(convert("PatchTest", "SIGNED", "-5"), "refused: -5 fora da faixa 0-3");
    EXPECT_EQ(convert("PatchTest", "LABELWIN", "hall"), "0");  // the label wins
}

TEST_F(ScreenTexts_, BlockWithoutAddressGivesEmptyMapReportedOnce) {
    // The section table "Patch" is a block of the database without an address.
    const params::spec::ParamEntry& e = _spec_param("Patch", "common");
    EXPECT_TRUE(screen_texts(e).texts.empty());
    EXPECT_TRUE(screen_texts(e).error);
    EXPECT_TRUE(screen_texts(e).texts.empty());
    ASSERT_EQ(log().size(), 1u);
    EXPECT_NE(log()[0].find("Patch.common"), std::string::npos);
    // An entry without a location reads nothing and reports nothing.
    params::spec::ParamEntry loose;
    EXPECT_TRUE(screen_texts(loose).texts.empty());
    EXPECT_EQ(log().size(), 1u);
}

TEST_F(ScreenTexts_, MissingFileKeepsParametersEmptyForTheRun) {
    testsupport::TempDir dir;
    fs::copy(testsupport::fixture("data_values"), dir.path(), fs::copy_options::recursive);
    fs::remove(dir / "value_texts.json");
    use_data(dir.path());
    const ScreenTexts& st = texts_of("PatchChorus", "RATE");
    EXPECT_TRUE(st.texts.empty());
    EXPECT_EQ(log().size(), 1u);
    // Putting the file back does not help a parameter already built...
    fs::copy_file(testsupport::fixture("data_values") / "value_texts.json",
                  dir / "value_texts.json");
    EXPECT_TRUE(texts_of("PatchChorus", "RATE").texts.empty());
    // ...but the files are read again for the next parameter: nothing was kept.
    EXPECT_EQ(lookup(texts_of("PatchChorus", "HIGH CUT"), "1MS"), 0);
}

TEST_F(ScreenTexts_, FirstUseFromManyThreads) {
    const params::spec::ParamEntry& e = _spec_param("PatchMstDelay", "TIME");
    std::vector<const ScreenTexts*> seen(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            seen[std::size_t(t)] = &screen_texts(e);
            EXPECT_EQ(to_raw_value(e, Json("500 ms")), 500);
        });
    for (auto& t : threads) t.join();
    for (const auto* p : seen) EXPECT_EQ(p, seen[0]);
    // Five delay texts plus 10ms..4000ms, of which 500ms was already there.
    EXPECT_EQ(seen[0]->texts.size(), 5u + (4000u - 10u + 1u) - 1u);
}

}  // namespace
}  // namespace zelvane::params::display
