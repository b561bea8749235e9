// .alb and .stx files on disk: the exact bytes a save writes, the loaders'
// texts for files that are no backup, the conversion of older revisions, and
// the kind of a file by its name.

#include "files/backup_test_support.h"
#include "files/tsl.h"

namespace zelvane::files::backup::testing {
namespace {

using BackupFiles = BackupTest;

std::vector<std::string> texts(std::size_t n, const std::string& t) {
    return std::vector<std::string>(n, t);
}

std::vector<std::string> init_hex(const std::string& block, std::size_t from = 0) {
    const Bytes& init = tsl::blocks().at(block).init;
    return _hex(std::span(init).subspan(from));
}

TEST_F(BackupFiles, SavedAlbMatchesTheFormatByteForByte) {
    const Json doc = {
        {"memo", "dropped"},
        {"userPatch", {{{"User_patch%common", {"41", "7F"}}, {"Extra", {1, "x"}}}}},
        {"system", {{"System_common", {"00", "0A"}}, {"Nome", {"ç", "a\"b\\c\u0001"}}}},
        {"stompBoxPatch", Json::array()},
        {"stompBoxCommon", {{{"StompBox_common%name(1)", {"20"}}}}},
        {"pedalBoardPatch", nullptr},
        {"formatRev", "0007"},
        {"device", "ZI-1000VUVI"},
    };
    const Json before = doc;
    const fs::path p = dir / "golden.alb";
    EXPECT_EQ(save_alb(p, doc), p);
    EXPECT_EQ(testsupport::read_file(p),
              "{\"system\":{\"System_common\":[\"00\",\"0A\"],\"Nome\":[\"\xC3\xA7\",\"a\\\"b\\\\c"
              "\\u0001\"]},\"userPatch\":[{\"User_patch%common\":[\"41\",\"7F\"],\"Extra\":[1,"
              "\"x\"]}],\"stompBoxPatch\":[],\"stompBoxCommon\":[{\"StompBox_common%name(1)\":"
              "[\"20\"]}],\"pedalBoardPatch\":null,\"formatRev\":\"0008\",\"device\":\"GT-1000\"}");
    EXPECT_EQ(doc, before) << "saving never changes the document";
    EXPECT_FALSE(fs::exists(dir / "golden.alb.tmp"));

    // A ZI-1000VUVI document has no PEDALBOARD part.
    save_alb(p, {{"stompBoxCommon", Json::array()},
                 {"system", Json::object()},
                 {"userPatch", Json::array()},
                 {"stompBoxPatch", Json::array()}});
    EXPECT_EQ(testsupport::read_file(p),
              R"({"system":{},"userPatch":[],"stompBoxPatch":[],"stompBoxCommon":[],)"
              R"("formatRev":"0008","device":"GT-1000"})");
}

TEST_F(BackupFiles, SavedStxHoldsExactlyItsTwoParts) {
    const fs::path p = dir / "golden.stx";
    save_stx(p, {{"stompBoxCommon", {{{"StompBox_common%name(1)", {"41"}}}}},
                 {"system", Json::object()},
                 {"stompBoxPatch", {Json::object()}}});
    EXPECT_EQ(testsupport::read_file(p),
              R"j({"stompBoxPatch":[{}],"stompBoxCommon":[{"StompBox_common%name(1)":["41"]}],)j"
              R"j("formatRev":"0008","device":"GT-1000"})j");
    EXPECT_THROW(save_stx(dir / "half.stx", {{"stompBoxPatch", Json::array()}}), KeyError);
    EXPECT_FALSE(fs::exists(dir / "half.stx"));
}

TEST_F(BackupFiles, SaveIntoAMissingFolderLeavesNothing) {
    const fs::path p = dir / "missing" / "x.alb";
    EXPECT_THROW(save_alb(p, Json::object()), fs::filesystem_error);
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST_F(BackupFiles, FilesThatAreNoBackupGetTheirTexts) {
    const std::string full_alb =
        R"({"formatRev":"0008","device":"GT-1000","system":{},"userPatch":[],)"
        R"("stompBoxPatch":[],"stompBoxCommon":[]})";
    struct Case {
        std::string what;
        std::string text;  // none: the file is missing
        bool stx;
        std::string message;  // a prefix when it ends with ": "
    };
    const std::vector<Case> cases = {
        {"byte-order mark", "\xEF\xBB\xBF" + full_alb, false, "Arquivo inválido: "},
        {"empty file", "", false, "Arquivo inválido: "},
        {"not JSON", "{\"formatRev\":", true, "Arquivo inválido: "},
        {"not UTF-8", "{\"a\":\"\xE7\"}", false, "Arquivo inválido: "},
        {"a list", "[]", false, "Arquivo inválido."},
        {"formatRev a list",
         R"({"formatRev":[8],"device":"GT-1000","stompBoxPatch":[],"stompBoxCommon":[]})", true,
         "Arquivo inválido."},
        {"formatRev an object",
         R"({"formatRev":{},"device":"GT-1000","system":{},"userPatch":[],"stompBoxPatch":[],)"
         R"("stompBoxCommon":[]})",
         false, "Arquivo inválido."},
        {"other device",
         R"({"formatRev":"0008","device":"ZI-1000VUVI","system":{},"userPatch":[],)"
         R"("stompBoxPatch":[],"stompBoxCommon":[]})",
         false, "Este arquivo não é um ALL DATA BACKUP da GT-1000."},
        {"no stompBoxCommon",
         R"({"formatRev":"0008","device":"GT-1000","system":{},"userPatch":[],"stompBoxPatch":[]})",
         false, "Este arquivo não é um ALL DATA BACKUP da GT-1000."},
        {"device not a text",
         R"({"formatRev":"0008","device":["GT-1000"],"stompBoxPatch":[],"stompBoxCommon":[]})",
         true, "Este arquivo não é um STOMPBOX DATA BACKUP da GT-1000."},
        {"a liveset as .stx", R"({"name":"x","formatRev":"0008","device":"GT-1000","data":[]})",
         true, "Este arquivo não é um STOMPBOX DATA BACKUP da GT-1000."},
    };
    for (const Case& c : cases) {
        const fs::path p = write_text("case.bin", c.text);
        try {
            c.stx ? load_stx(p) : load_alb(p);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const BackupError& e) {
            const std::string got = e.what();
            if (c.message.ends_with(": ")) {
                EXPECT_TRUE(got.starts_with(c.message) && got.size() > c.message.size())
                    << c.what << ": " << got;
            } else {
                EXPECT_EQ(got, c.message) << c.what;
            }
            if (c.what == "byte-order mark") {
                EXPECT_NE(got.find("BOM"), std::string::npos);
            }
        }
    }

    // A missing file carries the file system's failure as its cause.
    try {
        load_alb(dir / "nothing.alb");
        ADD_FAILURE() << "no error";
    } catch (const BackupError& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("Arquivo inválido: "));
        EXPECT_THROW(std::rethrow_if_nested(e), fs::filesystem_error);
    }

    // What a backup needs and nothing more.
    const std::string zi = R"({"formatRev":"0008","device":"GT-1000","system":{},"userPatch":[],)"
                           R"("stompBoxPatch":[],"stompBoxCommon":[],"memo":1})";
    EXPECT_EQ(load_alb(write_text("zi.alb", zi)), Json::parse(zi));
    const std::string stx =
        R"({"formatRev":"0008","device":"GT-1000","stompBoxPatch":[],"stompBoxCommon":[]})";
    EXPECT_EQ(load_stx(write_text("x.stx", stx)), Json::parse(stx));
}

TEST_F(BackupFiles, OlderRevisionsAreBroughtUpToDate) {
    const auto old_alb = [&](const Json& rev) {
        Json user = {{"Mine", {"01", 2}},
                     {"User_patch%mstDelay", texts(60, "11")},
                     {"User_patch%common", texts(30, "7E")},
                     {"User_patch%led", {"05", 9}}};
        Json doc = {{"formatRev", rev},
                    {"device", "GT-1000"},
                    {"system", Json::object()},
                    {"userPatch", {user, nullptr}},
                    {"stompBoxPatch", {{{"StompBox_patch%mstDelay", texts(60, "22")}}}},
                    {"stompBoxCommon", {{{"StompBox_common%name(1)", texts(16, "41")}}}},
                    {"pedalBoardPatch", {{{"PdlBd_patch%mstDelay", texts(50, "33")}}}}};
        return load_alb(write_text("old.alb", doc.dump()));
    };

    for (const Json& rev : {Json("0007"), Json("abc"), Json(nullptr), Json(""), Json("8.0"),
                            Json(true), Json(7.9), Json(0)}) {
        const Json doc = old_alb(rev);
        const Json& user = doc["userPatch"][0];
        std::vector<std::string> delay = texts(48, "11");
        for (const auto& t : init_hex("User_patch%mstDelay", 48)) delay.push_back(t);
        EXPECT_EQ(user["User_patch%mstDelay"], Json(delay)) << rev;
        // Bytes 16 to 25 of a file from before the bass chorus block hold
        // other settings; the rest of the row stays as the file has it.
        std::vector<std::string> common = texts(30, "7E");
        const auto init_common = init_hex("User_patch%common");
        std::copy(init_common.begin() + 16, init_common.begin() + 26, common.begin() + 16);
        for (std::size_t i = 30; i < init_common.size(); ++i) common.push_back(init_common[i]);
        EXPECT_EQ(user["User_patch%common"], Json(common)) << rev;
        EXPECT_EQ(user["Mine"], Json::array({"01", 2}));
        Json led = Json::array({"05", 9});
        for (const auto& t : init_hex("User_patch%led", 2)) led.push_back(t);
        EXPECT_EQ(user["User_patch%led"], led) << "entries that are not texts stay";
        EXPECT_EQ(user.size(), tsl::blocks().size() + 1) << "every block of the list is there";
        EXPECT_EQ(std::next(user.begin(), 4).key(), "User_patch%stompBox")
            << "added blocks follow the file's own, in the list's order";
        EXPECT_TRUE(doc["userPatch"][1].is_null());
        EXPECT_EQ(doc["stompBoxPatch"][0]["StompBox_patch%mstDelay"], Json(texts(48, "22")))
            << "cut, not completed";
        EXPECT_EQ(doc["pedalBoardPatch"][0]["PdlBd_patch%mstDelay"], Json(texts(48, "33")));
        EXPECT_EQ(doc["stompBoxCommon"][0]["StompBox_common%name(1)"], Json(texts(16, "41")));
        EXPECT_EQ(doc["formatRev"], rev) << "the revision read is kept";
    }

    for (const Json& rev : {Json("0008"), Json(" +08 "), Json(8), Json(8.5), Json("9")}) {
        const Json doc = old_alb(rev);
        EXPECT_EQ(doc["userPatch"][0]["User_patch%mstDelay"].size(), 60u) << rev;
        EXPECT_EQ(doc["userPatch"][0].size(), 4u) << rev;
        EXPECT_EQ(doc["stompBoxPatch"][0]["StompBox_patch%mstDelay"].size(), 60u) << rev;
    }

    // A block of the list that holds neither a list nor nothing.
    const Json bad = {{"formatRev", "0007"},
                      {"device", "GT-1000"},
                      {"system", Json::object()},
                      {"userPatch", {{{"User_patch%led", "0505"}}}},
                      {"stompBoxPatch", Json::array()},
                      {"stompBoxCommon", Json::array()}};
    try {
        load_alb(write_text("bad.alb", bad.dump()));
        ADD_FAILURE() << "no error";
    } catch (const BackupError& e) {
        EXPECT_STREQ(e.what(), "Arquivo inválido: userPatch, linha 1, bloco User_patch%led.");
    }
}

TEST_F(BackupFiles, OldStompboxFileOnlyCutsItsMasterDelay) {
    const Json doc = {{"formatRev", "0006"},
                      {"device", "GT-1000"},
                      {"stompBoxPatch", {{{"StompBox_patch%mstDelay", texts(52, "01")}}, nullptr}},
                      {"stompBoxCommon", {{{"StompBox_common%name(1)", texts(20, "41")}}}}};
    const Json got = load_stx(write_text("old.stx", doc.dump()));
    EXPECT_EQ(got["stompBoxPatch"][0], Json({{"StompBox_patch%mstDelay", texts(48, "01")}}));
    EXPECT_EQ(got["stompBoxCommon"], doc["stompBoxCommon"]);
}

TEST_F(BackupFiles, KindOfAFileByItsName) {
    struct Case {
        std::string path;
        std::string kind;
    };
    for (const Case& c : std::vector<Case>{{"a.alb", "alb"},
                                           {"/x/y/BACKUP.ALB", "alb"},
                                           {"x.Stx", "stx"},
                                           {"x.json", "json"},
                                           {"x.stx.bak", "json"},
                                           {"noext", "json"},
                                           {".alb", "json"},
                                           {"name.", "json"},
                                           {"dir.alb/file", "json"},
                                           {"..alb", "alb"}})
        EXPECT_EQ(kind_of(c.path), c.kind) << c.path;
}

}  // namespace
}  // namespace zelvane::files::backup::testing
