#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "services/appconfig.h"
#include "services/updater.h"
#include "services/updater_test_support.h"
#include "support/test_support.h"
#include "util/paths.h"

namespace zelvane::services::updater {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::vector<std::string> versions_of(const std::vector<Json>& entries) {
    std::vector<std::string> out;
    for (const Json& e : entries) out.push_back(e["versao"].get<std::string>());
    return out;
}

// A DATA folder of the test's own holding the given notes file.
class ReleaseNotes : public testsupport::UpdaterTest {
protected:
    void SetUp() override {
        UpdaterTest::SetUp();
        folder.emplace(data);
    }
    void TearDown() override { folder.reset(); }
    std::optional<util::paths::ScopedDataDir> folder;
    void notes_file(const std::string& text) {
        testsupport::write_file(data / "novidades.json", text);
    }
    void notes_of(const std::vector<std::string>& versions) {
        Json list = Json::array();
        for (const auto& v : versions) list.push_back({{"versao", v}, {"pt", "em " + v}});
        notes_file(Json{{"versoes", list}}.dump());
    }

    fs::path data = dir / "zelvane" / "data";
};

TEST_F(ReleaseNotes, AnUnusableFileGivesNoReleases) {
    EXPECT_EQ(NEWS_FILE(), data / "novidades.json");
    EXPECT_THAT(releases(), IsEmpty());  // missing
    const std::string good = R"({"versoes": [{"versao": "1.0"}]})";
    notes_file(good);
    EXPECT_EQ(releases().size(), 1u);
    for (const std::string& bad :
         {"\xEF\xBB\xBF" + good, std::string(R"({"versoes": [{"versao": "1.0\xFF"}]})"),
          std::string("{\"versoes\": ["), std::string("[]"), std::string(R"({"versoes": {}})")}) {
        notes_file(bad);
        EXPECT_THAT(releases(), IsEmpty()) << bad;
    }
}

TEST_F(ReleaseNotes, ReleasesAreSortedNewestFirstAndStable) {
    notes_file(R"({"outra": 1, "versoes": [
        {"versao": "1.9"}, {"versao": "1.10"}, {"versao": "1.2"}, 7, {"versao": ""},
        {"versao": 0}, {"versao": null}, {"data": "2025-01-01"}, {"versao": "1.2.0"},
        {"versao": "1.0"}, {"versao": "v1.0"}]})");
    EXPECT_THAT(versions_of(releases()), ElementsAre("1.10", "1.9", "1.2.0", "1.2", "1.0", "v1.0"));
}

TEST_F(ReleaseNotes, NewsSinceAVersionUpToTheRunningOne) {
    notes_of({"0.9", "1.0.0", "1.0.1", "1.0.2", "1.0.3"});
    EXPECT_THAT(versions_of(news_since("1.0.0")), ElementsAre("1.0.2", "1.0.1"));
    EXPECT_THAT(news_since("1.0.2"), IsEmpty());
    EXPECT_THAT(versions_of(news_since(nullptr)), ElementsAre("1.0.2", "1.0.1", "1.0.0", "0.9"));
    EXPECT_THAT(versions_of(news_since("0.9", "1.0.1")), ElementsAre("1.0.1", "1.0.0"));
}

TEST_F(ReleaseNotes, PendingNewsAreOfferedOnceAfterAnUpdate) {
    notes_of({"0.9", "1.0.0", "1.0.1", "1.0.2"});
    // Every write of the configuration, for this test only.
    static std::atomic<int>* writes = nullptr;
    std::atomic<int> count{0};
    writes = &count;
    static const bool hooked = [] {
        appconfig::on_set([](const std::string&) {
            if (writes) ++*writes;
        });
        return true;
    }();
    (void)hooked;

    // First run: nothing to show, the version is recorded.
    EXPECT_THAT(pending_news(), IsEmpty());
    EXPECT_EQ(appconfig::get("last_version"), "1.0.2");
    EXPECT_EQ(count, 1);
    EXPECT_THAT(pending_news(), IsEmpty());
    EXPECT_EQ(count, 1);

    appconfig::set("last_version", "1.0.0");
    EXPECT_THAT(versions_of(pending_news()), ElementsAre("1.0.2", "1.0.1"));
    EXPECT_EQ(appconfig::get("last_version"), "1.0.2");
    EXPECT_THAT(pending_news(), IsEmpty());

    // Back to an older version: nothing, but recorded.
    appconfig::set("last_version", "1.0.5");
    EXPECT_THAT(pending_news(), IsEmpty());
    EXPECT_EQ(appconfig::get("last_version"), "1.0.2");
    writes = nullptr;
}

