#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include "params/models.h"
#include "ui/logic/chain_topology.h"
#include "ui/logic/model.h"
#include "ui/logic/panels.h"
#include "util/errors.h"

namespace zelvane::ui::chain {
namespace {

// The output queries read the current model and the system values: each
// test starts without either and leaves neither behind.
class ChainOutputs : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        params::models::set_current(std::nullopt);
        panels::SYSTEM().clear();
    }
    static void core() { params::models::set_current(params::models::CORE); }
    static void gt1000() { params::models::set_current(params::models::GT1000); }
    static void sends(std::optional<std::string> one, std::optional<std::string> two) {
        panels::SYSTEM().clear();
        if (one) panels::SYSTEM().set("SysInOut", "SEND1 SETTING", *one);
        if (two) panels::SYSTEM().set("SysInOut", "SEND2 SETTING", *two);
    }
};

const char* const ALL_NODES[] = {"SR1",   "SR2",   "SR12", "LOOP",  "CMP",   "MST",   "BPSR",
                                 "SIMML", "SIMMR", "MLR1", "MLR2",  "OUTML", "OUTMR", "SIMSL",
                                 "SIMSR", "SLR1",  "SLR2", "OUTSL", "OUTSR", "IN",    "FOO"};

struct SendCase {
    std::optional<std::string> one, two;
    std::string sr1, sr2, sr12;
    bool left, right, pair;  // sub_ready of SIMSL/OUTSL, SIMSR/OUTSR, SLR1/SLR2
};

TEST_F(ChainOutputs, SendJackLabelsAndSubReadinessOnTheCore) {
    core();
    const SendCase cases[] = {
        {"SEND", "SEND", "S/R 1", "S/R 2", "S/R 1/2", false, false, false},
        {"SUB OUT", "SEND", "SUB 1", "S/R 2", "S/R 1/2", true, false, true},
        {"SEND", "SUB OUT AUX MUTE", "S/R 1", "SUB 2 AUX", "S/R 1/2", false, true, true},
        {"SUB OUT", "SUB OUT", "SUB 1", "SUB 2", "SUB 1/2", true, true, true},
        {"SUB OUT AUX MUTE", "SUB OUT AUX MUTE", "SUB 1 AUX", "SUB 2 AUX", "SUB 1/2 AUX", true,
         true, true},
        {"SUB OUT", "SUB OUT AUX MUTE", "SUB 1", "SUB 2 AUX", "S/R 1/2", true, true, true},
        // Nothing read yet counts as SEND.
        {std::nullopt, std::nullopt, "S/R 1", "S/R 2", "S/R 1/2", false, false, false},
        {std::nullopt, "SUB OUT", "S/R 1", "SUB 2", "S/R 1/2", false, true, true},
        // A setting the table lacks: the S/R pattern, yet a SUB output.
        {"MYSTERY", "MYSTERY", "S/R 1", "S/R 2", "S/R 1/2", true, true, true},
    };
    for (const SendCase& c : cases) {
        sends(c.one, c.two);
        const std::string what = c.one.value_or("-") + " / " + c.two.value_or("-");
        EXPECT_EQ(sr_label("SR1"), c.sr1) << what;
        EXPECT_EQ(sr_label("SR2"), c.sr2) << what;
        EXPECT_EQ(sr_label("SR12"), c.sr12) << what;
        for (const char* n : {"SIMSL", "OUTSL"}) EXPECT_EQ(sub_ready(n), c.left) << what << n;
        for (const char* n : {"SIMSR", "OUTSR"}) EXPECT_EQ(sub_ready(n), c.right) << what << n;
        for (const char* n : {"SLR1", "SLR2"}) EXPECT_EQ(sub_ready(n), c.pair) << what << n;
        for (const char* n : {"SIMML", "SIMMR", "MLR1", "MLR2", "OUTML", "OUTMR", "CMP", "MST"})
            EXPECT_TRUE(sub_ready(n)) << what << n;
        for (const char* n : {"LOOP", "CMP", "SLR1", "IN"}) EXPECT_EQ(sr_label(n), std::nullopt);
    }
}

TEST_F(ChainOutputs, GtAndNoModelIgnoreTheSendJacks) {
    sends("SUB OUT", "SEND");
    for (bool model_set : {false, true}) {
        if (model_set) gt1000();
        for (const char* n : ALL_NODES) {
            EXPECT_EQ(sr_label(n), std::nullopt) << n;
            EXPECT_TRUE(sub_ready(n)) << n;
        }
        EXPECT_EQ(group_plug("SUB"), "xlr");
        EXPECT_EQ(icon_plug("OUTSR"), "xlr");
    }
}

struct PlugCase {
    const char* node;
    std::optional<std::string_view> gt, core;
};

