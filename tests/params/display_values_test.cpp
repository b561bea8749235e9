// Value plans, hints and the conversion of display values to raw values, on
// parameter entries built in memory (no DATA folder, so no screen texts).

#include <gtest/gtest.h>

#include <thread>

#include "params/display.h"
#include "support/error_checks.h"
#include "support/param_entry.h"
#include "util/errors.h"
#include "util/text.h"

namespace zelvane::params::display {
namespace {

using testsupport::param_entry;

// The raw value as text, or the refusal message.
std::string convert(const params::spec::ParamEntry& e, const Json& value) {
    return testsupport::raw_or_refusal([&] { return to_raw_value(e, value); });
}

TEST(ValuePlan, RangesAndTheirRuns) {
    auto e = param_entry({{"0-100", 0}}, 0, 100);
    const ValuePlan& p = _plan(e);
    ASSERT_EQ(p.ranges.size(), 1u);
    const PlanRange& r = p.ranges[0];
    EXPECT_EQ(r.a, 0.0);
    EXPECT_EQ(r.b, 100.0);
    EXPECT_EQ(r.base, "");
    EXPECT_EQ(r.r0, 0);
    EXPECT_EQ(r.r1, 100);
    EXPECT_EQ(r.step, 1.0);
    EXPECT_EQ(r.k, 1.0);
    EXPECT_EQ(r.unit_text, "");
    EXPECT_TRUE(p.singles.empty());
    EXPECT_TRUE(p.single_labels.empty());
    EXPECT_EQ(p.enums, (util::OrderedMap<std::string, std::int64_t>{{"0-100", 0}}));
    EXPECT_TRUE(p.numeric);

    auto ms = param_entry({{"0ms-2000ms", 0}}, 0, 2000);
    ASSERT_EQ(_plan(ms).ranges.size(), 1u);
    const PlanRange& m = _plan(ms).ranges[0];
    EXPECT_DOUBLE_EQ(m.b, 2.0);
    EXPECT_EQ(m.base, "s");
    EXPECT_EQ(m.r1, 2000);
    EXPECT_DOUBLE_EQ(m.step, 0.001);
    EXPECT_EQ(m.k, 0.001);
    EXPECT_EQ(m.unit_text, "ms");
    EXPECT_EQ(_plan(ms).enums.nth(0).first, "0MS-2000MS");

    struct Case {
        params::spec::ValueMap values;
        std::int64_t hi;
        bool kept;
        std::int64_t r1;
    };
    const Case cases[] = {
        {{{"-20dB-+20dB", 0}}, 80, true, 80},            // step 0.5
        {{{"0-100", 0}}, 300, true, 300},                // step 1/3
        {{{"0-100", 0}}, 70, false, 0},                  // step 100/70: only a name
        {{{"0-100", 0}, {"OFF", 101}}, 101, true, 100},  // next higher raw value ends the run
        {{{"0-100", 0}, {"X", 0}}, 100, true, 100},      // a shared raw value does not
        {{{"0-100", 0}, {"OFF", 1}}, 100, false, 0},     // span 0
    };
    for (const auto& c : cases) {
        auto ce = param_entry(c.values, 0, c.hi);
        const ValuePlan& cp = _plan(ce);
        ASSERT_EQ(cp.ranges.size(), c.kept ? 1u : 0u) << c.values.front().first << " " << c.hi;
        if (c.kept) {
            EXPECT_EQ(cp.ranges[0].r1, c.r1);
        }
        EXPECT_TRUE(cp.single_labels.empty());
        EXPECT_TRUE(cp.enums.contains(upper(c.values.front().first)));
    }
}

TEST(ValuePlan, NamesAndQuantities) {
    auto sw = param_entry({{"OFF", 0}, {"ON", 1}}, 0, 1);
    const ValuePlan& p = _plan(sw);
    EXPECT_TRUE(p.singles.empty() && p.ranges.empty() && p.single_labels.empty());
    EXPECT_FALSE(p.numeric);
    EXPECT_EQ(p.enums, (util::OrderedMap<std::string, std::int64_t>{{"OFF", 0}, {"ON", 1}}));

    auto twice = param_entry({{"off", 0}, {"OFF", 1}}, 0, 1);
    EXPECT_EQ(_plan(twice).enums, (util::OrderedMap<std::string, std::int64_t>{{"OFF", 1}}));

    auto freq = param_entry({{"100Hz", 0}, {"1.6kHz", 1}, {"3", 2}}, 0, 2);
    const ValuePlan& f = _plan(freq);
    ASSERT_EQ(f.singles.size(), 3u);
    EXPECT_EQ(f.singles[1].sv, 1600.0);
    EXPECT_EQ(f.singles[1].su, "hz");
    EXPECT_EQ(f.singles[2].su, "");
    EXPECT_EQ(f.single_labels, (std::vector<std::string>{"100Hz", "1.6kHz", "3"}));
}

TEST(ValuePlan, BuiltOnceAndKept) {
    auto e = param_entry({{"0-100", 0}}, 0, 100);
    const ValuePlan* first = &_plan(e);
    e.values.insert_or_assign("OFF", 101);
    EXPECT_EQ(&_plan(e), first);
    EXPECT_FALSE(_plan(e).enums.contains("OFF"));
}

TEST(ValuePlan, FirstUseFromManyThreads) {
    for (int round = 0; round < 20; ++round) {
        auto e = param_entry({{"OFF", 0}, {"1ms-2000ms", 1}}, 0, 2000);
        std::vector<const ValuePlan*> seen(8);
        std::vector<std::int64_t> raws(8);
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&, t] {
                seen[std::size_t(t)] = &_plan(e);
                raws[std::size_t(t)] = to_raw_value(e, Json("300ms"));
            });
        for (auto& t : threads) t.join();
        for (int t = 0; t < 8; ++t) {
            EXPECT_EQ(seen[std::size_t(t)], seen[0]);
            EXPECT_EQ(raws[std::size_t(t)], 300);
        }
    }
}

