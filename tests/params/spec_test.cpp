#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "params/spec.h"
#include "support/data_guard.h"
#include "support/error_checks.h"
#include "support/test_support.h"
#include "util/errors.h"
#include "util/paths.h"

namespace zelvane::params::spec {
namespace {

using testsupport::TempDir;
using testsupport::write_file;

std::vector<std::string> labels(const ValueMap& m) {
    return m.keys();
}

// A copy of the basic fixture that a test may change.
struct DataCopy {
    TempDir dir;
    DataCopy() {
        fs::copy(testsupport::fixture("data_basic"), dir.path(), fs::copy_options::recursive);
    }
    fs::path operator/(const std::string& rel) const { return dir / rel; }
};

TEST(LoadSpec, BlocksInFileOrderSkippingNonBlocks) {
    auto db = build_database(testsupport::fixture("data_basic"));
    EXPECT_EQ(db->keys(), (std::vector<std::string>{"Patch", "PatchCommon", "PatchDelay",
                                                    "PatchEfct", "PatchFx", "PatchFxChorus"}));
    const Block& common = db->at("PatchCommon");
    EXPECT_FALSE(common.contains("_comment"));
    EXPECT_EQ(common.at("PATCH LEVEL").get("_note"), Json("kept"));
    // Section-table entries are kept as entries too.
    EXPECT_EQ(db->at("Patch").at("PatchEfct").get("table"), Json("PatchEfct"));
    for (const auto& [bname, block] : *db)
        for (const auto& [pname, e] : block) {
            EXPECT_EQ(e.loc, std::make_pair(bname, pname));
            EXPECT_TRUE(e.has("values"));
        }
}

TEST(LoadSpec, OverridesMergeReplaceAndAdd) {
    auto db = build_database(testsupport::fixture("data_basic"));
    const Block& fx = db->at("PatchFx");
    // Merge: OFF 0, ON 1 with ON 2, AUTO 3.
    const ParamEntry& sw = fx.at("SW");
    EXPECT_EQ(labels(sw.values), (std::vector<std::string>{"OFF", "ON", "AUTO"}));
    EXPECT_EQ(sw.values.at("ON"), 2);
    EXPECT_EQ(sw.values.at("AUTO"), 3);
    // An offset in an override never moves a parameter its block file places.
    const ParamEntry& type = fx.at("TYPE");
    EXPECT_EQ(*type.offset, (std::vector<int>{0, 1}));
    EXPECT_EQ(type.hint, "tipo do efeito");
    // overrides_ui merged into the override: ROTARY added, range replaced.
    EXPECT_EQ(labels(type.values),
              (std::vector<std::string>{"CHORUS", "FLANGER", "PHASER", "ROTARY"}));
    EXPECT_EQ(type.value_range->hi, 3);
    // A new parameter goes at the end, with empty values and no width.
    const Block& delay = db->at("PatchDelay");
    EXPECT_EQ(delay.back().first, "TAP");
    const ParamEntry& tap = delay.at("TAP");
    EXPECT_EQ(*tap.offset, (std::vector<int>{0, 12}));
    EXPECT_TRUE(tap.values.empty());
    EXPECT_FALSE(tap.bytes.has_value());
    EXPECT_EQ(tap.width(), 1);
}

TEST(LoadSpec, ReplaceValues) {
    DataCopy d;
    write_file(d / "overrides.json",
               R"({"PatchFx": {"SW": {"values": {"ON": 2, "AUTO": 3}, "replace_values": true}}})");
    auto db = build_database(d.dir.path());
    EXPECT_EQ(labels(db->at("PatchFx").at("SW").values), (std::vector<std::string>{"ON", "AUTO"}));
    // Falsy replace_values merges; an empty text is falsy too.
    for (const char* falsy : {"0", "\"\"", "null", "[]"}) {
        write_file(d / "overrides.json",
                   std::string(R"({"PatchFx": {"SW": {"values": {"ON": 2}, "replace_values": )") +
                       falsy + "}}}");
        db = build_database(d.dir.path());
        EXPECT_EQ(labels(db->at("PatchFx").at("SW").values),
                  (std::vector<std::string>{"OFF", "ON"}))
            << falsy;
    }
}

TEST(LoadSpec, InstancesTunerAndAliases) {
    auto db = build_database(testsupport::fixture("data_basic"));
    EXPECT_EQ(db->instances.at("PatchFxChorus"), 4);
    EXPECT_EQ(db->instances.at("SysInputSelect"), 10);
    EXPECT_FALSE(db->instances.contains("SysCommon"));
    EXPECT_FALSE(db->instances.contains("SysSingle"));
    EXPECT_EQ(db->instances.at("PatchAssign"), 16);

    const ValueMap& tuner = db->at("PatchCommon").at("TUNER OUT").values;
    EXPECT_EQ(labels(tuner),
              (std::vector<std::string>{"OFF", "TUNER/MANUAL", "TUNER", "TUNER (2)"}));
    EXPECT_EQ(tuner.at("TUNER/MANUAL"), 1);
    EXPECT_EQ(tuner.at("TUNER"), 2);

    // Both old and new name: the old goes. Only the old name: it stays.
    const Block& efct = db->at("PatchEfct");
    EXPECT_FALSE(efct.contains("ROUTING(**)"));
    EXPECT_TRUE(efct.contains("ROUTING"));
    EXPECT_TRUE(efct.contains("FX EXPANSION(*)"));
    EXPECT_FALSE(db->at("PatchCommon").contains("N/A(fixed value)15"));
    EXPECT_EQ(PARAM_ALIAS().at({"PatchEfct", "ROUTING(**)"}), "ROUTING");
}

TEST(LoadSpec, TunerLabelsNeedBothForms) {
    DataCopy d;
    write_file(d / "specs/PatchFx.json", R"j({
        "A": {"offset": [0, 0], "value_range": [0, 1], "values": {"OFF": 0, "TUNER": 1}},
        "B": {"offset": [0, 1], "value_range": [0, 1], "values": {"OFF": 0, "TUNER (1)": 1}}})j");
    write_file(d / "overrides.json", "{}");
    write_file(d / "overrides_ui.json", "{}");
    auto db = build_database(d.dir.path());
    EXPECT_EQ(labels(db->at("PatchFx").at("A").values), (std::vector<std::string>{"OFF", "TUNER"}));
    EXPECT_EQ(labels(db->at("PatchFx").at("B").values),
              (std::vector<std::string>{"OFF", "TUNER (1)"}));
}

TEST(LoadSpec, RepairsValueSequences) {
    auto db = build_database(testsupport::fixture("data_basic"));
    const ValueMap& rate = db->at("PatchFxChorus").at("RATE").values;
    EXPECT_EQ(rate.at("BPM 1/1"), 101);
    EXPECT_EQ(rate.at("BPM 1/2"), 102);
    EXPECT_EQ(db->at("PatchDelay").at("TIME").values.at("1/32"), 2001);
}

TEST(LoadSpec, BadInputFailsNamingTheCulprit) {
    struct Case {
        const char* file;
        const char* text;
        const char* expected;  // a piece of the message
        bool key_error;
    };
    const Case cases[] = {
        {"overrides.json", R"({"PatchNada": {"X": {"value_range": [0, 1]}}})", "PatchNada", true},
        {"overrides.json", R"({"PatchFx": {"NEW": {"value_range": [0, 1]}}})", "offset", true},
        {"overrides.json", R"({"PatchFx": {"NEW": {"offset": [0, 9]}}})", "value_range", true},
        {"overrides.json", R"({"PatchFx": {"SW": {"replace_values": true}}})", "values", true},
        {"overrides_ui.json", R"({"PatchFx": {"SW": {"values": {}}}})", "value_range", true},
        {"specs/PatchFx.json", "{not json", "PatchFx.json", false},
        {"specs/PatchFx.json", R"({"SW": 3})", "PatchFx.SW", false},
        {"system_blocks.json", R"({"SysX": [1, 2]})", "SysX", false},
    };
    for (const auto& c : cases) {
        DataCopy d;
        write_file(d / c.file, c.text);
        SCOPED_TRACE(std::string(c.file) + " " + c.text);
        const testsupport::DataError got =
            testsupport::data_error([&] { build_database(d.dir.path()); });
        EXPECT_EQ(got.key_error, c.key_error) << got.what;
        EXPECT_NE(got.what.find(c.expected), std::string::npos) << got.what;
    }
}

TEST(LoadSpec, OptionalFilesMayBeMissingButOverridesMayNot) {
    DataCopy d;
    fs::remove(d / "overrides_ui.json");
    fs::remove(d / "system_blocks.json");
    auto db = build_database(d.dir.path());
    EXPECT_EQ(labels(db->at("PatchFx").at("TYPE").values),
              (std::vector<std::string>{"CHORUS", "FLANGER", "PHASER"}));
    fs::remove(d / "overrides.json");
    EXPECT_THROW(build_database(d.dir.path()), fs::filesystem_error);
}

// The guard tests and benchmarks swap folders with: every table is built
// from the folder in place, during the guard and after it.
TEST(LoadSpec, TablesFollowTheDataGuardThereAndBack) {
    const std::size_t real_blocks = load_spec().size();
    const auto real_liveset = device::tsl::blocks().size();
    {
        const testsupport::ScopedData fixture(testsupport::fixture("data_device"));
        EXPECT_LT(load_spec().size(), real_blocks);
        EXPECT_LT(device::tsl::blocks().size(), real_liveset);
    }
    EXPECT_EQ(load_spec().size(), real_blocks);
    EXPECT_EQ(device::tsl::blocks().size(), real_liveset);
}

// load_spec: one build under concurrent first calls; a failed build is retried.
TEST(LoadSpec, BuildsOnceAndRetriesAfterFailure) {
    DataCopy d;
    fs::rename(d / "overrides.json", d / "overrides.json.off");
    const testsupport::ScopedData data(d.dir.path());

    std::atomic<int> failures{0};
    {
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([&] {
                try {
                    load_spec();
                } catch (const fs::filesystem_error&) {
                    failures.fetch_add(1);
                }
            });
        for (auto& t : threads) t.join();
    }
    EXPECT_EQ(failures.load(), 8);
    EXPECT_EQ(INSTANCES().size(), 7u);

    fs::rename(d / "overrides.json.off", d / "overrides.json");
    std::vector<const ParamDatabase*> seen(8);
    {
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([&, i] { seen[std::size_t(i)] = &load_spec(); });
        for (auto& t : threads) t.join();
    }
    for (auto* p : seen) EXPECT_EQ(p, seen[0]);
    EXPECT_EQ(INSTANCES().at("PatchFxChorus"), 4);
    // Later calls read no file: removing the folder changes nothing.
    fs::remove_all(d / "specs");
    EXPECT_EQ(&load_spec(), seen[0]);
}

TEST(AtomicWrite, WholeTargetAndNoTemporaryLeft) {
    TempDir dir;
    const fs::path target = dir / "a.json";
    EXPECT_EQ(atomic_write_text(target, "{\"v\": 1}\n"), target);
    EXPECT_EQ(testsupport::read_file(target), "{\"v\": 1}\n");
    atomic_write_text(target, "Ação");
    EXPECT_EQ(testsupport::read_file(target), "Ação");
    atomic_write_text(target, "Ação", "latin-1");
    EXPECT_EQ(testsupport::read_file(target), "A\xe7\xe3o");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 1u);
}

