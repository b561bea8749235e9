#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "params/address.h"
#include "params/models.h"
#include "support/address_data.h"
#include "support/error_checks.h"
#include "util/errors.h"

namespace zelvane::params::address {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using testsupport::AddressData;
using testsupport::data_error;
using testsupport::error_text;
using testsupport::write_file;

Address at(std::initializer_list<int> bytes) {
    return to_int(bytes);
}

params::spec::ParamEntry entry_of_width(std::optional<int> bytes) {
    params::spec::ParamEntry e;
    e.bytes = bytes;
    return e;
}

// ------------------------------------------------------------ arithmetic ----

TEST(AddressArithmetic, ToIntAndToBytes) {
    EXPECT_EQ(to_int(std::vector<int>{}), 0);
    EXPECT_EQ(to_int({200}), 72);  // only the low 7 bits count
    EXPECT_EQ(to_int({16, 1, 11, 0}), 16 * 128 * 128 * 128 + 1 * 128 * 128 + 11 * 128);
    EXPECT_EQ(to_int(Bytes{0x10, 0x01, 0x0B, 0x00}), at({16, 1, 11, 0}));
    EXPECT_EQ(to_bytes(at({16, 1, 11, 0})), (Bytes{16, 1, 11, 0}));
    EXPECT_EQ(to_bytes(1408, 2), (Bytes{11, 0}));
    EXPECT_EQ(to_bytes(300, 1), (Bytes{44}));
    EXPECT_EQ(to_bytes(Address(128) * 128 * 128 * 128 + 5), (Bytes{0, 0, 0, 5}));
    EXPECT_EQ(to_bytes(12345, 0), Bytes{});
    // A carry passes from one byte into the next at 128.
    EXPECT_EQ(to_bytes(at({0x10, 0x00, 0x7F, 0x7F}) + 1), (Bytes{0x10, 0x01, 0x00, 0x00}));
}

// One table for every section base of the temporary patch and the user slots.
TEST(AddressArithmetic, SectionBases) {
    struct Row {
        std::string_view section;
        Area area;
        std::initializer_list<int> bytes;
    };
    const Row rows[] = {
        {"Patch", "temp", {0x10, 0x00, 0, 0}},  {"Patch", 1, {0x20, 0x00, 0, 0}},
        {"Patch", 2, {0x20, 0x01, 0, 0}},       {"Patch", 125, {0x20, 0x7C, 0, 0}},
        {"Patch", 250, {0x21, 0x79, 0, 0}},     {"Patch2", "temp", {0x10, 0x01, 0, 0}},
        {"Patch2", 1, {0x21, 0x7A, 0, 0}},      {"Patch2", 2, {0x21, 0x7B, 0, 0}},
        {"Patch2", 125, {0x22, 0x76, 0, 0}},    {"Patch2", 250, {0x23, 0x73, 0, 0}},
        {"Patch3", "temp", {0x10, 0x02, 0, 0}}, {"Patch3", 1, {0x23, 0x74, 0, 0}},
        {"Patch3", 2, {0x23, 0x75, 0, 0}},      {"Patch3", 125, {0x24, 0x70, 0, 0}},
        {"Patch3", 250, {0x25, 0x6D, 0, 0}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(area_base(r.section, r.area), to_int(r.bytes))
            << r.section << " " << r.area.printed();
    EXPECT_EQ(area_base("Patch", "temp"), 33554432);
    EXPECT_EQ(area_base("Patch", 1), 67108864);
    // The system area has base 0 whatever the area, even one a patch refuses.
    EXPECT_EQ(area_base("SYSTEM", 0), 0);
    EXPECT_EQ(area_base("SYSTEM", "pedalboard"), 0);
}

TEST(AddressArithmetic, BadAreasAndSections) {
    const std::pair<Area, std::string> bad[] = {
        {0, "patch do usuario invalido: 0"},
        {251, "patch do usuario invalido: 251"},
        {-1, "patch do usuario invalido: -1"},
        {"pedalboard", "patch do usuario invalido: 'pedalboard'"},
        {"", "patch do usuario invalido: ''"},
    };
    for (const auto& [area, message] : bad)
        EXPECT_EQ(error_text<ValueError>([&] { area_base("Patch", area); }), message);
    EXPECT_EQ(error_text<KeyError>([] { area_base("Patch4", "temp"); }), "Patch4");
    EXPECT_EQ(error_text<KeyError>([] { area_base("Patch4", 7); }), "Patch4");
}

// --------------------------------------------------------- value bytes ----

TEST(ValueBytes, EncodeAndDecodeTable) {
    struct Enc {
        int width;
        std::int64_t raw;
        Bytes bytes;
    };
    const Enc enc[] = {
        {1, 0, {0}},
        {1, 127, {127}},
        {2, 100, {6, 4}},
        {2, 255, {15, 15}},
        {2, 256, {0, 0}},
        {3, 300, {1, 2, 12}},
        {4, 1000, {0, 3, 14, 8}},
        {4, 4000, {0, 15, 10, 0}},
        {4, 65535, {15, 15, 15, 15}},
        {4, 65536, {0, 0, 0, 0}},
        {4, -1, {15, 15, 15, 15}},
    };
    for (const Enc& e : enc)
        EXPECT_EQ(encode(entry_of_width(e.width), e.raw), e.bytes) << e.width << " " << e.raw;
    // Without "bytes" the width is 1.
    EXPECT_EQ(encode(entry_of_width(std::nullopt), 5), (Bytes{5}));

    struct Dec {
        int width;
        Bytes bytes;
        std::int64_t raw;
    };
    const Dec dec[] = {
        {4, {0, 3, 14, 8}, 1000},     {4, {0, 3, 14, 8, 99}, 1000}, {4, {0x13, 0x23}, 0x33},
        {2, {127, 127}, 255},         {1, {127, 5}, 127},           {4, {}, 0},
        {4, {15, 15, 15, 15}, 65535},
    };
    for (const Dec& d : dec) EXPECT_EQ(decode(entry_of_width(d.width), d.bytes), d.raw);
}

TEST(ValueBytes, WidthOneRefusesWhatDoesNotFit) {
    const auto one = entry_of_width(1);
    EXPECT_EQ(error_text<ValueError>([&] { encode(one, 128); }), "valor 128 nao cabe em 1 byte");
    EXPECT_EQ(error_text<ValueError>([&] { encode(one, -1); }), "valor -1 nao cabe em 1 byte");
    EXPECT_THROW(decode(one, Bytes{}), ValueError);
}

TEST(ValueBytes, WidthAndOffsetOfAnEntry) {
    params::spec::ParamEntry e;
    EXPECT_EQ(width(e), 1);
    EXPECT_EQ(error_text<KeyError>([&] { param_offset(e); }), "offset");
    e.offset = std::vector<int>{1, 127};
    e.bytes = 4;
    EXPECT_EQ(param_offset(e), 255);
    EXPECT_EQ(width(e), 4);
}

// ------------------------------------------------------ location table ----

using Locations = AddressData;

TEST_F(Locations, InstancesFromSectionTableKeys) {
    const LocationTable& t = block_locations();
    EXPECT_EQ(*t.get({"PatchPreamp", 1}), (Location{"Patch", 256}));
    EXPECT_EQ(*t.get({"PatchPreamp", 2}), (Location{"Patch", 320}));
    EXPECT_EQ(*t.get({"PatchFx", 4}), (Location{"Patch", 11 * 128 + 96}));
    // Digits in two places: the first run; leading zeros change nothing.
    EXPECT_EQ(*t.get({"PatchEq", 2}), (Location{"Patch", 13 * 128}));
    EXPECT_EQ(*t.get({"PatchEq", 3}), (Location{"Patch", 13 * 128 + 32}));
    // The first location met wins, in the file and across the sections.
    EXPECT_EQ(*t.get({"PatchCommon", 1}), (Location{"Patch", 0}));
    EXPECT_EQ(t.front().first, (BlockInstance{"PatchCommon", 1}));
    EXPECT_EQ(*t.get({"PatchMstDelay", 1}), (Location{"Patch2", 0}));
    EXPECT_EQ(&block_locations(), &t);
}

TEST_F(Locations, AliasesExtrasAndSystemBlocks) {
    // Aliases take the place of the same instance of their base block...
    for (int inst : {1, 4})
        for (const Area& area : {Area("temp"), Area(9)})
            EXPECT_EQ(block_address("PatchFxOctaveBass", inst, area),
                      block_address("PatchFxOctave", inst, area));
    // ...unless the base has none, or a section table places the alias itself.
    EXPECT_FALSE(has_address("PatchFxOctaveBass", 2));
    EXPECT_EQ(error_text<KeyError>([] { block_address("PatchFxOctaveBass", 2); }),
              "PatchFxOctaveBass[2] nao tem endereco publicado no MIDI Implementation");
    EXPECT_EQ(block_address("PatchFxTWahBass", 1), block_address("PatchFxTWah", 1));
    EXPECT_EQ(block_address("PatchFxTWahBass", 2), at({0x10, 0x01, 0x03, 0x00}));

    EXPECT_EQ(block_address("PatchAssign", 3), at({0x10, 0x00, 0x04, 0x00}));
    EXPECT_EQ(block_address("PatchAssign", 16, 250), at({0x21, 0x79, 0x0A, 0x40}));
    EXPECT_TRUE(has_address("PatchAssign", 16));
    EXPECT_FALSE(has_address("PatchAssign", 17));
    EXPECT_EQ(block_address("PatchMstDelay2"), at({0x10, 0x01, 0x0B, 0x00}));
    EXPECT_EQ(block_address("PatchMstDelay2", 1, 5), at({0x21, 0x7E, 0x0B, 0x00}));
    const params::spec::ParamEntry& timex2 =
        params::spec::load_spec().at("PatchMstDelay2").at("TIMEx2");
    EXPECT_EQ(block_address("PatchMstDelay2") + param_offset(timex2), at({0x10, 0x01, 0x0B, 0x02}));

    // A system block lies at base, base + stride, ... in every area.
    for (const Area& area : {Area("temp"), Area(1), Area(250)}) {
        EXPECT_EQ(block_address("SysInputName", 1, area), 32768);
        EXPECT_EQ(block_address("SysInputName", 3, area), 32768 + 2 * 256);
        EXPECT_EQ(block_address("SystemCommon", 1, area), SYSTEM_COMMON);
    }
    EXPECT_FALSE(has_address("SysInputName", 4));
    EXPECT_FALSE(has_address("SysNone", 1));
    EXPECT_EQ(system_blocks().at("SysInputName"), (SystemBlock{32768, 3, 256}));
    EXPECT_FALSE(system_blocks().contains("_comment"));

    EXPECT_EQ(error_text<KeyError>([] { block_address("PatchFx", 5); }).rfind("PatchFx[5]", 0), 0u);
    EXPECT_THROW(block_address("PatchFx", 1, 0), ValueError);
}

TEST_F(Locations, SectionTableWinsOverExtraLocations) {
    const fs::path data = writable_copy();
    write_file(data / "specs" / "Patch3.json",
               R"({"assign3": {"table": "PatchAssign", "address": [1, 0]},
                   "mstdelay": {"table": "PatchMstDelay2", "address": [0, 64]}})");
    EXPECT_EQ(block_address("PatchAssign", 3), at({0x10, 0x02, 0x01, 0x00}));
    EXPECT_EQ(block_address("PatchAssign", 4), at({0x10, 0x00, 0x04, 0x40}));
    EXPECT_EQ(block_address("PatchMstDelay2"), at({0x10, 0x02, 0x00, 0x40}));
}

// A failed build keeps nothing: once the data is mended the next call builds.
TEST_F(Locations, BadDataFailsAndIsReadAgain) {
    const fs::path data = writable_copy();
    const std::string good_patch3 = testsupport::read_file(data / "specs" / "Patch3.json");
    const std::string good_system = testsupport::read_file(data / "system_blocks.json");

    struct Case {
        fs::path file;
        std::string text;
        bool key_error;
        std::string message;  // empty: only the kind is checked
    };
    const Case cases[] = {
        {"specs/Patch3.json", R"({"demo": {"address": [2, 0]}})", true,
         "Patch3.json: demo: falta \"table\""},
        {"specs/Patch3.json", R"({"demo": {"table": "PatchSizeDemo"}})", true,
         "Patch3.json: demo: falta \"address\""},
        {"specs/Patch3.json", R"({"demo": {"table": "PatchSizeDemo", "address": "2"}})", false, ""},
        {"system_blocks.json", R"({"SysInputName": [32768, 3]})", false,
         "system_blocks.json: SysInputName deve ser uma lista [base, count, stride]"},
        {"system_blocks.json", R"({"SysInputName": [32768, 3, 1.5]})", false, ""},
        {"system_blocks.json", R"({"SysInputName": [-1, 3, 256]})", false, ""},
        {"system_blocks.json", R"({"SysInputName": [0, 3000000000, 256]})", false, ""},
    };
    for (const Case& c : cases) {
        write_file(data / c.file, c.text);
        forget_tables();
        for (int call = 0; call < 2; ++call) {  // the failure is not kept either
            SCOPED_TRACE(c.text);
            const testsupport::DataError got = data_error([] { has_address("PatchCommon"); });
            EXPECT_EQ(got.key_error, c.key_error);
            if (!c.message.empty()) {
                EXPECT_EQ(got.what, c.message);
            }
        }
        write_file(data / "specs" / "Patch3.json", good_patch3);
        write_file(data / "system_blocks.json", good_system);
        EXPECT_TRUE(has_address("PatchSizeDemo")) << c.text;
    }

    fs::rename(data / "specs" / "Patch2.json", data / "Patch2.off");
    forget_tables();
    EXPECT_THROW(block_locations(), fs::filesystem_error);
    fs::rename(data / "Patch2.off", data / "specs" / "Patch2.json");
    EXPECT_TRUE(has_address("PatchMstDelay"));
}

TEST_F(Locations, NoSystemBlocksFileMeansNoSystemLocations) {
    const fs::path data = writable_copy();
    fs::remove(data / "system_blocks.json");
    EXPECT_TRUE(system_blocks().empty());
    for (const auto& [key, loc] : block_locations()) EXPECT_NE(loc.section, SYSTEM) << key.block;
    EXPECT_TRUE(has_address("PatchCommon"));
}

TEST_F(Locations, FirstBuildFromManyThreadsGivesOneTable) {
    std::vector<const LocationTable*> seen(8);
    {
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < seen.size(); ++i)
            threads.emplace_back([&, i] { seen[i] = &block_locations(); });
        for (auto& t : threads) t.join();
    }
    for (const LocationTable* p : seen) EXPECT_EQ(p, seen[0]);
}

// ------------------------------------------------------------------ sizes ----

using Sizes = AddressData;

TEST_F(Sizes, BlockSizePerModel) {
    EXPECT_EQ(block_size("PatchSizeDemo", params::models::GT1000), 7);
    EXPECT_EQ(block_size("PatchSizeDemo", params::models::CORE), 6);
    EXPECT_EQ(block_size("PatchSizeDemo"), 7);  // no model: the GT-1000 rules
    params::models::set_current(params::models::CORE);
    EXPECT_EQ(block_size("PatchSizeDemo"), 6);
    // Nothing on the model: measured over every addressed parameter.
    EXPECT_EQ(block_size("PatchAllGt", params::models::CORE), 5);
    EXPECT_EQ(block_size("PatchWide"), 259);
    // Parameters without an offset never count; a mark of neither model drops TYPE.
    EXPECT_EQ(block_size("PatchFx"), 6);
    EXPECT_EQ(error_text<KeyError>([] { block_size("PatchNope"); }), "PatchNope");
    EXPECT_THROW(block_size("PatchNoOffset"), ValueError);
}

TEST_F(Sizes, SectionSizeFollowsTheCurrentModel) {
    // Patch3: the demo block ends farthest although it comes first.
    EXPECT_EQ(section_size("Patch3"), 256 + 7);
    params::models::set_current(params::models::CORE);
    EXPECT_EQ(section_size("Patch3"), 256 + 6);
    // Patch: the last located instance is the second EQ at 13 20, one byte long;
    // the block missing from the database is passed over.
    EXPECT_EQ(section_size("Patch"), 13 * 128 + 32 + 1);
    EXPECT_EQ(section_size("Patch4"), 0);
}

TEST_F(Sizes, SlotAndPresetNamesAreTheModelLabels) {
    EXPECT_EQ(slot_name(6), "U02-1");
    EXPECT_EQ(slot_name(6, params::models::CORE), "U006");
    EXPECT_EQ(preset_name(5, params::models::GT1000), "P02-1");
}

}  // namespace
}  // namespace zelvane::params::address