TEST(ReleaseLines, ItemsFallBackToPortuguese) {
    const Json r = {{"versao", "1.0.2"},
                    {"pt", {"um", " dois "}},
                    {"en", Json::array()},
                    {"es", "uno"},
                    {"de", {1, true}}};
    EXPECT_THAT(items(r, "en"), ElementsAre("um", " dois "));
    EXPECT_THAT(items(r, "fr"), ElementsAre("um", " dois "));
    EXPECT_THAT(items(r, "es"), ElementsAre("uno"));
    EXPECT_THAT(items(r, "de"), ElementsAre("1", "True"));
    EXPECT_THAT(items(Json{{"versao", "1"}}, "pt"), IsEmpty());
}

TEST(ReleaseLines, ManifestNotesLoseTheirMarks) {
    const Json m = {{"notes",
                     "- primeira\n• segunda\r\n\n  -- \nterceira -\r\tquarta-feira\tx\xE2\x80\xA8"
                     "quinta\x0bsexta\xC2\x85sétima•"}};
    EXPECT_THAT(notes(m, "pt"), ElementsAre("primeira", "segunda", "terceira", "quarta-feira\tx",
                                            "quinta", "sexta", "sétima"));
    const Json by_lang = {
        {"notes", {{"pt", "- um"}, {"en", Json::array({"- one", ""})}, {"es", ""}}}};
    EXPECT_THAT(notes(by_lang, "en"), ElementsAre("- one", ""));
    EXPECT_THAT(notes(by_lang, "es"), ElementsAre("um"));
    EXPECT_THAT(notes(by_lang, "it"), ElementsAre("um"));
    EXPECT_THAT(notes(Json{{"notes", {{"en", "x"}}}}, "it"), IsEmpty());
    EXPECT_THAT(notes(Json{{"notes", 5}}, "pt"), IsEmpty());
    EXPECT_THAT(notes(Json{{"version", "1"}}, "pt"), IsEmpty());
}

TEST(ReleaseLines, VersionLineShowsWhatIsKnown) {
    EXPECT_EQ(version_line("1.0.2", Json{{"date", "2025-03-07"}, {"size", 85300000}}),
              "1.0.2 · publicada em 07/03/2025 · 85,3 MB");
    EXPECT_EQ(version_line("1.0.2"), "1.0.2");
    EXPECT_EQ(version_line("1.0.2", Json{{"date", "7/3/2025"}, {"size", 0}}), "1.0.2");
    EXPECT_EQ(version_line("1.0.2", Json{{"size", 1500000}}), "1.0.2 · 1,5 MB");
}

TEST(ReleaseLines, HumanSizeInDecimalMegabytesWithAComma) {
    const std::pair<Json, const char*> rows[] = {
        {nullptr, ""},           {0, ""},
        {1, "0,0 MB"},           {49999, "0,0 MB"},
        {999999, "1,0 MB"},      {1250000, "1,2 MB"},
        {1350000, "1,4 MB"},     {1234567890, "1234,6 MB"},
        {85300000.0, "85,3 MB"}, {"85300000", ""},
    };
    for (const auto& [n, text] : rows) EXPECT_EQ(human_size(n), text) << n.dump();
}

TEST(ReleaseLines, HumanDateOnlyFromTheWholeForm) {
    const std::pair<Json, const char*> rows[] = {
        {"2025-03-07", "07/03/2025"},
        {"2025-03-07T10:00:00Z", ""},
        {"2025-3-7", ""},
        {"2025-13-45", "45/13/2025"},
        {nullptr, ""},
        {"2025-03-07\n", ""},
        {20250307, ""},
        {"", ""},
    };
    for (const auto& [iso, text] : rows) EXPECT_EQ(human_date(iso), text) << iso.dump();
}

TEST(ReleaseLines, TheShippedNotesSpeakEveryLanguage) {
    const std::vector<Json> all = releases();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front()["versao"], "1.0.2");
    for (const char* lang : {"pt", "en", "es", "ru", "de", "fr", "it"}) {
        ASSERT_TRUE(all.front().contains(lang)) << lang;
        EXPECT_FALSE(items(all.front(), lang).empty()) << lang;
    }
}

}  // namespace
}  // namespace zelvane::services::updater