// The quick ASCII reading of a quantity agrees with the regular expression.
TEST(ParseQty, QuickPathAgreesWithThePattern) {
    const char* texts[] = {"400ms", " 2.6 S ", "+3dB",    "-3 dBu", "5",    "5.",    ".5",
                           "5.5.5", "1e3",     "4.00KHZ", "10cm",   "50 %", "5 m s", "5msx",
                           "5\n",   "5 ms\n",  "\t7hz\r", "--5",    "+",    "",      " ",
                           "5 5",   "0x10",    "12Db",    "3\x01",  "٣ms",  "5 s"};
    for (const char* t : texts) {
        const auto m = QTY_RE().match(QString::fromUtf8(t));
        std::optional<Quantity> slow;
        if (m.hasMatch()) {
            const Scale s = SCALE(m.captured(2).toLower().toStdString());
            slow = Quantity{util::text::to_double(m.captured(1)) * s.factor, s.base};
        }
        EXPECT_EQ(parse_qty(std::string_view(t)), slow) << t;
    }
}

TEST(DisplayHint, Forms) {
    struct Case {
        params::spec::ValueMap values;
        std::int64_t hi;
        std::optional<std::string> hint;
    };
    const Case cases[] = {
        {{{"0-100", 0}}, 100, "numero da tela 0 a 100"},
        {{{"1ms-2000ms", 0}}, 1999, "numero da tela 1 a 2000ms"},
        {{{"-20dB-+20dB", 0}}, 80, "numero da tela -20 a 20dB"},
        {{{"OFF", 0}, {"1", 1}, {"2", 2}, {"3", 3}}, 3, "numero da tela 1 a 3"},
        {{{"100Hz", 0}, {"200Hz", 1}, {"400Hz", 2}, {"800Hz", 3}, {"1.6kHz", 4}},
         4,
         "texto com unidade, de 100Hz a 1.6kHz (ex.: \"400Hz\")"},
        {{{"1", 0}, {"2", 1}, {"3dB", 2}, {"4", 3}},
         3,
         "texto com unidade, de 1 a 4 (ex.: \"3dB\")"},
        {{{"OFF", 0}, {"ON", 1}}, 1, std::nullopt},
        {{{"0dB", 0}, {"+6dB", 1}}, 1, std::nullopt},
        {{{"0-10", 0}, {"20-40", 11}}, 31, "numero da tela 0 a 10"},
        {{{"0.0s-0.00001s", 0}}, 100, "numero da tela 0 a 1e-05s"},
    };
    for (const auto& c : cases) {
        auto e = param_entry(c.values, 0, c.hi);
        EXPECT_EQ(display_hint(e), c.hint) << c.values.front().first;
    }
}

