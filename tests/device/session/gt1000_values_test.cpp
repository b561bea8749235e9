// Raw values to display values through the value adapters, and block keys.

#include <gtest/gtest.h>

#include "device/session/gt1000.h"
#include "device/session/gt1000_session_detail.h"
#include "params/spec.h"
#include "params/value_adapter.h"
#include "support/device_data.h"
#include "support/param_entry.h"

namespace zelvane::device {
namespace {

namespace g = gt1000;
using params::ControlDesc;
using params::model::_entries;
using params::model::adapter_for;
using params::model::control_for;
using params::model::kind_text;

// An entry of the raw range lo..hi, with these labels, unit and hint.
params::spec::ParamEntry entry(std::int64_t lo, std::int64_t hi, params::spec::ValueMap values = {},
                               std::optional<std::string> unit = std::nullopt,
                               std::optional<std::string> hint = std::nullopt) {
    return testsupport::param_entry(std::move(values), lo, hi, std::move(unit), std::move(hint));
}

std::vector<Json> values_of(const params::Adapter& a) {
    std::vector<Json> out;
    for (int i = 0; i < a.count; ++i) out.push_back(a.value_at(i));
    return out;
}

std::vector<std::string> texts_of(const params::Adapter& a) {
    std::vector<std::string> out;
    for (int i = 0; i < a.count; ++i) out.push_back(a.text_at(i));
    return out;
}

TEST(ValueAdapters, ControlKinds) {
    EXPECT_EQ(kind_text(control_for(entry(0, 1, {{"Off", 1}, {"On", 0}})).kind), "switch");
    const ControlDesc choice = control_for(entry(0, 2, {{"AUTO", 2}, {"OFF", 0}, {"ON", 1}}));
    EXPECT_EQ(kind_text(choice.kind), "choice");
    EXPECT_EQ(choice.options, (std::vector<std::string>{"OFF", "ON", "AUTO"}));
    EXPECT_EQ(kind_text(control_for(entry(0, 2, {{"1ms", 0}, {"2ms", 1}, {"OFF", 2}})).kind),
              "choice");
    const ControlDesc steps =
        control_for(entry(0, 3, {{"OFF", 0}, {"1ms", 1}, {"2ms", 2}, {"3ms", 3}}));
    EXPECT_EQ(kind_text(steps.kind), "steps");
    EXPECT_EQ(steps.options.size(), 4u);
    const ControlDesc plain = control_for(entry(-5, 9));
    EXPECT_EQ(kind_text(plain.kind), "int");
    EXPECT_EQ(plain.min, -5);
    EXPECT_EQ(plain.max, 9);
    const ControlDesc hinted = control_for(entry(0, 20, {}, std::nullopt, "0-20"));
    EXPECT_EQ(kind_text(hinted.kind), "mixed");
    EXPECT_EQ(hinted.max, 20);
    EXPECT_EQ(hinted.unit, "ms");
    const ControlDesc range = control_for(entry(0, 95, {{"0.5Hz - 10Hz", 0}}));
    EXPECT_EQ(kind_text(range.kind), "range");
    EXPECT_DOUBLE_EQ(range.min, 0.5);
    EXPECT_DOUBLE_EQ(range.max, 10.0);
    EXPECT_DOUBLE_EQ(range.step, 0.1);
    EXPECT_EQ(range.unit, "Hz");
    EXPECT_THROW(control_for(params::spec::ParamEntry{}), KeyError);
}

TEST(ValueAdapters, EntriesAndPositions) {
    // An adapter refers to its entry: the entry outlives it.
    const params::spec::ParamEntry on_off = entry(0, 1, {{"OFF", 0}, {"ON", 1}});
    const auto sw = adapter_for(on_off);
    EXPECT_EQ(values_of(sw), (std::vector<Json>{"OFF", "ON"}));
    EXPECT_EQ(sw.index_of("ON"), 1);
    EXPECT_EQ(sw.index_of("MAYBE"), 0);
    EXPECT_EQ(sw.index_of(Json::array()), 0);

    const params::spec::ParamEntry zero_to_three = entry(0, 3);
    const auto ints = adapter_for(zero_to_three);
    EXPECT_EQ(values_of(ints), (std::vector<Json>{0, 1, 2, 3}));
    EXPECT_EQ(texts_of(ints), (std::vector<std::string>{"0", "1", "2", "3"}));

    ControlDesc halves;
    halves.kind = ControlDesc::Kind::range, halves.min = 0, halves.max = 2, halves.step = 0.5;
    const auto plain = _entries(entry(0, 4), halves);
    ASSERT_EQ(plain.size(), 5u);
    EXPECT_EQ(plain[1].first, Json(0.5));
    EXPECT_EQ(plain[2].second, "1");
    EXPECT_EQ(_entries(entry(0, 4, {}, "dB"), halves)[2].second, "1.0dB");
    halves.step = 0.05, halves.max = 0.1;
    EXPECT_EQ(_entries(entry(0, 4), halves)[2].second, "0.10");
    halves.step = 0;
    EXPECT_ANY_THROW(_entries(entry(0, 4), halves));
    EXPECT_EQ(params::model::as_patch_value(" 12 "), Json(12));
    EXPECT_EQ(params::model::as_patch_value("12ms"), Json("12ms"));
}

TEST(RawToDisplay, ThroughTheAdapterWithACache) {
    const params::spec::ParamEntry sw = entry(0, 2, {{"OFF", 0}, {"ON", 1}});
    EXPECT_EQ(g::_from_raw(sw, 1), Json("ON"));
    EXPECT_EQ(g::_from_raw(sw, 2), Json(2));  // no entry gives it
    const FromRawTable* cache = sw.from_raw_cache.peek();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(g::_from_raw(sw, 0), Json("OFF"));
    EXPECT_EQ(sw.from_raw_cache.peek(), cache);  // built once
    // Two labels of one raw value: the first in the adapter's order wins.
    const params::spec::ParamEntry twice = entry(0, 2, {{"A", 0}, {"B", 1}, {"C", 1}});
    EXPECT_EQ(g::_from_raw(twice, 1), Json("B"));
    EXPECT_EQ(g::_from_raw(entry(0, 10), 7), Json(7));
}

class RawToDisplayInTheDatabase : public testsupport::DeviceData {};

TEST_F(RawToDisplayInTheDatabase, Labels) {
    const params::spec::ParamEntry& type = params::spec::load_spec().at("PatchFx").at("TYPE");
    EXPECT_EQ(g::_from_raw(type, 1), Json("PHASER"));
    EXPECT_EQ(g::_from_raw(type, 9), Json(9));
}

TEST(BlockKeys, Split) {
    const std::pair<std::string, std::pair<std::string, int>> cases[] = {
        {"PatchFx[2]", {"PatchFx", 2}},  {"PatchComp", {"PatchComp", 1}},
        {"PatchFx[02]", {"PatchFx", 2}}, {"PatchFx[0]", {"PatchFx", 0}},
        {"Patch Fx", {"Patch Fx", 1}},   {"Patch-Fx[2]", {"Patch-Fx[2]", 1}},
    };
    for (const auto& [key, expected] : cases) EXPECT_EQ(g::_split_key(key), expected) << key;
}

}  // namespace
}  // namespace zelvane::device
