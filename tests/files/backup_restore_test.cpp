// The PEDALBOARD backup and write, and the restore of every kind of the
// program's own backup files into a simulated unit, in real files.

#include <cctype>

#include "device/session/gt1000_layout.h"
#include "files/backup_test_support.h"

namespace zelvane::files::backup::testing {
namespace {

using Calls = std::vector<std::pair<int, int>>;

// A whole patch image with bytes made from `seed`.
RawPatchImage image(int seed) {
    RawPatchImage out;
    int k = 0;
    for (const device::RawBlock& b : device::gt1000::raw_blocks()) {
        Bytes bytes(b.length);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = std::uint8_t((seed * 31 + k * 7 + int(i)) % 128);
        out.insert_or_assign(b.name, std::move(bytes));
        ++k;
    }
    return out;
}

Json image_json(const RawPatchImage& img) {
    Json out = Json::object();
    for (const auto& [name, bytes] : img) out[name] = bytes;
    return out;
}

std::vector<fs::path> files_in(const fs::path& folder) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

class BackupRestore : public BackupTest {
protected:
    fs::path write_json(const std::string& name, const Json& doc) {
        return write_text(name, util::json::dump(doc));
    }

    // The PEDALBOARD patch as the unit holds it, in patch_order.
    RawPatchImage pedalboard_of(const device::GT1000Simulator& unit) const {
        RawPatchImage out;
        const std::vector<std::string> order = patch_order();
        const BackupTable table = pedalboard_table();
        for (std::size_t i = 0; i < order.size(); ++i)
            out.insert_or_assign(order[i], unit.read(table[i].addr, table[i].size));
        return out;
    }

