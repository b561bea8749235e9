#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "device/link/simulator.h"
#include "files/tsl.h"
#include "params/address.h"
#include "params/spec.h"
#include "params/validate.h"
#include "params/value_adapter.h"
#include "support/test_support.h"
#include "ui/logic/initpatch.h"
#include "util/json.h"

namespace zelvane::files::tsl {
namespace {

using testsupport::TempDir;

const std::string COMMON = "User_patch%common";

// Blocks whose bytes another block also holds: a write of one shows in both,
// so they cannot round-trip apart.
bool shares_bytes(const std::string& key) {
    const std::string base = key.substr(0, key.find('['));
    for (const auto& same : params::address::SAME_BLOCK_AS)
        if (base == same.alias || base == same.base) return true;
    return false;
}

// A copy of `patch` with every parameter moved to another value its adapter
// offers (MASTER DELAY TIME kept inside every type's range, CHAIN ELEMENTs
// rotated), the name changed too.
params::Patch changed_everywhere(const params::Patch& patch) {
    const params::spec::ParamDatabase& db = params::spec::load_spec();
    params::Patch out = patch;
    out.name = "Todos Mudados";
    for (auto& [key, values] : out.blocks) {
        const std::string base = key.substr(0, key.find('['));
        for (auto& [name, value] : values) {
            if (name.rfind("CHAIN ELEMENT", 0) == 0) {
                value = (value.get<int>() + 1) % 49;
                continue;
            }
            if (base == "PatchMstDelay" && name == "TIME") {
                value = 700;
                continue;
            }
            // Adapters are costly to build; instances share them.
            static std::map<const params::spec::ParamEntry*, params::Adapter> adapters;
            const params::spec::ParamEntry* entry = &db.at(base).at(name);
            auto found = adapters.find(entry);
            if (found == adapters.end())
                found = adapters.emplace(entry, params::model::adapter_for(*entry)).first;
            const params::Adapter& adapter = found->second;
            if (adapter.count < 2) continue;
            for (int i = 0; i < adapter.count; ++i)
                if (adapter.value_at(i) == value) {
                    value = adapter.value_at((i + 1) % adapter.count);
                    break;
                }
        }
    }
    return out;
}

TEST(TslConvert, AnEmptyParamSetReadsAsTheInitPatch) {
    const params::Patch patch = from_param_set(ParamSet{});
    ASSERT_FALSE(patch.blocks.empty());
    EXPECT_FALSE(patch.pending.has_value());  // a full read
    EXPECT_TRUE(patch.stompbox.has_value());  // the temporary patch
    // Its JSON form, as a file holds it, gives the same record back.
    EXPECT_EQ(params::patch::from_json(params::patch::to_json(patch)), patch);
    // Compared as raw values: the table may spell a value ("0dB") where the
    // read gives the adapter's form (0).
    const params::spec::ParamDatabase& db = params::spec::load_spec();
    const auto& init = ui::initpatch::INIT();
    int compared = 0;
    for (const auto& [key, values] : patch.blocks) {
        const std::string base = key.substr(0, key.find('['));
        if (!init.contains(base)) continue;
        for (const auto& [name, value] : values) {
            const auto want = ui::initpatch::init_value(base, name);
            if (!want || name.rfind("CHAIN ELEMENT", 0) == 0) continue;
            const params::spec::ParamEntry& entry = db.at(base).at(name);
            EXPECT_EQ(params::validate::to_raw(entry, value),
                      params::validate::to_raw(entry, *want))
                << key << "." << name << " " << value << " " << *want;
            ++compared;
        }
    }
    EXPECT_GT(compared, 500);
}

TEST(TslConvert, OnlyTheBytesAParamSetHoldsChangeAndHighValuesAreMasked) {
    ParamSet ps;
    ps.insert_or_assign("Unknown%block", std::vector<std::string>{"01", "02"});
    ps.insert_or_assign(COMMON, std::vector<std::string>{"CA", "6f"});  // CA is 4A: "J"
    const params::Patch patch = from_param_set(ps);
    EXPECT_EQ(patch.name.substr(0, 2), "Jo");
    const ParamSet back = to_param_set(patch);
    EXPECT_EQ(back.keys(), blocks().keys());
    for (const auto& [name, block] : blocks()) {
        std::vector<std::string> want;
        for (const auto b : block.init) want.push_back(hex_byte(b));
        if (name == COMMON) {
            want[0] = "4A";
            want[1] = "6F";
        }
        EXPECT_EQ(back.at(name), want) << name;
    }
}

TEST(TslConvert, WithoutABaseEveryBlockComesInUpperCaseHex) {
    const ParamSet ps = to_param_set(params::Patch{});
    ASSERT_EQ(ps.keys(), blocks().keys());
    for (const auto& [name, texts] : ps) {
        ASSERT_EQ(texts.size(), blocks().at(name).init.size()) << name;
        for (const auto& t : texts) {
            ASSERT_EQ(t.size(), 2u);
            EXPECT_EQ(t, hex_byte(std::stoi(t, nullptr, 16))) << name;
        }
    }
    // An empty base is no base.
    const ParamSet empty;
    EXPECT_EQ(to_param_set(params::Patch{}, &empty), ps);
}

TEST(TslConvert, APatchGoesToALivesetAndBackUnchanged) {
    const params::Patch original = changed_everywhere(from_param_set(ParamSet{}));
    const ParamSet ps = to_param_set(original);
    const params::Patch back = from_param_set(ps);
    EXPECT_EQ(back.name, "Todos Mudados");
    int compared = 0;
    for (const auto& [key, values] : original.blocks) {
        if (shares_bytes(key)) continue;
        ASSERT_TRUE(back.blocks.contains(key)) << key;
        for (const auto& [name, value] : values) {
            EXPECT_EQ(back.blocks.at(key).at(name), value) << key << "." << name;
            ++compared;
        }
    }
    EXPECT_GT(compared, 1000);
    // And the liveset bytes are a fixed point of the two conversions.
    EXPECT_EQ(to_param_set(back), ps);
}

TEST(TslConvert, BytesNoParameterCoversComeFromTheBase) {
    // A base whose every byte is set, then the patch read from it written
    // back over it: nothing changes, covered by a parameter or not.
    ParamSet base = full_param_set(nullptr);
    base = to_param_set(changed_everywhere(from_param_set(base)));
    auto& common = base.at(COMMON);
    common.back() = "55";  // a byte past every parameter of the block
    const ParamSet again = to_param_set(from_param_set(base), &base);
    EXPECT_EQ(again, base);
}

TEST(TslFiles, WriteThenReadGivesThePatchesBack) {
    TempDir dir;
    params::Patch first = changed_everywhere(from_param_set(ParamSet{}));
    first.memo = "ao vivo";
    params::Patch second = from_param_set(ParamSet{});
    second.name = "Segundo";
    const auto path = write_tsl(dir / "set.tsl", {first, second});
    EXPECT_EQ(path, dir / "set.tsl");

    const auto [name, patches] = read_tsl(path);
    EXPECT_EQ(name, "Todos Mudados");  // no name given: the first patch's
    ASSERT_EQ(patches.size(), 2u);
    EXPECT_EQ(patches[0].memo, "ao vivo");
    EXPECT_EQ(patches[1].memo, "");
    EXPECT_EQ(patches[1].name, "Segundo");
    for (const auto& [key, values] : first.blocks) {
        if (shares_bytes(key)) continue;
        EXPECT_EQ(patches[0].blocks.at(key), values) << key;
    }
    // Each record keeps the paramSet it came from; writing the records back
    // over it gives the same file.
    ASSERT_TRUE(patches[0].tsl);
    EXPECT_EQ(patches[0].tsl, read_liveset_full(path).rows[0].param_set);
    const auto text = testsupport::read_file(path);
    write_tsl(dir / "again.tsl", patches);
    EXPECT_EQ(testsupport::read_file(dir / "again.tsl"), text);
}

TEST(TslFiles, NamesAndEmptyLivesets) {
    TempDir dir;
    write_tsl(dir / "empty.tsl", {});
    EXPECT_EQ(
        testsupport::read_file(dir / "empty.tsl"),
        R"({"name":"Editor Zelvane","formatRev":"0008","device":"GT-1000","data":[[],[],[],[]]})");
    const params::Patch unnamed;
    write_tsl(dir / "unnamed.tsl", {unnamed});
    EXPECT_EQ(read_liveset_full(dir / "unnamed.tsl").name, "Editor Zelvane");
    write_tsl(dir / "named.tsl", {unnamed}, "Show");
    EXPECT_EQ(read_liveset_full(dir / "named.tsl").name, "Show");

    const auto [name, patches] = read_tsl(dir / "empty.tsl");
    EXPECT_EQ(name, "Editor Zelvane");
    EXPECT_TRUE(patches.empty());
}

TEST(TslFiles, ReadingChecksTheDocumentLikeTheLibraryReader) {
    TempDir dir;
    // A bad revision is a liveset error once the file holds a patch, and is
    // never read in a file without patches.
    testsupport::write_file(dir / "rev.tsl",
                            R"({"name":"x","formatRev":"abc","device":"GT-1000","data":[[{}]]})");
    try {
        read_tsl(dir / "rev.tsl");
        ADD_FAILURE() << "no error";
    } catch (const TslError& e) {
        EXPECT_STREQ(e.what(), "Arquivo .tsl inválido: formatRev 'abc'.");
    }
    testsupport::write_file(dir / "rev0.tsl",
                            R"({"name":"x","formatRev":"abc","device":"GT-1000","data":[[]]})");
    EXPECT_TRUE(read_tsl(dir / "rev0.tsl").second.empty());

    testsupport::write_file(dir / "other.tsl",
                            R"({"name":"x","formatRev":"0008","device":"ZI-1000VUVI","data":[]})");
    EXPECT_THROW(read_tsl(dir / "other.tsl"), TslError);
    EXPECT_THROW(read_tsl(dir / "missing.tsl"), std::exception);
}

TEST(TslFiles, AFailedConversionLeavesTheOldFile) {
    TempDir dir;
    testsupport::write_file(dir / "keep.tsl", "old");
    params::Patch bad;
    bad.name = "x";
    bad.blocks.insert_or_assign("PatchComp", params::BlockValues{{"SW", "TALVEZ"}});
    EXPECT_THROW(write_tsl(dir / "keep.tsl", {bad}), ValueError);
    EXPECT_EQ(testsupport::read_file(dir / "keep.tsl"), "old");
}

}  // namespace
}  // namespace zelvane::files::tsl
