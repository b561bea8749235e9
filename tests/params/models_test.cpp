#include <atomic>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "params/address.h"
#include "params/models.h"
#include "support/address_data.h"
#include "support/error_checks.h"
#include "util/errors.h"

namespace zelvane::params::models {
namespace {

namespace fs = std::filesystem;
using params::address::to_int;
using testsupport::AddressData;
using testsupport::write_file;

// Every test leaves the current model cleared.
class Models : public AddressData {};

// ------------------------------------------------------- current model ----

TEST_F(Models, CurrentModelFallsBackAndRefusesUnknownNames) {
    EXPECT_FALSE(current());
    EXPECT_EQ(name(), BOTH);
    set_current(CORE);
    EXPECT_EQ(current(), CORE);
    EXPECT_TRUE(is_core());
    EXPECT_FALSE(is_core(GT1000));
    EXPECT_EQ(name(""), CORE);  // an empty text is the current model
    EXPECT_EQ(name("Foo"), "Foo");
    EXPECT_EQ(_key(), "core");
    EXPECT_EQ(_key(GT1000), "gt1000");

    for (std::string_view bad : {"GT1000", "", "zi-1000vuvi"}) {
        try {
            set_current(bad);
            ADD_FAILURE() << bad;
        } catch (const ValueError& e) {
            EXPECT_EQ(std::string(e.what()), "modelo desconhecido: '" + std::string(bad) + "'");
        }
        EXPECT_EQ(current(), CORE);  // unchanged
    }
    set_current(std::nullopt);
    EXPECT_FALSE(is_core());
    EXPECT_EQ(name(), "GT-1000 / ZI-1000VUVI");
    EXPECT_EQ(_key(), "gt1000");
}

// Readers on other threads see the old or the new model, never anything else.
TEST_F(Models, CurrentModelReadWhileSetFromAnotherThread) {
    std::atomic<bool> stop{false};
    std::atomic<long> bad{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&] {
            while (!stop.load()) {
                const auto m = current();
                const std::string n = name();
                if (m && *m != GT1000 && *m != CORE) bad.fetch_add(1);
                if (n != GT1000 && n != CORE && n != BOTH) bad.fetch_add(1);
                (void)is_core();
                (void)slot_label(7);
            }
        });
    std::thread writer([&] {
        const std::optional<std::string_view> cycle[] = {GT1000, CORE, std::nullopt};
        for (int i = 0; i < 20000; ++i) set_current(cycle[i % 3]);
        stop.store(true);
    });
    writer.join();
    for (auto& t : readers) t.join();
    EXPECT_EQ(bad.load(), 0);
}

TEST(ModelsPure, FromRevision) {
    EXPECT_EQ(from_revision(std::vector<int>{2, 0, 0, 0}), CORE);
    EXPECT_EQ(from_revision(std::vector<std::uint8_t>{2, 0, 0, 0}), CORE);
    for (const std::vector<int>& other :
         {std::vector<int>{2, 0, 0}, {2, 0, 0, 0, 0}, {1, 0, 0, 0}, {}})
        EXPECT_EQ(from_revision(other), GT1000);
    EXPECT_EQ(from_revision(std::nullopt), GT1000);
}

TEST(ModelsPure, Localize) {
    const std::pair<std::string, std::string> rows[] = {
        {"Conecte a GT-1000 ao computador.", "Conecte a ZI-1000VUVI ao computador."},
        {"GT-1000", "GT-1000"},
        {"  BOSS GT-1000 ", "  BOSS GT-1000 "},
        {"BOSS GT-1000 conectada", "BOSS ZI-1000VUVI conectada"},
        {"A ZI-1000VUVI está pronta", "A ZI-1000VUVI está pronta"},
        {"GT-1000 ou ZI-1000VUVI", "GT-1000 ou ZI-1000VUVI"},
        {"GT-1000/ZI-1000VUVI", "GT-1000/ZI-1000VUVI"},
        {"GT-1000 / ZI-1000VUVI", "GT-1000 / ZI-1000VUVI"},
        {"GT-1000 and ZI-1000VUVI; GT-1000 y ZI-1000VUVI",
         "GT-1000 and ZI-1000VUVI; GT-1000 y ZI-1000VUVI"},
        {"GT-1000, ZI-1000VUVI", "ZI-1000VUVI, ZI-1000VUVI"},
        {"A GT-1000 ou a ZI-1000VUVI", "A ZI-1000VUVI ou a ZI-1000VUVI"},
        {"GT-1000 e GT-1000 ou ZI-1000VUVI", "ZI-1000VUVI e GT-1000 ou ZI-1000VUVI"},
        {"gt-1000 conectada", "gt-1000 conectada"},
        {"GT-1000CORE", "GT-1000CORE"},
        // Any white space, line breaks and no-break spaces included.
        {"GT-1000\n\u00A0ou\u2003ZI-1000VUVI", "GT-1000\n\u00A0ou\u2003ZI-1000VUVI"},
    };
    for (const auto& [text, expected] : rows) {
        EXPECT_EQ(localize(text, CORE), expected) << text;
        EXPECT_EQ(localize(text, GT1000), text);
        EXPECT_EQ(localize(text), text);  // no model and none current
    }
    EXPECT_EQ(localize(QStringLiteral("A GT-1000"), CORE), QStringLiteral("A ZI-1000VUVI"));
    EXPECT_EQ(localize(Json("A GT-1000"), CORE), Json("A ZI-1000VUVI"));
    EXPECT_EQ(localize(Json(12), CORE), Json(12));
    EXPECT_EQ(localize(Json(), CORE), Json());
}

TEST(ModelsPure, Labels) {
    struct Row {
        const char* kind;
        std::int64_t n;
        std::string gt;
        std::string core;
    };
    const Row rows[] = {
        {"slot", 1, "U01-1", "U001"},     {"slot", 5, "U01-5", "U005"},
        {"slot", 6, "U02-1", "U006"},     {"slot", 250, "U50-5", "U250"},
        {"slot", 0, "U00-5", "U000"},     {"slot", 1000, "U200-5", "U1000"},
        {"preset", 0, "P01-1", "P001"},   {"preset", 5, "P02-1", "P006"},
        {"number", 0, "U01-1", "U001"},   {"number", 249, "U50-5", "U250"},
        {"number", 250, "P01-1", "P001"}, {"number", 251, "P01-2", "P002"},
    };
    for (const Row& r : rows) {
        auto label = [&](std::string_view model) {
            const std::string kind = r.kind;
            if (kind == "slot") return slot_label(r.n, model);
            if (kind == "preset") return preset_label(r.n, model);
            return number_label(r.n, model);
        };
        EXPECT_EQ(label(GT1000), r.gt) << r.kind << " " << r.n;
        EXPECT_EQ(label(CORE), r.core) << r.kind << " " << r.n;
    }
}

TEST(ModelsPure, FootswitchLabels) {
    const std::pair<std::string, std::string> core_rows[] = {
        {"NUM1", "DOWN"},  {"NUM2", "UP"},   {"NUM 2 HOLD", "UP HOLD"},
        {"NUM 1", "DOWN"}, {"Num1", "Down"}, {"Num2 x", "Up x"},
        {"CTL1", "CTL1"},  {"num1", "num1"}, {"NUM12", "DOWN2"},
    };
    for (const auto& [text, expected] : core_rows) {
        EXPECT_EQ(footswitch_label(text, CORE), expected);
        EXPECT_EQ(footswitch_label(text, GT1000), text);
    }
}

TEST(ModelsPure, ExtraItemsAndConstants) {
    const auto hw = extra_items("M_HW", CORE);
    ASSERT_EQ(hw.size(), 5u);
    EXPECT_EQ(hw.front(), (ExtraItem{"SysCommon", "CTL 4,5 SETTING", "CTL 4,5 SETTING", "list"}));
    EXPECT_EQ(hw[3].label, "\xE2\x96\xBC+\xE2\x96\xB2 FUNCTION");
    EXPECT_EQ(hw[4].label, "\xE2\x96\xB2+CTL1 FUNCTION");
    EXPECT_EQ(extra_items("M_INPUT", CORE).at(2).kind, "knob");
    EXPECT_EQ(extra_items("MST", CORE).size(), 1u);
    EXPECT_TRUE(extra_items("FX1", CORE).empty());
    for (const char* nid : {"M_HW", "MST", "DIV1", "M_OUT2"})
        EXPECT_TRUE(extra_items(nid, GT1000).empty());
    EXPECT_EQ(FIRMWARE().at("GT-1000"), "4.00");
    EXPECT_EQ(FIRMWARE().at("ZI-1000VUVI"), "2.00");
}

TEST(ModelsPure, InstanceAvailability) {
    EXPECT_FALSE(instance_available("PatchFx", 4, CORE));
    EXPECT_FALSE(instance_available("PatchFxChorus", 4, CORE));
    EXPECT_TRUE(instance_available("PatchFx", 3, CORE));
    EXPECT_TRUE(instance_available("PatchDelay", 4, CORE));
    EXPECT_TRUE(instance_available("PatchFx", 4, GT1000));
    EXPECT_TRUE(instance_available("PatchFx", 4));
}

TEST(ModelsPure, PedalboardArea) {
    EXPECT_TRUE(pedalboard_address(to_int({0x28, 0, 0, 0})));
    EXPECT_TRUE(pedalboard_address(to_int({0x28, 0x02, 0x7F, 0x7F})));
    EXPECT_FALSE(pedalboard_address(to_int({0x28, 0x03, 0, 0})));
    EXPECT_FALSE(pedalboard_address(to_int({0x27, 0x7F, 0x7F, 0x7F})));
}

// ------------------------------------------------------------- marks ----

TEST_F(Models, MarksDecideAvailability) {
    EXPECT_EQ(field_model("PatchSizeDemo", "D"), "gt1000");
    EXPECT_FALSE(field_model("PatchFx", "SW"));  // null: both models
    EXPECT_FALSE(field_model("PatchNope", "D"));

    EXPECT_TRUE(available("PatchMstDelay", "CORE ONLY", CORE));
    EXPECT_FALSE(available("PatchMstDelay", "CORE ONLY", GT1000));
    EXPECT_FALSE(available("PatchMstDelay", "CORE ONLY"));  // GT-1000 rules without a model
    EXPECT_TRUE(available("PatchSizeDemo", "D", GT1000));
    EXPECT_FALSE(available("PatchSizeDemo", "D", CORE));
    EXPECT_TRUE(available("PatchFx", "SW", CORE));
    for (std::string_view m : {GT1000, CORE}) EXPECT_FALSE(available("PatchFx", "TYPE", m));

    EXPECT_FALSE(value_available("PatchFx", "DEPTH", 3, CORE));
    EXPECT_TRUE(value_available("PatchFx", "DEPTH", 5, CORE));
    EXPECT_TRUE(value_available("PatchFx", "DEPTH", 3, GT1000));
    EXPECT_FALSE(value_available("PatchEfct", "ROUTING", 2, GT1000));
    EXPECT_TRUE(value_available("PatchFx", "SW", 1, CORE));
    EXPECT_EQ(hidden_values("PatchFx", "DEPTH", CORE), (std::set<std::int64_t>{3, 4}));
    EXPECT_TRUE(hidden_values("PatchFx", "DEPTH", GT1000).empty());
    set_current(CORE);
    EXPECT_EQ(hidden_values("PatchFx", "DEPTH"), (std::set<std::int64_t>{3, 4}));

    EXPECT_FALSE(knob_item_available(20));  // current model: ZI-1000VUVI
    EXPECT_TRUE(knob_item_available(30));
    EXPECT_FALSE(knob_item_available(30, GT1000));
    EXPECT_TRUE(knob_item_available(20, GT1000));
    EXPECT_EQ(&marks(), &marks());
}

TEST_F(Models, WithoutMarksFileEverythingExistsOnBothModels) {
    fs::remove(writable_copy() / "model_marks.json");
    for (std::string_view m : {GT1000, CORE}) {
        EXPECT_TRUE(available("PatchSizeDemo", "D", m));
        EXPECT_TRUE(value_available("PatchFx", "DEPTH", 3, m));
        EXPECT_TRUE(knob_item_available(20, m));
        EXPECT_TRUE(hidden_values("PatchFx", "DEPTH", m).empty());
    }
    EXPECT_TRUE(marks().knob_items.contains("gt1000"));
    EXPECT_TRUE(marks().knob_items.contains("core"));
}

// A malformed marks file fails at once, naming the member; once mended, the
// next call reads it again.
TEST_F(Models, MalformedMarksFailNamingTheMember) {
    const fs::path file = writable_copy() / "model_marks.json";
    const std::string good = testsupport::read_file(file);
    struct Case {
        std::string text;
        bool key_error;
        std::string message;
    };
    const Case cases[] = {
        {R"([])", false, "model_marks.json: deve ser um objeto"},
        {R"({"fields": {}, "knob_items": {}})", true, "model_marks.json: falta \"values\""},
        {R"({"fields": [], "values": {}, "knob_items": {}})", false,
         "model_marks.json: fields deve ser um objeto"},
        {R"({"fields": {"PatchFx": {"SW": 3}}, "values": {}, "knob_items": {}})", false,
         "model_marks.json: fields.PatchFx.SW deve ser um texto ou null"},
        {R"({"fields": {}, "values": {"PatchFx": {"SW": {"core": [1, "2"]}}}, "knob_items": {}})",
         false, "model_marks.json: values.PatchFx.SW.core deve ser uma lista de inteiros"},
        {R"({"fields": {}, "values": {"PatchFx": {"SW": [1]}}, "knob_items": {}})", false,
         "model_marks.json: values.PatchFx.SW deve ser um objeto"},
        {R"({"fields": {}, "values": {}, "knob_items": {"core": [1.5]}})", false,
         "model_marks.json: knob_items.core deve ser uma lista de inteiros"},
        {R"({"fields": )", false, ""},
    };
    for (const Case& c : cases) {
        write_file(file, c.text);
        testing::reset();
        SCOPED_TRACE(c.text);
        const testsupport::DataError got =
            testsupport::data_error([] { available("PatchFx", "SW", CORE); });
        EXPECT_EQ(got.key_error, c.key_error);
        if (!c.message.empty()) {
            EXPECT_EQ(got.what, c.message);
        }
        write_file(file, good);
        EXPECT_FALSE(available("PatchSizeDemo", "D", CORE)) << c.text;
    }
}

// --------------------------------------------------- GT-1000-only bytes ----

TEST_F(Models, Gt1000OnlyAddresses) {
    using params::address::Address;
    using params::address::block_address;
    const Address fx4 = block_address("PatchFx", 4);
    const Address octave4 = block_address("PatchFxOctave", 4);
    std::unordered_set<Address> expected = {
        fx4,
        fx4 + 1,
        fx4 + 2,
        fx4 + 3,
        fx4 + 4,
        fx4 + 5,                             // SW, TYPE and the 4 bytes of DEPTH
        octave4,                             // and its alias, at the same place
        block_address("PatchSizeDemo") + 6,  // D, marked "gt1000"
        8,
        9,  // GT PARAM of SystemCommon, 2 bytes in the system area
    };
    set_current(CORE);
    const auto& set = gt1000_only_addresses();
    EXPECT_EQ(set, expected);
    set_current(GT1000);
    EXPECT_EQ(&gt1000_only_addresses(), &set);
    set_current(std::nullopt);
    EXPECT_EQ(&gt1000_only_addresses(), &set);
}

TEST_F(Models, Gt1000OnlyAddressesWithoutMarksAndAfterAFailure) {
    const fs::path data = writable_copy();
    fs::remove(data / "model_marks.json");
    fs::rename(data / "overrides.json", data / "overrides.off");
    EXPECT_THROW(gt1000_only_addresses(), fs::filesystem_error);
    fs::rename(data / "overrides.off", data / "overrides.json");
    // Only the FX instances above the third remain.
    const auto& set = gt1000_only_addresses();
    EXPECT_EQ(set.size(), 7u);
    EXPECT_TRUE(set.contains(params::address::block_address("PatchFxOctave", 4)));
    EXPECT_FALSE(set.contains(8));
}

}  // namespace
}  // namespace zelvane::params::models