TEST_F(ChainOutputs, PlugsAndIcons) {
    const PlugCase icons[] = {
        {"SIMML", "speaker", "speaker"},
        {"MLR1", "speaker", "speaker"},
        {"SLR1", "speaker", "speaker"},
        {"SIMSR", "speaker", "speaker"},
        {"OUTML", "jack", "jack"},
        {"MLR2", "jack", "jack"},
        {"OUTSL", "xlr", "jack"},
        {"OUTSR", "xlr", "jack"},
        {"SLR2", "xlr", "jack"},
        {"CMP", std::nullopt, std::nullopt},
        {"MST", std::nullopt, std::nullopt},
        {"BPML", std::nullopt, std::nullopt},
    };
    gt1000();
    EXPECT_EQ(group_plug("MAIN"), "p10");
    EXPECT_EQ(group_plug("SUB"), "xlr");
    for (const PlugCase& c : icons) EXPECT_EQ(icon_plug(c.node), c.gt) << c.node;
    core();
    EXPECT_EQ(group_plug("MAIN"), "p10");
    EXPECT_EQ(group_plug("SUB"), "p10");
    for (const PlugCase& c : icons) EXPECT_EQ(icon_plug(c.node), c.core) << c.node;

    for (const char* bad : {"main", "PHONES", ""}) {
        try {
            group_plug(bad);
            ADD_FAILURE() << "no KeyError for '" << bad << "'";
        } catch (const KeyError& e) {
            EXPECT_EQ(std::string(e.what()), bad);
        }
    }
}