TEST(ToRawValue, TimeRange) {
    auto e = param_entry({{"0.1s-10.0s", 0}}, 0, 99);
    const std::pair<Json, std::string> cases[] = {
        {"2.6s", "25"},
        {"2.6 S", "25"},
        {"2600ms", "25"},
        {"+2.6s", "25"},
        {2.6, "25"},
        {"2.65s", "refused: 2.65s nao cai num passo valido (0.1 a 10s)"},
        {"2.6", "refused: 2.6 fora dos valores da tela"},
        {25, "refused: 25 fora dos valores da tela"},
        {"10.05s", "refused: 10.05s fora dos valores da tela"},
        {"abc", "refused: valor 'abc' desconhecido"},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(convert(e, value), expected) << value;
}

TEST(ToRawValue, TimeRangeAfterALabel) {
    auto e = param_entry({{"OFF", 0}, {"1ms-2000ms", 1}}, 0, 2000);
    const std::pair<Json, std::string> cases[] = {
        {"300ms", "300"},
        {"0.3s", "300"},
        {300, "300"},
        {0.3, "refused: 0.3 fora dos valores da tela"},
        {"300", "refused: 300 fora dos valores da tela"},
        {"off", "0"},
        {"OFF ", "refused: valor 'OFF ' desconhecido"},
        {"2000ms", "2000"},
        {"2001ms", "refused: 2001ms fora dos valores da tela"},
        {"1.5ms", "refused: 1.5ms nao cai num passo valido (1 a 2000ms)"},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(convert(e, value), expected) << value;
}

TEST(ToRawValue, FrequencyLabels) {
    auto e = param_entry({{"100Hz", 0},
                          {"200Hz", 1},
                          {"400Hz", 2},
                          {"800Hz", 3},
                          {"1.60kHz", 4},
                          {"3.20kHz", 5},
                          {"4.00kHz", 6}},
                         0, 6);
    const std::pair<Json, std::string> cases[] = {
        {"4.00kHz", "6"},
        {"4kHz", "6"},
        {"4000 hz", "6"},
        {"4.00KHZ", "6"},
        {4000, "6"},
        {4, "refused: 4 fora dos valores da tela"},
        {"4000", "refused: 4000 fora dos valores da tela"},
        {"5kHz", "refused: 5kHz fora dos valores da tela"},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(convert(e, value), expected) << value;
}

TEST(ToRawValue, KeyLabels) {
    auto e = param_entry({{"C(Am)", 0}, {"Db(Bbm)", 1}}, 0, 11);
    const std::pair<Json, std::string> cases[] = {
        {"C(Am)", "0"},
        {"c(am)", "0"},
        {"C (Am)", "refused: valor 'C (Am)' desconhecido"},
        {5, "5"},
        {"5.0", "5"},
        {12, "refused: 12 fora da faixa 0-11"},
        {5.5, "refused: valor '5.5' desconhecido"},
        {"5dB", "refused: valor '5dB' desconhecido"},
        {true, "refused: valor 'True' desconhecido"},
        {nullptr, "refused: valor 'None' desconhecido"},
        {1e20, "refused: 100000000000000000000 fora da faixa 0-11"},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(convert(e, value), expected) << value;
}

TEST(ToRawValue, OverlappingRangesFirstDecides) {
    // The first range refuses 0.5 for its step although the second would take it.
    auto e = param_entry({{"0-10", 0}, {"0.0-5.0", 11}}, 0, 21);
    EXPECT_EQ(convert(e, 3), "3");
    EXPECT_EQ(convert(e, 0.5), "refused: 0.5 nao cai num passo valido (0 a 10)");
}

TEST(ToRawValue, EntryWithoutRange) {
    params::spec::ParamEntry e;
    EXPECT_THROW(to_raw_value(e, Json(1)), KeyError);
}

}  // namespace
}  // namespace zelvane::params::display
