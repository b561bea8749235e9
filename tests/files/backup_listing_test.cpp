// What a list of backups shows for each kind of file, the order of a folder's
// list, and the STOMPBOX memory names of a document.

#include <cstdlib>
#include <ctime>

#include "files/backup_test_support.h"

namespace zelvane::files::backup::testing {
namespace {

using namespace std::chrono;

LocalTime at(int y, unsigned mo, unsigned d, int h, int mi, int s, int us = 0) {
    return LocalTime(local_days(year(y) / month(mo) / day(d)) + hours(h) + minutes(mi) +
                     seconds(s) + microseconds(us));
}

// Sets the local time zone for the scope of a test.
class TimeZone {
public:
    explicit TimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~TimeZone() {
        if (old_)
            ::setenv("TZ", old_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> old_;
};

Json raw_of(std::initializer_list<int> slots) {
    Json raw = Json::object();
    for (int s : slots) raw[std::to_string(s)] = Json::object();
    return raw;
}

class BackupListing : public BackupTest {
protected:
    fs::path json_file(const std::string& name, const Json& doc) {
        return write_text(name, util::json::dump(doc));
    }
    static constexpr const char* STAMP = "20250131_142501_004512";
    std::string stamped(const std::string& tail) const { return std::string(STAMP) + tail; }
};

TEST_F(BackupListing, DescribesEveryKindOfBackup) {
    struct Case {
        std::string what;
        std::string model;
        std::string file;
        Json doc;  // null: the file holds "anything"
        std::string title, detail;
    };
    const std::vector<Case> cases = {
        {"ALL DATA, never opened", "GT-1000", "_x.alb", nullptr, "ALL DATA BACKUP",
         "Sistema, 250 patches USER, STOMPBOX e PEDALBOARD"},
        {"STOMPBOX DATA in capitals", "GT-1000", "_x.STX", nullptr, "STOMPBOX DATA BACKUP",
         "Os 10 STOMPBOX de cada bloco e os nomes"},
        {"levelling",
         "GT-1000",
         "_NIVELAR_VOLUME.json",
         {{"kind", "nivelar_volume"}, {"created", "x"}, {"items", {}}, {"raw", raw_of({23, 1, 2})}},
         "NIVELAR VOLUME",
         "3 patch(es) antes do ajuste: U01-1, U01-2, U05-3"},
        {"levelling on the ZI",
         "ZI-1000VUVI",
         "_NIVELAR_VOLUME.json",
         {{"kind", "nivelar_volume"}, {"raw", raw_of({23, 1})}},
         "NIVELAR VOLUME",
         "2 patch(es) antes do ajuste: U001, U023"},
        {"levelling over eight",
         "GT-1000",
         "_l.json",
         {{"kind", "nivelar_volume"}, {"raw", raw_of({8, 7, 6, 5, 4, 3, 2, 1})}},
         "NIVELAR VOLUME",
         "8 patch(es) antes do ajuste: U01-1, U01-2, U01-3, U01-4, U01-5, U02-1 e mais 2"},
        {"levelling over six",
         "GT-1000",
         "_l.json",
         {{"kind", "nivelar_volume"}, {"raw", raw_of({6, 5, 4, 3, 2, 1})}},
         "NIVELAR VOLUME",
         "6 patch(es) antes do ajuste: U01-1, U01-2, U01-3, U01-4, U01-5, U02-1"},
        {"levelling with a padded key",
         "GT-1000",
         "_l.json",
         {{"kind", "nivelar_volume"}, {"raw", {{" 03", 1}}}},
         "NIVELAR VOLUME",
         "1 patch(es) antes do ajuste: U01-3"},
        {"PEDALBOARD without a name",
         "GT-1000",
         "_PEDALBOARD.json",
         {{"pedalboard", true}, {"name", "   "}, {"blocks", Json::object()}},
         "PEDALBOARD",
         "Patch do PEDALBOARD (sem nome)"},
        {"PEDALBOARD name trimmed",
         "GT-1000",
         "_PEDALBOARD.json",
         {{"pedalboard", true}, {"name", "  Lead 1 "}},
         "PEDALBOARD",
         "Patch do PEDALBOARD \"Lead 1\""},
        {"slot 59",
         "GT-1000",
         "_U12-4.json",
         {{"slot", 59}, {"name", "Solo"}},
         "Patch antes do WRITE",
         "U12-4 \"Solo\""},
        {"slot as text",
         "GT-1000",
         "_U03-2.json",
         {{"slot", "12"}, {"name", nullptr}},
         "Patch antes do WRITE",
         "U03-2 (sem nome)"},
        {"slot as a fraction",
         "ZI-1000VUVI",
         "_s.json",
         {{"slot", 12.7}, {"name", 0}},
         "Patch antes do WRITE",
         "U012 (sem nome)"},
        {"complete",
         "GT-1000",
         "_BACKUP_COMPLETO.json",
         {{"slots", raw_of({1, 2, 3})}},
         "BACKUP COMPLETO",
         "3 patches USER"},
        {"raw not a map, but a slot",
         "GT-1000",
         "_s.json",
         {{"kind", "nivelar_volume"}, {"raw", Json::array()}, {"slot", 1}},
         "Patch antes do WRITE",
         "U01-1 (sem nome)"},
    };
    for (const Case& c : cases) {
        params::models::set_current(c.model);
        const fs::path p = c.doc.is_null() ? write_text(stamped(c.file), "anything at all")
                                           : json_file(stamped(c.file), c.doc);
        const auto d = describe(p);
        ASSERT_TRUE(d) << c.what;
        EXPECT_EQ(d->path, p);
        EXPECT_EQ(d->kind, c.file.ends_with(".json")  ? "json"
                           : c.file.ends_with(".alb") ? "alb"
                                                      : "stx")
            << c.what;
        EXPECT_EQ(d->when, at(2025, 1, 31, 14, 25, 1)) << c.what;
        EXPECT_EQ(d->title, c.title) << c.what;
        EXPECT_EQ(d->detail, c.detail) << c.what;
        fs::remove(p);
    }
}

TEST_F(BackupListing, FilesThatAreNoKnownBackupGiveNothing) {
    struct Case {
        std::string what;
        std::string name;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"other extension", stamped("_x.txt"), "{\"slot\": 1}"},
        {"month 13", "20251331_142501_000000_U01-1.json", "{\"slot\": 1}"},
        {"hour 24", "20250131_242501_000000.alb", ""},
        {"not JSON", stamped(".json"), "{\"slot\": "},
        {"a list", stamped(".json"), "[1]"},
        {"slot null", stamped(".json"), "{\"slot\": null}"},
        {"slot a word", stamped(".json"), "{\"slot\": \"doze\"}"},
        {"nothing of the four", stamped(".json"), "{\"name\": \"x\", \"blocks\": {}}"},
        {"slots not a map", stamped(".json"), "{\"slots\": [1]}"},
        {"levelling key not a number", stamped(".json"),
         "{\"kind\": \"nivelar_volume\", \"raw\": {\"1\": {}, \"dois\": {}}}"},
        {"byte-order mark", stamped(".json"), "\xEF\xBB\xBF{\"slot\": 1}"},
    };
    for (const Case& c : cases) {
        const fs::path p = write_text(c.name, c.text);
        EXPECT_EQ(describe(p), std::nullopt) << c.what;
        fs::remove(p);
    }
    EXPECT_EQ(describe(dir / "missing.json"), std::nullopt);
}

TEST_F(BackupListing, FileWithoutStampTakesItsModificationTime) {
    const fs::path p = write_text("old.alb", "");
    const auto utc =
        sys_days(year(2024) / 5 / 6) + hours(7) + minutes(8) + seconds(9) + milliseconds(500);
    fs::last_write_time(p, file_clock::from_sys(utc));
    {
        TimeZone tz("UTC0");
        EXPECT_EQ(describe(p)->when, at(2024, 5, 6, 7, 8, 9, 500000));
    }
    {
        TimeZone tz("BRT3");
        EXPECT_EQ(describe(p)->when, at(2024, 5, 6, 4, 8, 9, 500000));
    }
}

TEST_F(BackupListing, ListIsNewestFirst) {
    EXPECT_TRUE(list_backups(dir / "none").empty());
    const fs::path folder = dir / "backups";
    write_text("backups/20240101_000000_000000.alb", "");
    write_text("backups/20250101_000000_000001_U01-1.json", "{\"slot\": 1}");
    write_text("backups/20250101_000000_000002_U01-2.json", "{\"slot\": 2}");
    write_text("backups/20260101_000000_000000_x.txt", "");
    write_text("backups/20260101_000000_000000_bad.json",
               "{\"kind\": \"nivelar_volume\", \"raw\": {\"x\": {}}}");
    write_text("backups/sub.alb/20270101_000000_000000.alb", "");
    fs::create_directories(folder / "20280101_000000_000000.stx");
    const std::vector<BackupDescription> list = list_backups(folder);
    std::vector<std::string> names;
    for (const auto& d : list) names.push_back(d.path.filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"20250101_000000_000002_U01-2.json",
                                               "20250101_000000_000001_U01-1.json",
                                               "20240101_000000_000000.alb"}))
        << "equal times: the greater path first; a malformed levelling file is left out";
}

TEST_F(BackupListing, StompboxNamesOfARow) {
    Json row = Json::object();
    std::vector<std::string> ab = {"41", "42"};
    ab.resize(16, "20");
    row["StompBox_common%name(1)"] = ab;
    row["StompBox_common%name(2)"] = {"41", "00", "42", "7F", "43", "20"};
    row["StompBox_common%name(3)"] = std::vector<std::string>(16, "20");
    const Json doc = {{"stompBoxCommon", {Json::object(), row}}};
    const auto names = stompbox_names(doc, 1);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names.nth(0), (std::pair<std::string, std::string>{"StompBox_common%name(1)", "AB"}));
    EXPECT_EQ(*names.get("StompBox_common%name(2)"), "A B C");
    EXPECT_EQ(*names.get("StompBox_common%name(3)"), "");
    EXPECT_TRUE(stompbox_names(doc, 0).empty());
    EXPECT_TRUE(stompbox_names(doc, 2).empty()) << "past the rows";
    EXPECT_TRUE(stompbox_names(Json::object(), 0).empty());
    EXPECT_THROW(stompbox_names({{"stompBoxCommon", {{{"n", {"G1"}}}}}}, 0), ValueError);
    EXPECT_THROW(stompbox_names({{"stompBoxCommon", {{{"n", "41"}}}}}, 0), ValueError);
}

}  // namespace
}  // namespace zelvane::files::backup::testing
