// The assign target catalogue: its loading and its two lookups.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "support/screen_data.h"
#include "ui/logic/assign_model.h"

namespace zelvane::ui::ctl_exp {
namespace {

using testsupport::addr;
using testsupport::ScreenData;

class AssignCatalogue : public ScreenData {
protected:
    // A null addr, an addr of no parameter, a known addr, a duplicate value
    // (the later one wins) and a category whose order is set on one target.
    std::string catalogue() {
        Json doc = Json::object();
        doc["vof"] = 0;
        doc["categories"] = Json::array({"COMPRESSOR", "DELAY 1", "MIDI"});
        Json t = Json::array();
        t.push_back({{"value", 30},
                     {"category", "DELAY 1"},
                     {"name", "C"},
                     {"addr", nullptr},
                     {"kind", "num"},
                     {"order", 0}});
        t.push_back({{"value", 10},
                     {"category", "DELAY 1"},
                     {"name", "A"},
                     {"addr", addr("PatchDelay", 1, "TIME")},
                     {"kind", "num"}});
        t.push_back({{"value", 20},
                     {"category", "DELAY 1"},
                     {"name", "B"},
                     {"addr", 999999999},
                     {"kind", "num"}});
        t.push_back({{"value", 1},
                     {"category", "COMPRESSOR"},
                     {"name", "first"},
                     {"addr", nullptr},
                     {"kind", "switch"}});
        t.push_back({{"value", 1},
                     {"category", "COMPRESSOR"},
                     {"name", "ON/OFF"},
                     {"addr", addr("PatchComp", 1, "DIAL")},
                     {"kind", "switch"}});
        doc["targets"] = t;
        return doc.dump();
    }
};

TEST_F(AssignCatalogue, LoadsTargetsInFileOrderWithTheirParameters) {
    with_files({{"assign_targets.json", catalogue()}});
    const AssignTargetCatalogue& cat = assign_data();
    EXPECT_EQ(cat.vof, 0);
    EXPECT_EQ(cat.categories, (std::vector<std::string>{"COMPRESSOR", "DELAY 1", "MIDI"}));
    std::vector<std::int64_t> values;
    for (const AssignTarget& t : cat.targets) values.push_back(t.value);
    EXPECT_EQ(values, (std::vector<std::int64_t>{30, 10, 20, 1}));
    EXPECT_FALSE(cat.targets.at(30).loc);
    EXPECT_FALSE(cat.targets.at(20).loc);
    EXPECT_EQ(cat.targets.at(20).addr, 999999999);
    EXPECT_EQ(cat.targets.at(10).loc, (ParamLoc{"PatchDelay", 1, "TIME"}));
    EXPECT_EQ(cat.targets.at(1).name, "ON/OFF");
    EXPECT_EQ(cat.targets.at(1).loc, (ParamLoc{"PatchComp", 1, "DIAL"}));
    EXPECT_THROW((void)cat.targets.at(2), KeyError);
    // Kept: the same record, even once the file is gone.
    std::filesystem::remove(util::paths::data_dir() / "assign_targets.json");
    EXPECT_EQ(&assign_data(), &cat);
}

TEST_F(AssignCatalogue, AFailedLoadKeepsNothing) {
    const std::string good = catalogue();
    struct Case {
        std::optional<std::string> text;
        const char* kind;
    };
    const std::vector<Case> cases = {
        {std::nullopt, "io"},
        {"{not json", "value"},
        {R"({"categories": [], "vof": 0})", "key"},
        {R"({"targets": [], "vof": 0})", "key"},
        {R"({"targets": [], "categories": []})", "key"},
        {R"({"targets": [{"addr": null}], "categories": [], "vof": 0})", "key"},
        {R"({"targets": [{"value": 3}], "categories": [], "vof": 0})", "key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.value_or("(no file)"));
        with_files({{"assign_targets.json", c.text}});
        const std::string kind = c.kind;
        if (kind == "io")
            EXPECT_THROW(assign_data(), std::filesystem::filesystem_error);
        else if (kind == "value")
            EXPECT_THROW(assign_data(), ValueError);
        else
            EXPECT_THROW(assign_data(), KeyError);
        // The next call reads again.
        put("assign_targets.json", good);
        EXPECT_EQ(assign_data().targets.size(), 4u);
    }
}

TEST_F(AssignCatalogue, ConcurrentFirstCallsShareOneCatalogue) {
    with_files({{"assign_targets.json", catalogue()}});
    std::vector<const AssignTargetCatalogue*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &assign_data(); });
    for (std::thread& t : threads) t.join();
    for (const auto* p : seen) EXPECT_EQ(p, seen.front());
}

TEST_F(AssignCatalogue, TargetsInKeepListOrderAndTheCataloguesOwnTargets) {
    with_files({{"assign_targets.json", catalogue()}});
    const auto delay = targets_in("DELAY 1");
    ASSERT_EQ(delay.size(), 3u);
    EXPECT_EQ(delay[0]->value, 10);
    EXPECT_EQ(delay[1]->value, 30);
    EXPECT_EQ(delay[2]->value, 20);
    EXPECT_EQ(delay[0], assign_data().targets.get(10));
    EXPECT_TRUE(targets_in("MIDI").empty());
    EXPECT_TRUE(targets_in("DELAY").empty());
}

TEST_F(AssignCatalogue, TargetsInFailsOnATargetWithoutCategory) {
    with_files({{"assign_targets.json",
                 R"({"targets": [{"value": 3, "addr": null}], "categories": [], "vof": 0})"}});
    EXPECT_THROW(targets_in("X"), KeyError);
}

TEST(AssignTargetNode, CategoriesToChainNodes) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"DELAY 1", "DLY1"},
        {"DELAY 1: TIME", "DLY1"},
        {"  DELAY 1  ", "DLY1"},
        {"DELAY", std::nullopt},
        {"FX2", "FX2"},
        {"FX 2", "FX2"},
        {"FX", std::nullopt},
        {"COMPRESSOR", "CMP"},
        {"PEDAL FX", "PFX"},
        {"MASTER DELAY", "MDLY"},
        {"M-DLY", "MDLY"},
        {"LOOPER", "LOOP"},
        {"SEND/RETURN 1", "SR1"},
        {"SEND/RETURN 12", "SR12"},
        {"MIXER 2", "MIX2"},
        {"VAVA PREAMP 2", "AMP2"},
        {"DISTORTION A", std::nullopt},
        {"MIDI", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [category, node] : cases) {
        SCOPED_TRACE(category);
        EXPECT_EQ(target_node(std::string_view(category)), node);
        EXPECT_EQ(target_node(Json(category)), node);
    }
    EXPECT_EQ(target_node(Json(nullptr)), std::nullopt);
}

}  // namespace
}  // namespace zelvane::ui::ctl_exp

namespace zelvane::ui::ctl_exp {
namespace {

// The catalogue of the program's own DATA folder.
TEST(AssignRealData, EveryTargetBuildsAnAdapterThatFindsItsOwnValues) {
    testsupport::ScopedData data(std::nullopt);
    const AssignTargetCatalogue& cat = assign_data();
    ASSERT_GT(cat.targets.size(), 0u);
    for (const std::int64_t v : {992, 28, 31, 33, 987, 986, 997, 998})
        EXPECT_TRUE(cat.targets.contains(v)) << v;
    for (const AssignTarget& t : cat.targets) {
        SCOPED_TRACE(t.value);
        EXPECT_TRUE(!t.addr || t.loc);
        const params::Adapter ad = target_adapter(t, cat.vof);
        EXPECT_GT(ad.count, 0);
        for (int k = 0; k < ad.count; ++k) ASSERT_EQ(ad.index_of(ad.value_at(k)), k);
    }
    EXPECT_EQ(target_node(std::string_view(*cat.targets.at(MIDI_CC_TARGET).category)),
              std::nullopt);
}

}  // namespace
}  // namespace zelvane::ui::ctl_exp
