// The screen tables of the real DATA folder answer for every parameter.

#include <gtest/gtest.h>

#include "params/address.h"
#include "params/value_adapter.h"
#include "support/screen_data.h"
#include "ui/logic/disable_rules.h"
#include "ui/logic/model.h"
#include "ui/logic/screen_layout.h"

namespace zelvane::ui::screen_layout {
namespace {

using testsupport::real_data;

class RealScreenData : public ::testing::Test {
protected:
    testsupport::ScopedData data_{real_data()};
};

TEST_F(RealScreenData, EveryParameterHasItsLookupsAndItsScreenAdapter) {
    const params::spec::ParamDatabase& db = params::spec::load_spec();
    int shaped = 0, with_dial = 0;
    for (const auto& [block, params] : db) {
        if (!params::address::has_address(block)) continue;
        for (const auto& [name, e] : params) {
            SCOPED_TRACE(block + "." + name);
            EXPECT_NO_THROW({
                (void)texts_for(block, 1, name);
                (void)breaks_for(block, 1, name);
                (void)order_for(block, 1, name);
                (void)dblclick_kind(block, 1, name);
            });
            if (name.rfind("N/A", 0) == 0) continue;
            params::Adapter ad = params::model::adapter_for(e);
            const int before = ad.count;
            params::Adapter out = ts_adapter(std::move(ad), e, block, 1, name);
            EXPECT_GT(out.count, 0);
            EXPECT_LE(out.count, before);
            for (int k : {0, out.count - 1}) EXPECT_NO_THROW((void)out.text_at(k));
            KnobDial knob{out.count, std::nullopt, std::nullopt};
            setup_dial(knob, block, 1, name);
            with_dial += knob.dial.has_value();
            ++shaped;
        }
    }
    EXPECT_GT(shaped, 900);
    EXPECT_EQ(with_dial, 7);  // every dial of the table fits its knob
    // The FX type list steps in the screen's order.
    const params::spec::ParamEntry& fx_type = db.at("PatchFx").at("TYPE");
    const params::Adapter fx =
        ts_adapter(params::model::adapter_for(fx_type), fx_type, "PatchFx", 2, "TYPE");
    EXPECT_EQ(fx.value_at(1), Json("TOUCH WAH BASS"));
    ASSERT_TRUE(fx.two_line);
    EXPECT_EQ(*fx.two_line->get("PITCH SHIFTER"), 6);
}

TEST_F(RealScreenData, TheGreyingRulesLoadAndReadTheInitPatch) {
    EXPECT_EQ(disable_rules::rules().size(), 49u);
    struct NoSource : ValueSource {
        std::optional<Json> get(const std::string&, int, const std::string&) const override {
            return std::nullopt;
        }
    } source;
    const ValueReader shown = [](const std::string& block, int, const std::string& name) {
        return model::shown_default(block, name);
    };
    std::vector<PanelItem> dist;
    for (const char* n : {"SOLO SW", "SOLO LEVEL", "DRIVE"}) dist.push_back({n, "PatchDist", 2, n});
    EXPECT_EQ(disable_rules::disabled_items(source, dist, shown),
              std::set<std::string>{"SOLO LEVEL"});
    const ValueReader solo_on = [&](const std::string& block, int inst, const std::string& name) {
        return name == "SOLO SW" ? Json("ON") : shown(block, inst, name);
    };
    EXPECT_TRUE(disable_rules::disabled_items(source, dist, solo_on).empty());
    // No screen case yet: every panel stays as its builder made it.
    Panel panel("DS 2", "#5b411b", "#e69112");
    EXPECT_FALSE(apply("DS2", panel, shown));
}

}  // namespace
}  // namespace zelvane::ui::screen_layout