// A value source over a plain map, as a patch model offers it.
class MapSource : public ValueSource {
public:
    std::map<std::tuple<std::string, int, std::string>, Json> values;
    std::optional<Json> get(const std::string& block, int inst,
                            const std::string& name) const override {
        const auto it = values.find({block, inst, name});
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
};

TEST_F(ChainOutputs, SpTypeOf) {
    MapSource patch;
    patch.values[{"PatchEfct", 1, "MAIN L:SP TYPE"}] = "4x12\" 3";
    patch.values[{"PatchEfct", 1, "MAIN R:SP TYPE"}] = "";
    patch.values[{"PatchEfct", 2, "SUB L:SP TYPE"}] = "OFF";  // another instance: not read

    EXPECT_EQ(sp_type_of("MLR1", &patch), Json("4x12\" 3"));
    EXPECT_EQ(sp_type_of("SIMML", &patch), Json("4x12\" 3"));
    EXPECT_EQ(sp_type_of("SIMMR", &patch), Json(""));
    EXPECT_EQ(sp_type_of("SLR1", &patch), model::shown_default("PatchEfct", "SUB L:SP TYPE"));
    EXPECT_EQ(sp_type_of("SIMSR", &patch), Json("ORIGINAL"));
    EXPECT_EQ(sp_type_of("OUTML", &patch), std::nullopt);
    EXPECT_EQ(sp_type_of("MLR2", &patch), std::nullopt);
    EXPECT_EQ(sp_type_of("MLR1", nullptr), std::nullopt);
    EXPECT_TRUE(patch.pending().empty());
}

struct CabCase {
    Json sp;
    CabinetSpec expected;
};

CabinetSpec cab(std::int64_t cols, std::int64_t rows, double aspect, double size) {
    CabinetSpec c;
    c.cols = cols;
    c.rows = rows;
    c.aspect = aspect;
    c.size = size;
    return c;
}
template <class F>
CabinetSpec with(CabinetSpec c, F change) {
    change(c);
    return c;
}

TEST(ChainCabinets, CabSpec) {
    const CabinetSpec defaults;
    const CabinetSpec off = with(cab(0, 0, 1.0, 0.8), [](CabinetSpec& c) {
        c.mic = false;
        c.off = true;
    });
    const CabinetSpec user3 = with(cab(1, 1, 1.0, 0.82), [](CabinetSpec& c) {
        c.mic = false;
        c.user = "3";
    });
    const CabinetSpec four_by_twelve =
        with(cab(2, 2, 0.98, 1.0), [](CabinetSpec& c) { c.slant = true; });
    const CabCase cases[] = {
        {"4x12\"", four_by_twelve},
        {"4x12\" 3", four_by_twelve},
        {"B4x10\"", with(cab(2, 2, 0.92, 0.96),
                         [](CabinetSpec& c) {
                             c.tweeter = true;
                             c.bass = true;
                         })},
        {"B1x15\"", with(cab(1, 1, 0.78, 0.92),
                         [](CabinetSpec& c) {
                             c.port = true;
                             c.tweeter = true;
                             c.bass = true;
                         })},
        {"B1x18\"", with(cab(1, 1, 0.86, 0.98),
                         [](CabinetSpec& c) {
                             c.port = true;
                             c.bass = true;
                         })},
        {"B2x15\"", with(cab(1, 2, 0.55, 1.0), [](CabinetSpec& c) { c.bass = true; })},
        {"B8x10\"", with(cab(2, 4, 0.5, 1.0),
                         [](CabinetSpec& c) {
                             c.tweeter = true;
                             c.bass = true;
                         })},
        {"8x12\"", with(cab(2, 4, 0.56, 1.0), [](CabinetSpec& c) { c.stacked = true; })},
        {"1x8\"", cab(1, 1, 0.9, 0.6)},
        {"1x10\"", cab(1, 1, 0.95, 0.7)},
        {"1x12\"", cab(1, 1, 1.05, 0.82)},
        {"2x12\"", cab(2, 1, 1.55, 1.0)},
        {"4x10\"", cab(2, 2, 1.0, 0.92)},
        {"3X10", cab(2, 1, 1.0, 0.9)},
        {"B6X10", with(cab(2, 3, 1.0, 0.9), [](CabinetSpec& c) { c.bass = true; })},
        {"1X15", cab(1, 1, 1.0, 0.9)},
        {" 2x12\"tail", cab(2, 1, 1.55, 1.0)},
        {"ORIGINAL", defaults},
        {nullptr, defaults},
        {"", defaults},
        {false, defaults},
        {true, defaults},
        {0, defaults},
        {412, defaults},
        {Json::array(), defaults},
        {"LINE 1", defaults},
        {"BASS 4X10", defaults},
        {"OFF", off},
        {"off", off},
        {"Off", off},
        {"\"OFF\"", off},
        {" off ", off},
        {"USER 3", user3},
        {"user 3", user3},
        {"USER", with(user3, [](CabinetSpec& c) { c.user = "?"; })},
        {"USER 12", with(user3, [](CabinetSpec& c) { c.user = "12"; })},
        // Digits of any script count, as they do for the unit's own texts.
        {"\u0664x\u0661\u0662", four_by_twelve},
    };
    for (const CabCase& c : cases) EXPECT_EQ(cab_spec(c.sp), c.expected) << c.sp.dump();

    EXPECT_EQ(defaults.cols, 2);
    EXPECT_EQ(defaults.rows, 1);
    EXPECT_EQ(defaults.aspect, 1.55);
    EXPECT_TRUE(defaults.mic);
    // Absurd counts saturate rather than overflow.
    const CabinetSpec huge = cab_spec("99999999999999999999999X10");
    EXPECT_EQ(huge.cols, 2);
    EXPECT_GT(huge.rows, 1);
}

TEST(ChainCabinets, RecordBelongsToTheCaller) {
    CabinetSpec first = cab_spec("4x12\"");
    first.cols = 9;
    first.user = "changed";
    EXPECT_EQ(cab_spec("4x12\"").cols, 2);
    EXPECT_EQ(cab_spec("4x12\"").user, std::nullopt);
}

TEST_F(ChainOutputs, SystemValuesAreReadWhileTheWorkerFillsThem) {
    core();
    std::atomic<bool> stop = false;
    std::thread writer([&] {
        const char* values[] = {"SEND", "SUB OUT", "SUB OUT AUX MUTE"};
        for (int i = 0; i < 4000; ++i) {
            panels::SYSTEM().set("SysInOut", "SEND1 SETTING", values[i % 3]);
            panels::SYSTEM().set("SysInOut", "SEND2 SETTING", values[(i / 3) % 3]);
            panels::SYSTEM().set("SysInOut", "OTHER " + std::to_string(i % 50), i);
            if (i % 7 == 0) panels::SYSTEM().clear();
        }
        stop = true;
    });
    const std::set<std::string> sr1 = {"S/R 1", "SUB 1", "SUB 1 AUX"};
    const std::set<std::string> sr12 = {"S/R 1/2", "SUB 1/2", "SUB 1/2 AUX"};
    std::vector<std::thread> readers;
    std::atomic<int> bad = 0;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&] {
            while (!stop) {
                if (!sr1.contains(sr_label("SR1").value_or(""))) ++bad;
                if (!sr12.contains(sr_label("SR12").value_or(""))) ++bad;
                for (const char* n : {"OUTSL", "OUTSR", "SLR1", "SLR2", "SIMSL", "SIMSR"})
                    (void)sub_ready(n);
            }
        });
    writer.join();
    for (std::thread& t : readers) t.join();
    EXPECT_EQ(bad, 0);
    panels::SYSTEM().clear();
    EXPECT_EQ(panels::SYSTEM().get("SysInOut", "SEND1 SETTING"), std::nullopt);
    EXPECT_EQ(sr_label("SR1"), "S/R 1");
}

}  // namespace
}  // namespace zelvane::ui::chain
