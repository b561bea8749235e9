// The value lists of TARGET MIN and TARGET MAX, and the MASTER DELAY pair
// that picks a MASTER DELAY TIME range.

#include <gtest/gtest.h>

#include <map>

#include "support/screen_data.h"
#include "ui/logic/assign_model.h"
#include "ui/logic/model.h"

namespace zelvane::ui::ctl_exp {
namespace {

using testsupport::ScreenData;

class Patch : public ValueSource {
public:
    std::map<std::pair<std::string, std::string>, Json> values;
    std::optional<Json> get(const std::string& block, int, const std::string& name) const override {
        const auto it = values.find({block, name});
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
};

std::vector<std::string> texts(const params::Adapter& ad) {
    std::vector<std::string> out;
    for (int j = 0; j < ad.count; ++j) out.push_back(ad.text_at(j));
    return out;
}
std::vector<Json> values(const params::Adapter& ad) {
    std::vector<Json> out;
    for (int j = 0; j < ad.count; ++j) out.push_back(ad.value_at(j));
    return out;
}

TargetVariant variant(std::vector<std::pair<std::int64_t, std::int64_t>> when, std::int64_t max,
                      std::int64_t ms = 2) {
    return {std::move(when), 1, max, ms, {"1/32", "1/16", "1/8"}};
}

class AssignAdapter : public ScreenData {};

TEST_F(AssignAdapter, SwitchMidiFactorAndPlainSteps) {
    AssignTarget sw;
    sw.kind = "switch";
    params::Adapter ad = target_adapter(sw, 7);
    EXPECT_EQ(texts(ad), (std::vector<std::string>{"OFF", "ON"}));
    EXPECT_EQ(values(ad), (std::vector<Json>{7, 8}));

    AssignTarget midi;
    midi.kind = "num";
    midi.id = std::string(MIDI_IDS[1]);
    midi.factor = 3;
    midi.extra = 1;
    ad = target_adapter(midi, 10);
    EXPECT_EQ(texts(ad), (std::vector<std::string>{"----", "----"}));
    EXPECT_EQ(values(ad), (std::vector<Json>{11, 14}));

    AssignTarget twice;
    twice.kind = "num";
    twice.factor = 2;
    twice.min = 0;
    twice.max = 3;
    ad = target_adapter(twice, 5);
    EXPECT_EQ(texts(ad), (std::vector<std::string>{"0", "1", "2", "3"}));
    EXPECT_EQ(values(ad), (std::vector<Json>{5, 7, 9, 11}));

    AssignTarget half;
    half.kind = "num";
    half.factor = 0.5;
    half.min = 0;
    half.max = 1;
    ad = target_adapter(half, 0);
    EXPECT_EQ(values(ad), (std::vector<Json>{0.0, 0.5}));

    // No parameter: plain step numbers.
    AssignTarget plain;
    plain.kind = "num";
    plain.min = -1;
    plain.max = 1;
    plain.vofs = 5;
    ad = target_adapter(plain, 100);
    EXPECT_EQ(texts(ad), (std::vector<std::string>{"-1", "0", "1"}));
    EXPECT_EQ(values(ad), (std::vector<Json>{99, 100, 101}));
}

TEST_F(AssignAdapter, IndexOfExactHalfwayBeyondAbsent) {
    AssignTarget t;
    t.kind = "num";
    t.factor = 2;
    t.min = 0;
    t.max = 3;  // values 10, 12, 14, 16
    const params::Adapter ad = target_adapter(t, 10);
    const std::vector<std::pair<Json, int>> cases = {{12, 1}, {12.0, 1}, {13, 1},      {15, 2},
                                                     {-5, 0}, {99, 3},   {nullptr, 0}, {"x", 0}};
    for (const auto& [v, pos] : cases) {
        SCOPED_TRACE(v.dump());
        EXPECT_EQ(ad.index_of(v), pos);
    }
    AssignTarget empty;
    empty.kind = "num";
    empty.min = 3;
    empty.max = 1;
    const params::Adapter none = target_adapter(empty, 0);
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.index_of(5.0), 0);
}

TEST_F(AssignAdapter, ParameterTextsAndListSpan) {
    // TYPE has labels A, B, C at raw 0..2; "list" spans them whatever min/max say.
    AssignTarget list;
    list.kind = "list";
    list.loc = ParamLoc{"PatchComp", 1, "TYPE"};
    list.min = 5;
    list.max = 9;
    list.vofs = 0;
    params::Adapter ad = target_adapter(list, 0);
    EXPECT_EQ(texts(ad), (std::vector<std::string>{"A", "B", "C"}));
    list.vofs = 1;  // steps 0..1 name raw 1..2
    ad = target_adapter(list, 0);
    EXPECT_EQ(texts(ad), (std::vector<std::string>{"B", "C"}));

    AssignTarget level;
    level.kind = "num";
    level.loc = ParamLoc{"PatchComp", 1, "P"};
    level.min = 0;
    level.max = 2;
    level.vofs = 0;
    EXPECT_EQ(texts(target_adapter(level, 0)), (std::vector<std::string>{"0", "1", "2"}));

    AssignTarget no_kind;
    EXPECT_THROW(target_adapter(no_kind, 0), KeyError);
    AssignTarget no_range;
    no_range.kind = "num";
    EXPECT_THROW(target_adapter(no_range, 0), KeyError);
}

TEST_F(AssignAdapter, MasterDelayVariantFollowsTypeAndTimex2) {
    AssignTarget t;
    t.kind = "num";
    t.variants = {variant({{1, 0}}, 3), variant({{0, 0}, {1, 1}}, 4), variant({{0, 1}}, 5)};
    EXPECT_EQ(mdly_variant(t, nullptr), &(*t.variants)[1]);  // no model: [0, 0]
    Patch p;
    p.values[{"PatchMstDelay", "TYPE"}] = "SDE-3000";
    EXPECT_EQ(mdly_variant(t, &p), &(*t.variants)[0]);
    p.values[{"PatchMstDelay2", "TIMEx2"}] = "ON";
    EXPECT_EQ(mdly_variant(t, &p), &(*t.variants)[1]);
    p.values[{"PatchMstDelay", "TYPE"}] = "MONO";
    EXPECT_EQ(mdly_variant(t, &p), &(*t.variants)[2]);
    p.values[{"PatchMstDelay", "TYPE"}] = "NOT A TYPE";  // reads as 0
    EXPECT_EQ(_raw_in(&p, "PatchMstDelay", "TYPE"), 0);
    EXPECT_EQ(_raw_in(&p, "PatchMstDelay", "NOPE"), 0);
    EXPECT_EQ(_raw_in(nullptr, "PatchMstDelay", "TYPE"), 0);

    // No [0, 0] variant: the first one.
    AssignTarget u;
    u.kind = "num";
    u.variants = {variant({{1, 0}}, 6), variant({{0, 1}}, 4)};
    EXPECT_EQ(mdly_variant(u, nullptr), &(*u.variants)[0]);
    AssignTarget none;
    EXPECT_EQ(mdly_variant(none, nullptr), nullptr);

    // Past the last note the step number shows.
    const params::Adapter ad = target_adapter(t, 0, &p);
    EXPECT_EQ(texts(ad), (std::vector<std::string>{"1ms", "2ms", "1/32", "1/16", "1/8"}));
    const params::Adapter past = target_adapter(u, 0);
    EXPECT_EQ(texts(past), (std::vector<std::string>{"1ms", "2ms", "1/32", "1/16", "1/8", "6"}));
}

TEST_F(AssignAdapter, TwoThousandMillisecondsThenNotes) {
    AssignTarget t;
    t.kind = "num";
    t.variants = {{{{0, 0}}, 1, 2003, 2000, {"1/32", "1/16", "1/8", "1/4"}}};
    const params::Adapter ad = target_adapter(t, 0);
    ASSERT_EQ(ad.count, 2003);
    EXPECT_EQ(ad.text_at(0), "1ms");
    EXPECT_EQ(ad.text_at(1999), "2000ms");
    EXPECT_EQ(ad.text_at(2000), "1/32");
    EXPECT_EQ(ad.text_at(2002), "1/8");
    EXPECT_EQ(ad.index_of(ad.value_at(1500)), 1500);
}

}  // namespace
}  // namespace zelvane::ui::ctl_exp
