#include <gtest/gtest.h>

#include "params/display.h"
#include "support/param_entry.h"

namespace zelvane::params::display {
namespace {

using testsupport::param_entry;

TEST(ParseQty, NumbersAndUnits) {
    struct Case {
        const char* text;
        double value;
        const char* base;
    };
    const Case cases[] = {
        {"400ms", 0.4, "s"},    {"2.6s", 2.6, "s"},        {"2.5kHz", 2500.0, "hz"},
        {"440Hz", 440.0, "hz"}, {" -3 dB ", -3.0, "db"},   {"+12dBu", 12.0, "dbu"},
        {"50%", 50.0, "%"},     {"10cm", 10.0, "cm"},      {"12", 12.0, ""},
        {"0.4S", 0.4, "s"},     {"4.00KHZ", 4000.0, "hz"}, {"٣ms", 0.003, "s"},
    };
    for (const auto& c : cases) {
        auto q = parse_qty(std::string_view(c.text));
        ASSERT_TRUE(q.has_value()) << c.text;
        EXPECT_DOUBLE_EQ(q->value, c.value) << c.text;
        EXPECT_EQ(q->base, c.base) << c.text;
    }
    for (const char* bad : {"OFF", "1/4", "1.", ".5", "1,5", "1e3", ""})
        EXPECT_FALSE(parse_qty(std::string_view(bad)).has_value()) << bad;
    // Numbers are read through their text.
    EXPECT_EQ(parse_qty(Json(12))->value, 12.0);
    EXPECT_EQ(parse_qty(Json(2.5))->value, 2.5);
    EXPECT_FALSE(parse_qty(Json(true)).has_value());
}

TEST(ParseRange, EndsUnitAndFactor) {
    EXPECT_EQ(parse_range("0-100"), (Range{0.0, 100.0, "", 1.0, ""}));
    auto r = parse_range("100-400ms");
    ASSERT_TRUE(r);
    EXPECT_DOUBLE_EQ(r->a, 0.1);
    EXPECT_DOUBLE_EQ(r->b, 0.4);
    EXPECT_EQ(r->base, "s");
    EXPECT_EQ(r->k, 0.001);
    EXPECT_EQ(r->unit_text, "ms");
    r = parse_range("0ms-2000ms");
    EXPECT_DOUBLE_EQ(r->b, 2.0);
    EXPECT_EQ(parse_range("-20dB-+20dB"), (Range{-20.0, 20.0, "db", 1.0, "dB"}));
    EXPECT_EQ(parse_range("10-20%"), (Range{10.0, 20.0, "%", 1.0, "%"}));
    EXPECT_FALSE(parse_range("10dB-20dBu"));
    EXPECT_EQ(parse_range("1s-500ms"), (Range{1.0, 500.0, "s", 1.0, "s"}));
    EXPECT_FALSE(parse_range("OFF"));
    // The group numbering other modules rely on.
    auto m = RANGE_RE().match(" 1 kHz - 8kHz ");
    ASSERT_TRUE(m.hasMatch());
    EXPECT_EQ(m.captured(1), "1");
    EXPECT_EQ(m.captured(2), "kHz");
    EXPECT_EQ(m.captured(3), "8");
    EXPECT_EQ(m.captured(4), "kHz");
}

TEST(Count, RawValuesPerLabel) {
    struct Case {
        const char* label;
        int count;
    };
    const Case cases[] = {
        {"OFF", 1},           {"0-100", 101},       {"-20dB-+20dB", 41},   {"10-20%", 11},
        {"0ms-2000ms", 2001}, {"1ms-2000ms", 2000}, {"0.0s-10.0s", 10001}, {"0.5ms-10.0ms", 20},
        {"0.5-3.0", 3},       {"0.5-2.0", 3},       {"9ms-2000ms", 1992},  {"0.009s-2.000s", 1992},
        {"10dB-20dBu", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(_count(c.label), c.count) << c.label;
}

TEST(RepairSequence, RenumbersOnlyWhenTheRunsEndAtTheTop) {
    auto e = param_entry({{"OFF", 0}, {"1-100", 1}, {"ON", 50}}, 0, 101);
    EXPECT_TRUE(repair_sequence(e));
    EXPECT_EQ(e.values, (params::spec::ValueMap{{"OFF", 0}, {"1-100", 1}, {"ON", 101}}));

    e = param_entry({{"OFF", 0}, {"1-100", 1}, {"ON", 50}}, 0, 120);
    EXPECT_FALSE(repair_sequence(e));
    EXPECT_EQ(e.values.at("ON"), 50);

    e = param_entry({{"A", 5}, {"B", 0}}, 0, 6);
    EXPECT_TRUE(repair_sequence(e));
    EXPECT_EQ(e.values, (params::spec::ValueMap{{"A", 5}, {"B", 6}}));

    e = param_entry({}, 0, 6);
    EXPECT_FALSE(repair_sequence(e));
    e = param_entry({{"OFF", 0}, {"ON", 1}}, 0, 1);
    EXPECT_FALSE(repair_sequence(e));
}

}  // namespace
}  // namespace zelvane::params::display
