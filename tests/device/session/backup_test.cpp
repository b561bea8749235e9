// Slot backups against the simulated unit, in real files: the file's name and
// form, a backup taken before a WRITE and restored byte for byte, the forms
// restore accepts, and files it refuses without writing anything.

#include "support/gt1000_peer.h"
#include "support/memory_support.h"
#include "util/errors.h"

namespace zelvane::device::sessiontest {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

class Backups : public RealDataSession {
protected:
    static std::vector<fs::path> files_in(const fs::path& dir) {
        std::vector<fs::path> out;
        if (!fs::exists(dir)) return out;
        for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path());
        std::sort(out.begin(), out.end());
        return out;
    }

    static Json image_json(const files::tsl::RawPatchImage& image) {
        Json out = Json::object();
        for (const auto& [name, bytes] : image) out[name] = bytes;
        return out;
    }

    fs::path write_json(const std::string& name, const Json& doc) {
        const fs::path p = dir / name;
        testsupport::write_file(p, util::json::dump(doc));
        return p;
    }

    testsupport::TempDir dir;
};

TEST_F(Backups, FileIsNamedByStampAndSlotLabel) {
    struct Case {
        std::string model;
        std::string label;
    };
    for (const Case& c : {Case{"GT-1000", "U01-1"}, Case{"ZI-1000VUVI", "U001"}}) {
        auto s = identified(c.model);
        const fs::path folder = dir / c.model / "backups";  // made with its parents
        const fs::path p = s->backup_slot(1, folder);
        EXPECT_EQ(p.parent_path(), folder);
        EXPECT_TRUE(testsupport::stamped_as(p.filename().string(), "_" + c.label + ".json")) << p;
        EXPECT_EQ(files_in(folder), std::vector<fs::path>{p}) << "no temporary file left";
        EXPECT_EQ(testsupport::read_file(p).rfind("{\"slot\": 1, \"name\": \"", 0), 0u);
    }
}

TEST_F(Backups, FileHoldsTheSlotNameAndImageOnOneLine) {
    auto s = identified();
    const auto image = pattern(4);
    store(*s, 17, image);
    const Bytes name = {'R', 'o', 'c', 'k', 0,   'X', 127, 'Y',
                        ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    sim->write(peer(*s)._area_address("Patch", 0, 17), name);
    auto want = image;
    std::copy(name.begin(), name.end(), want.at("User_patch%common").begin());

    const std::string text = testsupport::read_file(s->backup_slot(17, dir.path()));
    EXPECT_EQ(text.find('\n'), std::string::npos);
    const Json doc = Json::parse(text);
    EXPECT_EQ(util::json::dump(doc), text) << "one-line form with \", \" and \": \"";
    ASSERT_EQ(doc.size(), 3u);
    EXPECT_EQ(doc["slot"], 17);
    EXPECT_EQ(doc["name"], "Rock X Y");
    EXPECT_EQ(doc["blocks"], image_json(want));  // every block, in layout order

    sim->write(peer(*s)._area_address("Patch", 0, 18), Bytes(16, ' '));
    EXPECT_EQ(Json::parse(testsupport::read_file(s->backup_slot(18, dir.path())))["name"], "");
}

TEST_F(Backups, TwoBackupsOfOneSlotGetTwoFiles) {
    auto s = identified();
    const fs::path a = s->backup_slot(2, dir.path());
    const fs::path b = s->backup_slot(2, dir.path());
    EXPECT_NE(a, b);
    EXPECT_EQ(files_in(dir.path()).size(), 2u);
}

TEST_F(Backups, SlotWriteKeepsABackupThatRestoresByteForByte) {
    auto s = identified();
    const auto stored = pattern(5);
    store(*s, 3, stored);
    store(*s, "temp", pattern(6));

    const auto path = s->write_temp_to_slot(3, dir / "backups");
    ASSERT_TRUE(path);
    EXPECT_TRUE(fs::exists(*path));
    EXPECT_EQ(s->read_slot_raw(3), pattern(6)) << "the WRITE stored the temporary patch";

    std::vector<std::pair<int, int>> calls;
    EXPECT_EQ(s->restore(*path, [&](int d, int t) { calls.emplace_back(d, t); }),
              std::vector<int>{3});
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1, 1}}));
    const Json doc = Json::parse(testsupport::read_file(*path));
    EXPECT_EQ(image_json(s->read_slot_raw(3)), doc["blocks"]);
    EXPECT_EQ(s->read_slot_raw(3), stored);
    EXPECT_EQ(s->read_area("temp"), pattern(6)) << "restore leaves the temporary patch alone";
}

