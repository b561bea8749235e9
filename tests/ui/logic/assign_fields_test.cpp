// The assign fields: their panel items, values, raw values, adapters and
// texts, on the program's own DATA folder.

#include <gtest/gtest.h>

#include <map>

#include "support/data_guard.h"
#include "ui/logic/assign_model.h"
#include "ui/logic/model.h"
#include "util/errors.h"

namespace zelvane::ui::ctl_exp {
namespace {

class Patch : public ValueSource {
public:
    std::map<std::pair<std::string, std::string>, Json> values;
    std::optional<Json> get(const std::string& block, int, const std::string& name) const override {
        const auto it = values.find({block, name});
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
};

class AssignFields : public ::testing::Test {
protected:
    testsupport::ScopedData data_{std::nullopt};
    Patch patch_;
    std::string text(const std::string& name) { return assign_text(patch_, ASSIGN, 1, name); }
};

TEST_F(AssignFields, PanelItems) {
    EXPECT_EQ(assign_item(5, "CONTROL/ASSIGN:INPUT SENS"),
              (PanelItem{"INPUT SENS", "PatchEfct", 1, "CONTROL/ASSIGN:INPUT SENS"}));
    EXPECT_EQ(assign_item(9, "CONTROL/ASSIGN:INPUT SENS", "SENS"),
              (PanelItem{"SENS", "PatchEfct", 1, "CONTROL/ASSIGN:INPUT SENS"}));
    EXPECT_EQ(assign_item(3, "TARGET MIN", ""),
              (PanelItem{"TARGET MIN", "PatchAssign", 3, "TARGET MIN"}));
}

TEST_F(AssignFields, Scale128Fields) {
    const std::vector<std::tuple<std::string, Json, std::string>> cases = {
        {"ACT RANGE HI", 0, "1"},       {"ACT RANGE HI", 192, "2"},
        {"ACT RANGE LO", 192, "2"},     {"ACT RANGE LO", 320, "2"},
        {"ACT RANGE LO", 99999, "126"}, {"MIDI CC VALUE MAX", 16256, "127"},
    };
    for (const auto& [name, v, shown] : cases) {
        SCOPED_TRACE(name + " " + v.dump());
        patch_.values[{ASSIGN, name}] = v;
        EXPECT_EQ(text(name), shown);
    }
    const params::Adapter ad = assign_adapter(patch_, ASSIGN, 1, "MIDI CC VALUE MAX");
    EXPECT_EQ(ad.count, 128);
    EXPECT_EQ(ad.value_at(127), 16256);
}

TEST_F(AssignFields, MidiProgramNumbersCountFromOne) {
    patch_.values[{ASSIGN, "MIDI PC#"}] = 0;
    EXPECT_EQ(text("MIDI PC#"), "1");
    patch_.values[{ASSIGN, "MIDI PC#"}] = 127;
    EXPECT_EQ(text("MIDI PC#"), "128");
}

TEST_F(AssignFields, TargetRangeFollowsTheTarget) {
    patch_.values[{ASSIGN, "TARGET"}] = 0;  // COMPRESSOR ON/OFF
    params::Adapter ad = assign_adapter(patch_, ASSIGN, 1, "TARGET MIN");
    EXPECT_EQ(ad.count, 2);
    EXPECT_EQ(ad.text_at(1), "ON");
    // A TARGET without an entry: the parameter's own adapter.
    patch_.values[{ASSIGN, "TARGET"}] = 500;
    ASSERT_FALSE(assign_data().targets.contains(500));
    ad = assign_adapter(patch_, ASSIGN, 1, "TARGET MIN");
    EXPECT_EQ(ad.count, 65536);
    // Not held: the shown default; an unknown field reads raw 0 and has no adapter.
    EXPECT_EQ(assign_raw(patch_, ASSIGN, 1, "NOPE"), 0);
    EXPECT_THROW(assign_adapter(patch_, ASSIGN, 1, "NOPE"), KeyError);
    EXPECT_EQ(assign_value(patch_, "PatchEfct", 1, "CONTROL/ASSIGN:INPUT SENS"), 50);
}

}  // namespace
}  // namespace zelvane::ui::ctl_exp