    RawPatchImage slot_of(device::GT1000& dev, int slot) { return dev.read_slot_raw(slot); }
};

TEST_F(BackupRestore, LevellingBackupRestoresItsSlotsInOrder) {
    auto dev = open();
    const fs::path p =
        write_json("20250131_142501_004512_NIVELAR_VOLUME.json",
                   {{"kind", "nivelar_volume"},
                    {"created", "2025-01-31T14:25:01"},
                    {"items", Json::array()},
                    {"raw", {{"12", image_json(image(12))}, {"3", image_json(image(3))}}}});
    Calls calls;
    const std::vector<Json> got =
        restore_json(*dev, p, [&](int d, int t) { calls.emplace_back(d, t); });
    EXPECT_EQ(got, (std::vector<Json>{3, 12}));
    EXPECT_EQ(calls, (Calls{{1, 2}, {2, 2}}));
    EXPECT_EQ(link->writes.front().addr, user_table(3).front().addr) << "slot 3 first";
    EXPECT_EQ(slot_of(*dev, 3), image(3));
    EXPECT_EQ(slot_of(*dev, 12), image(12));

    // Each key's own image: "03" is slot 3, from the image under "03".
    link->frames = 0;
    const fs::path padded = write_json(
        "pad.json", {{"kind", "nivelar_volume"}, {"raw", {{"03", image_json(image(7))}}}});
    EXPECT_EQ(restore_json(*dev, padded), std::vector<Json>{3});
    EXPECT_EQ(slot_of(*dev, 3), image(7));

    // Nothing to restore: no write, no progress.
    for (const Json& raw : {Json::object(), Json(nullptr), Json(false)}) {
        link->frames = 0;
        calls.clear();
        const fs::path none = write_json("none.json", {{"kind", "nivelar_volume"}, {"raw", raw}});
        EXPECT_TRUE(
            restore_json(*dev, none, [&](int d, int t) { calls.emplace_back(d, t); }).empty());
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(link->frames, 0u);
    }
}

TEST_F(BackupRestore, FaultyLevellingBackupWritesNothing) {
    auto dev = open();
    Json bad_image = image_json(image(1));
    bad_image["User_patch%led"][0] = 128;
    struct Case {
        std::string what;
        Json raw;
        std::string message;  // empty: any
    };
    const std::vector<Case> cases = {
        {"key not a number", {{"1", image_json(image(1))}, {"x", image_json(image(2))}}, ""},
        {"slot 251 after good ones",
         {{"1", image_json(image(1))}, {"251", image_json(image(2))}},
         "patch do usuario invalido: 251"},
        {"slot 0", {{"0", image_json(image(1))}}, "patch do usuario invalido: 0"},
        {"bad byte in the last slot", {{"1", image_json(image(1))}, {"250", bad_image}}, ""},
        {"unknown block", {{"2", {{"User_patch%bogus", {1}}}}}, ""},
        {"image not an object", {{"2", Json::array()}}, ""},
        {"raw a list", Json::array({image_json(image(1))}), "Arquivo inválido: raw."},
    };
    for (const Case& c : cases) {
        const fs::path p = write_json("bad.json", {{"kind", "nivelar_volume"}, {"raw", c.raw}});
        try {
            restore_json(*dev, p);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const ValueError& e) {
            if (!c.message.empty()) {
                EXPECT_EQ(e.what(), c.message) << c.what;
            }
        }
        EXPECT_EQ(link->frames, 0u) << c.what;
    }
}

TEST_F(BackupRestore, PedalboardBackupGoesBackIntoThePedalboard) {
    auto dev = open();
    const RawPatchImage board = image(9);
    const fs::path p =
        write_json("20250101_000000_000000_PEDALBOARD.json",
                   {{"pedalboard", true}, {"name", "Board"}, {"blocks", image_json(board)}});
    Calls calls;
    EXPECT_EQ(restore_json(*dev, p, [&](int d, int t) { calls.emplace_back(d, t); }),
              std::vector<Json>{"PEDALBOARD"});
    EXPECT_EQ(calls, (Calls{{1, 1}}));
    const RawPatchImage held = pedalboard_of(*sim);
    for (const auto& [name, bytes] : board) EXPECT_EQ(*held.get(name), bytes) << name;

    // A levelling backup that also says "pedalboard" is a levelling backup.
    const fs::path both = write_json(
        "both.json", {{"kind", "nivelar_volume"}, {"pedalboard", true}, {"raw", Json::object()}});
    EXPECT_TRUE(restore_json(*dev, both).empty());
}

TEST_F(BackupRestore, PedalboardBackupIsRefusedWithoutAPedalboardOrBlocks) {
    {
        auto dev = open("ZI-1000VUVI");
        const fs::path p = write_json(
            "board.json", {{"pedalboard", 1}, {"name", "x"}, {"blocks", image_json(image(1))}});
        try {
            restore_json(*dev, p);
            ADD_FAILURE() << "no error";
        } catch (const BackupError& e) {
            EXPECT_STREQ(e.what(),
                         "A ZI-1000VUVI não tem PEDALBOARD: este backup é de uma GT-1000.");
        }
        EXPECT_EQ(link->frames, 0u);
    }
    auto dev = open();
    EXPECT_THROW(restore_json(*dev, write_json("noblocks.json", {{"pedalboard", true}})), KeyError);
    Json bad = image_json(image(1));
    bad["User_patch3%stompBox"].back() = -1;
    EXPECT_THROW(
        restore_json(*dev, write_json("bad.json", {{"pedalboard", true}, {"blocks", bad}})),
        ValueError);
    EXPECT_EQ(link->frames, 0u);
}

TEST_F(BackupRestore, ForeignFilesAreRefused) {
    auto dev = open();
    struct Case {
        std::string what;
        std::string text;
        std::string message;  // a prefix when it ends with ": "
    };
    const std::vector<Case> cases = {
        {"name and blocks only", R"({"name": "x", "blocks": {}})",
         "Este arquivo não é um backup do Editor Zelvane."},
        {"pedalboard false", R"({"pedalboard": false, "blocks": {}})",
         "Este arquivo não é um backup do Editor Zelvane."},
        {"an .alb document",
         R"({"system": {}, "userPatch": [], "formatRev": "0008", "device": "GT-1000"})",
         "Este arquivo não é um backup do Editor Zelvane."},
        {"a list", "[1]", "Arquivo inválido."},
        {"not JSON", "{\"slot\": ", "Arquivo inválido: "},
    };
    for (const Case& c : cases) {
        try {
            restore_json(*dev, write_text("foreign.json", c.text));
            ADD_FAILURE() << c.what << ": no error";
        } catch (const BackupError& e) {
            if (c.message.ends_with(": "))
                EXPECT_TRUE(std::string(e.what()).starts_with(c.message)) << c.what;
            else
                EXPECT_EQ(e.what(), c.message) << c.what;
        }
    }
    EXPECT_EQ(link->frames, 0u);
}

TEST_F(BackupRestore, SlotAndCompleteBackupsGoThroughTheSession) {
    auto dev = open();
    EXPECT_EQ(restore_json(
                  *dev, write_json("one.json",
                                   {{"slot", 4}, {"name", "x"}, {"blocks", image_json(image(4))}})),
              std::vector<Json>{4});
    EXPECT_EQ(slot_of(*dev, 4), image(4));

    Calls calls;
    const fs::path all = write_json(
        "all.json", {{"slots", {{"2", image_json(image(2))}, {"1", image_json(image(1))}}}});
    EXPECT_EQ(restore_json(*dev, all, [&](int d, int t) { calls.emplace_back(d, t); }),
              (std::vector<Json>{1, 2}));
    EXPECT_EQ(calls, (Calls{{1, 2}, {2, 2}}));
    EXPECT_EQ(slot_of(*dev, 2), image(2));

    link->frames = 0;
    EXPECT_THROW(
        restore_json(*dev, write_json("bad.json", {{"slot", 0}, {"blocks", Json::object()}})),
        ValueError);
    EXPECT_EQ(link->frames, 0u);
}

TEST_F(BackupRestore, WritePedalboardSkipsWhatTheImageLacks) {
    auto dev = open();
    const BackupTable table = pedalboard_table();
    const BackupTableEntry common = table.front();
    ASSERT_EQ(common.name, "PdlBd_patch%common");
    sim->write(common.addr, Bytes(std::size_t(common.size), 5));
    RawPatchImage img = image(3);
    img.erase("User_patch%common");
    img.insert_or_assign("User_patch%led", Bytes{1, 2});  // shorter than the block
    write_pedalboard(*dev, img);

    std::vector<Address> want;
    for (const BackupTableEntry& e : table)
        if (e.name != "PdlBd_patch%common") want.push_back(e.addr);
    std::vector<Address> got;
    for (const Sent& s : link->writes) got.push_back(s.addr);
    EXPECT_EQ(got, want) << "patch_order, with the second efct block before its master delay";
    EXPECT_EQ(sim->read(common.addr, common.size), Bytes(std::size_t(common.size), 5));
    const auto led = std::find_if(table.begin(), table.end(),
                                  [](const auto& e) { return e.name == "PdlBd_patch%led"; });
    EXPECT_EQ(sim->read(led->addr, 3), (Bytes{1, 2, 0}));
}

TEST_F(BackupRestore, PedalboardBackupFile) {
    auto dev = open();
    RawPatchImage board = image(6);
    const Bytes name = {'M', 'y', ' ', 'B', 'o', 'a', 'r', 'd',
                        0,   'H', ' ', ' ', ' ', ' ', ' ', ' '};
    std::copy(name.begin(), name.end(), board.at("User_patch%common").begin());
    write_pedalboard(*dev, board);

    const fs::path folder = dir / "a" / "backups";
    const fs::path first = backup_pedalboard(*dev, folder);
    const fs::path second = backup_pedalboard(*dev, folder);
    EXPECT_NE(first, second);
    EXPECT_EQ(files_in(folder), (std::vector<fs::path>{first, second}));
    EXPECT_EQ(first.parent_path(), folder);
    EXPECT_TRUE(testsupport::stamped_as(first.filename().string(), "_PEDALBOARD.json")) << first;

    Json blocks = Json::object();
    for (const device::RawBlock& b : device::gt1000::raw_blocks())
        blocks[b.name] = board.at(b.name);
    const std::string text = testsupport::read_file(first);
    EXPECT_EQ(text, "{\"pedalboard\": true, \"name\": \"My Board H\", \"blocks\": " +
                        util::json::dump(blocks) + "}");

    // The file restores what it holds.
    write_pedalboard(*dev, image(1));
    EXPECT_EQ(restore_json(*dev, first), std::vector<Json>{"PEDALBOARD"});
    for (const auto& [block, bytes] : board) EXPECT_EQ(*pedalboard_of(*sim).get(block), bytes);

    // A read that fails writes no file.
    link->abort();
    EXPECT_THROW(backup_pedalboard(*dev, folder), device::PortLost);
    EXPECT_EQ(files_in(folder).size(), 2u);
}

}  // namespace
}  // namespace zelvane::files::backup::testing