TEST(AtomicWrite, FailureLeavesTargetAsItWas) {
    TempDir dir;
    const fs::path target = dir / "a.json";
    atomic_write_text(target, "old");
    // The target's folder is a file: nothing can be created there.
    EXPECT_THROW(atomic_write_text(target / "x", "new"), fs::filesystem_error);
    // A target that is a folder: the rename fails, the temporary is removed.
    fs::create_directories(dir / "d.json" / "inner");
    EXPECT_THROW(atomic_write_text(dir / "d.json", "new"), fs::filesystem_error);
    EXPECT_THROW(atomic_write_text(target, "ü€", "latin-1"), ValueError);
    EXPECT_EQ(testsupport::read_file(target), "old");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 2u);
}

TEST(AtomicWrite, ConcurrentWritersNeverCorruptTheTarget) {
    TempDir dir;
    const fs::path target = dir / "shared.json";
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            const std::string text(20000 + std::size_t(t), char('a' + t));
            for (int i = 0; i < 20; ++i) atomic_write_text(target, text);
        });
    for (auto& th : threads) th.join();
    const std::string got = testsupport::read_file(target);
    ASSERT_GE(got.size(), 20000u);
    EXPECT_EQ(got.size(), 20000u + std::size_t(got[0] - 'a'));
    EXPECT_EQ(got.find_first_not_of(got[0]), std::string::npos);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 1u);
}

}  // namespace
}  // namespace zelvane::params::spec