TEST_F(Backups, SlotWriteWithoutFolderOrConfirmation) {
    auto s = identified();
    std::size_t before = link->sent().size();
    EXPECT_EQ(s->write_temp_to_slot(129), std::nullopt);
    auto w = writes_from(before);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].address, gt1000::PATCH_WRITE);
    EXPECT_EQ(w[0].data, (Bytes{1, 0}));
    EXPECT_TRUE(link->requests().empty()) << "no backup read without a folder";

    // A unit that does not echo the WRITE: the backup made before it stays.
    s->write_timeout = 0.1;
    link->configure([](auto& k) {
        k.drop_if = [](const sysex::ParsedSysex& p) { return p.address == gt1000::PATCH_WRITE; };
    });
    try {
        s->write_temp_to_slot(7, dir.path());
        FAIL() << "no error";
    } catch (const DeviceError& e) {
        EXPECT_STREQ(e.what(), "A pedaleira não confirmou a gravação em U02-2.");
    }
    const auto left = files_in(dir.path());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0].filename().string().ends_with("_U02-2.json"));

    // A slot outside the user slots is no WRITE target at all.
    before = link->sent().size();
    EXPECT_THROW(s->write_temp_to_slot(0), ValueError);
    EXPECT_THROW(s->write_temp_to_slot(251, dir.path()), ValueError);
    EXPECT_EQ(link->sent().size(), before);
}

TEST_F(Backups, RestoreOfAllSlotsGoesInSlotOrder) {
    auto s = identified();
    const fs::path p = write_json(
        "all.json", {{"slots", {{"10", image_json(pattern(10))}, {"2", image_json(pattern(2))}}}});
    std::vector<std::pair<int, int>> calls;
    EXPECT_EQ(s->restore(p, [&](int d, int t) { calls.emplace_back(d, t); }),
              (std::vector<int>{2, 10}));
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
    const auto w = link->writes();
    ASSERT_FALSE(w.empty());
    EXPECT_EQ(w.front().address, peer(*s)._area_address("Patch", 0, 2));
    EXPECT_EQ(w.back().address,
              peer(*s)._area_address("Patch3", gt1000::raw_blocks().back().offset, 10));
    EXPECT_EQ(s->read_slot_raw(2), pattern(2));
    EXPECT_EQ(s->read_slot_raw(10), pattern(10));
}

TEST_F(Backups, RestoreTakesSectionsWhenBlocksAreEmpty) {
    auto s = identified();
    const Bytes patch3 = {9, 8, 7, 6, 5};
    const fs::path p = write_json("one.json", {{"slot", " 4 "},
                                               {"name", ""},
                                               {"blocks", Json::object()},
                                               {"sections", {{"Patch3", patch3}}}});
    EXPECT_EQ(s->restore(p), std::vector<int>{4});
    const auto w = link->writes();
    ASSERT_EQ(w.size(), 1u);  // the first block of Patch3 alone
    EXPECT_EQ(w[0].address, peer(*s)._area_address("Patch3", 0, 4));
    EXPECT_EQ(w[0].data, patch3);
}

TEST_F(Backups, RefusedFilesWriteNothing) {
    auto s = identified();
    const Json good = image_json(pattern(1));
    Json bad_byte = good;
    bad_byte["User_patch3%stompBox"].back() = 128;

    struct Case {
        std::string what;
        Json doc;
        bool key_error;
        std::string message;  // empty: any
    };
    const std::vector<Case> cases = {
        {"pedalboard backup",
         {{"pedalboard", true}, {"name", "x"}, {"blocks", good}},
         true,
         "slots"},
        {"empty object", Json::object(), true, "slots"},
        {"a list", Json::array({good}), true, "slots"},
        {"no blocks, no sections",
         {{"slot", 3}, {"name", "x"}, {"blocks", nullptr}},
         true,
         "sections"},
        {"slot 0", {{"slot", 0}, {"blocks", good}}, false, "patch do usuario invalido: 0"},
        {"slot 251 after good slots",
         {{"slots", {{"1", good}, {"2", good}, {"251", good}}}},
         false,
         "patch do usuario invalido: 251"},
        {"slot as words", {{"slot", "three"}, {"blocks", good}}, false, ""},
        {"slot 2.5", {{"slot", 2.5}, {"blocks", good}}, false, ""},
        {"slot true", {{"slot", true}, {"blocks", good}}, false, ""},
        {"member name not a number", {{"slots", {{"1", good}, {"x", good}}}}, false, ""},
        {"byte 128 in the last slot", {{"slots", {{"1", good}, {"9", bad_byte}}}}, false, ""},
        {"negative byte", {{"slot", 1}, {"blocks", {{"User_patch%led", {1, -1}}}}}, false, ""},
        {"byte as text", {{"slot", 1}, {"blocks", {{"User_patch%led", {"7"}}}}}, false, ""},
        {"byte as fraction", {{"slot", 1}, {"blocks", {{"User_patch%led", {1.5}}}}}, false, ""},
        {"unknown block",
         {{"slots", {{"1", good}, {"2", {{"User_patch%bogus", {1}}}}}}},
         false,
         ""},
        {"block not a list", {{"slot", 1}, {"blocks", {{"User_patch%led", 5}}}}, false, ""},
        {"image not an object", {{"slots", {{"1", Json::array()}}}}, false, ""},
        {"slots not an object", {{"slots", Json::array()}}, false, ""},
    };
    for (const Case& c : cases) {
        const fs::path p = write_json("bad.json", c.doc);
        try {
            s->restore(p);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const KeyError& e) {
            EXPECT_TRUE(c.key_error) << c.what;
            EXPECT_EQ(e.what(), c.message) << c.what;
        } catch (const ValueError& e) {
            EXPECT_FALSE(c.key_error) << c.what;
            if (!c.message.empty()) {
                EXPECT_EQ(e.what(), c.message) << c.what;
            }
        }
    }
    testsupport::write_file(dir / "text.json", "{\"slot\": 1, ");
    EXPECT_THROW(s->restore(dir / "text.json"), ValueError);
    testsupport::write_file(dir / "latin1.json",
                            "{\"slot\": 1, \"name\": \"\xE7\", \"blocks\": {}}");
    EXPECT_THROW(s->restore(dir / "latin1.json"), ValueError);
    EXPECT_THROW(s->restore(dir / "missing.json"), fs::filesystem_error);
    EXPECT_TRUE(link->writes().empty());
}

TEST_F(Backups, AllSlotsGoIntoOneFileThatRestores) {
    // 250 slots are many messages: the plain simulator link, which keeps no
    // record of them.
    sim = std::make_shared<GT1000Simulator>();
    auto s = std::make_unique<GT1000>(std::make_shared<SimTransport>(sim), 0.3);
    store(*s, 1, pattern(1));
    store(*s, 250, pattern(250));
    int calls = 0;
    std::pair<int, int> last;
    const fs::path p = s->backup_all(dir / "full", [&](int d, int t) {
        ++calls;
        last = {d, t};
    });
    // Named like every program backup, so a second one never overwrites it.
    EXPECT_EQ(p.parent_path(), dir / "full");
    EXPECT_TRUE(testsupport::stamped_as(p.filename().string(), "_BACKUP_COMPLETO.json")) << p;
    EXPECT_EQ(calls, 250);
    EXPECT_EQ(last, std::make_pair(250, 250));
    const Json doc = Json::parse(testsupport::read_file(p));
    ASSERT_EQ(doc["slots"].size(), 250u);
    EXPECT_EQ(doc["slots"].begin().key(), "1");
    EXPECT_EQ(doc["slots"]["250"], image_json(pattern(250)));

    store(*s, 250, pattern(7));
    const auto restored = s->restore(p);
    EXPECT_EQ(restored.size(), 250u);
    EXPECT_EQ(restored.back(), 250);
    EXPECT_EQ(s->read_slot_raw(250), pattern(250));
}

}  // namespace
}  // namespace zelvane::device::sessiontest
