#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "services/appconfig.h"
#include "services/branding.h"
#include "services/updater.h"
#include "services/updater_detail.h"
#include "services/updater_test_support.h"
#include "util/errors.h"

namespace zelvane::services::updater {
namespace {

using testsupport::AnswerServer;
using testsupport::ConnStep;
using testsupport::ScopedEnv;
using testsupport::ScriptedServer;

const std::string SHA(64, 'a');

std::string manifest(const std::string& version, const Json& mac = nullptr,
                     const Json& extra = Json::object()) {
    Json m = {{"version", version}, {"date", "2026-01-02"}, {"size", 1}};
    if (!mac.is_null()) m["mac"] = mac;
    for (auto it = extra.begin(); it != extra.end(); ++it) m[it.key()] = it.value();
    return m.dump();
}

Json arm_entry(const std::string& url, const Json& size = 12345678) {
    return {{"arm64", {{"url", url}, {"sha256", SHA}, {"size", size}}}};
}

class UpdateCheck : public testsupport::UpdaterTest {
protected:
    void SetUp() override {
        UpdaterTest::SetUp();
        seams.platform({"mac", "arm64"});
        seams.endpoints({main.url("/update.json"), {backup.url("/")}});
    }
    AnswerServer main, backup;
};

TEST(UpdateVersions, ParseKeepsTheFirstThreeDigitRuns) {
    using V = std::vector<std::uint64_t>;
    const std::pair<Json, V> rows[] = {
        {"1.0.2", {1, 0, 2}},   {"rel-2.10", {2, 10}},
        {"1.2.3.4", {1, 2, 3}}, {"1.0.2-beta3", {1, 0, 2}},
        {"01.002", {1, 2}},     {"", {0}},
        {nullptr, {0}},         {"beta", {0}},
        {1.5, {1, 5}},          {3, {3}},
        {"v٣.١", {3, 1}},       {true, {0}},
    };
    for (const auto& [v, expected] : rows) EXPECT_EQ(parse(v), expected) << v.dump();
}

TEST(UpdateVersions, NewerComparesFromTheLeftAndTheShorterIsOlder) {
    EXPECT_TRUE(newer("1.0.10", "1.0.9"));
    EXPECT_FALSE(newer("1.0.2", "1.0.2"));
    EXPECT_FALSE(newer("1.0.2.9", "1.0.2"));
    EXPECT_TRUE(newer("1.0.2", "1.0"));
    EXPECT_FALSE(newer("1.0", "1.0.2"));
    EXPECT_TRUE(newer("1.1", "1.0.2"));
    // However many digits a number has.
    EXPECT_TRUE(newer("1.100000000000000000000001", "1.100000000000000000000000"));
    EXPECT_FALSE(newer("1.0100", "1.100"));
    // Against the running version by default.
    EXPECT_TRUE(newer("1.0.3"));
    EXPECT_FALSE(newer(branding::APP_VERSION.data()));
}

TEST_F(UpdateCheck, OnlyALoopbackTestAddressReplacesTheManifestAddress) {
    const std::string ours = main.url("/update.json");
    EXPECT_EQ(manifest_url(), ours);
    EXPECT_EQ(_manifest_urls(ours), (std::vector<std::string>{ours, backup.url("/update.json")}));
    for (const char* ignored : {"http://localhost:8080/u.json", "https://127.0.0.1:1/u.json",
                                "http://127.0.0.1/u.json", ""}) {
        ScopedEnv env(std::string(TEST_ENV), ignored);
        EXPECT_EQ(manifest_url(), ours) << ignored;
    }
    ScopedEnv env(std::string(TEST_ENV), "http://127.0.0.1:9/teste.json");
    EXPECT_EQ(manifest_url(), "http://127.0.0.1:9/teste.json");
    EXPECT_EQ(_manifest_urls(manifest_url()), std::vector<std::string>{manifest_url()});
}

TEST_F(UpdateCheck, FallbackBasesLoseTheirFinalSlashes) {
    seams.endpoints(
        {"https://a.invalid/update.json", {"https://b.invalid///", "https://c.invalid"}});
    EXPECT_EQ(
        _manifest_urls("https://a.invalid/update.json"),
        (std::vector<std::string>{"https://a.invalid/update.json", "https://b.invalid/update.json",
                                  "https://c.invalid/update.json"}));
    EXPECT_EQ(_manifest_urls("https://outro.invalid/u.json"),
              std::vector<std::string>{"https://outro.invalid/u.json"});
}

TEST_F(UpdateCheck, InstallerAddressesMustBeHttpsOrLoopbackUnderATestAddress) {
    seams.endpoints({"https://a.invalid/update.json", {}});
    EXPECT_TRUE(_allowed("https://cdn.invalid/x.dmg"));
    EXPECT_FALSE(_allowed("HTTPS://cdn.invalid/x.dmg"));
    EXPECT_FALSE(_allowed("http://cdn.invalid/x.dmg"));
    EXPECT_FALSE(_allowed("http://127.0.0.1:8/x.dmg"));
    EXPECT_FALSE(_allowed("file:///tmp/x.dmg"));
    ScopedEnv env(std::string(TEST_ENV), "http://127.0.0.1:9/teste.json");
    EXPECT_TRUE(_allowed("http://127.0.0.1:8/x.dmg"));
    EXPECT_FALSE(_allowed("http://localhost:8/x.dmg"));
}

TEST_F(UpdateCheck, AFailingAddressPassesToTheFallback) {
    backup.set("/update.json", manifest("1.0.2"));
    struct Row {
        const char* name;
        std::function<void()> main_answer;
    };
    std::string big = manifest("9.0.0", nullptr, {{"pad", std::string(300000, 'x')}});
    const Row rows[] = {
        {"404", [] {}},
        {"500", [&] { main.set("/update.json", "{}", 500); }},
        {"cut at the read limit", [&] { main.set("/update.json", big); }},
        {"byte-order mark", [&] { main.set("/update.json", "\xEF\xBB\xBF" + manifest("9.0.0")); }},
        {"not UTF-8", [&] { main.set("/update.json", R"({"version": "9.0.0", "x": "\xE9"})"); }},
        {"not JSON", [&] { main.set("/update.json", "<html>"); }},
    };
    int asked = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.main_answer();
        const auto m = fetch_manifest();
        ASSERT_TRUE(m);
        EXPECT_EQ((*m)["version"], "1.0.2");
        EXPECT_EQ((*m)["url"], "");
        EXPECT_EQ(backup.hits("/update.json"), ++asked);
    }
    EXPECT_EQ(main.user_agent("/update.json"), "EditorZelvane/1.0.2");
    EXPECT_EQ(main.cache_control("/update.json"), "no-cache");
}

TEST_F(UpdateCheck, ASilentAddressTimesOutAndTheFallbackAnswers) {
    ScriptedServer silent({}, ConnStep::silent());
    backup.set("/update.json", manifest("1.0.2"));
    seams.endpoints({silent.url("http", "/update.json"), {backup.url("/")}});
    seams.timeouts({1, 5});
    EXPECT_TRUE(fetch_manifest());
    EXPECT_EQ(silent.connections(), 1);
}

TEST_F(UpdateCheck, AnyJsonAnswerEndsTheFetch) {
    backup.set("/update.json", manifest("1.0.2"));
    for (const char* body : {"[]", "{}", R"({"version": ""})", R"({"version": 0})", "null"}) {
        main.set("/update.json", body);
        EXPECT_FALSE(fetch_manifest()) << body;
    }
    EXPECT_EQ(backup.hits("/update.json"), 0);
    seams.endpoints({"", {}});
    EXPECT_FALSE(fetch_manifest());
}

TEST_F(UpdateCheck, TheOfferCarriesThisProcessorsEntryOverTheManifest) {
    const Json mac = {{"arm64", {{"url", "https://cdn.invalid/a.dmg"}, {"sha256", SHA}}},
                      {"x86_64", {{"url", "https://cdn.invalid/x.dmg"}, {"size", 7}}}};
    main.set("/update.json", manifest("1.1.0", mac, {{"notes", "novo"}}));
    const auto m = fetch_manifest();
    ASSERT_TRUE(m);
    EXPECT_EQ(*m, (Json{{"version", "1.1.0"},
                        {"date", "2026-01-02"},
                        {"size", 0},
                        {"mac", mac},
                        {"notes", "novo"},
                        {"url", "https://cdn.invalid/a.dmg"},
                        {"sha256", SHA}}));
    seams.platform({"mac", "x86_64"});
    const auto intel = fetch_manifest();
    ASSERT_TRUE(intel);
    EXPECT_EQ((*intel)["url"], "https://cdn.invalid/x.dmg");
    EXPECT_EQ((*intel)["sha256"], "");
    EXPECT_EQ((*intel)["size"], 7);
    // Windows reads its own key, in the same shape.
    seams.platform({"win", "x86_64"});
    main.set("/update.json",
             manifest("1.1.0", nullptr,
                      {{"win", {{"x86_64", {{"url", "https://cdn.invalid/s.exe"}}}}}}));
    ASSERT_TRUE(fetch_manifest());
    EXPECT_EQ((*fetch_manifest())["url"], "https://cdn.invalid/s.exe");
}

TEST_F(UpdateCheck, NoUsableEntryHidesANewerVersionAndReportsAnEqualOne) {
    const Json unusable[] = {
        arm_entry("http://cdn.invalid/a.dmg"),
        {{"x86_64", {{"url", "https://cdn.invalid/x.dmg"}}}},
        {{"arm64", "https://cdn.invalid/a.dmg"}},
        {{"arm64", {{"sha256", SHA}}}},
        Json::object(),
        nullptr,
    };
    for (const Json& mac : unusable) {
        SCOPED_TRACE(mac.dump());
        main.set("/update.json", manifest("1.1.0", mac));
        EXPECT_FALSE(fetch_manifest());
        EXPECT_FALSE(check(true));
        EXPECT_FALSE(last_manifest());  // a manual check reads as failed
        main.set("/update.json", manifest("1.0.2", mac));
        const auto m = fetch_manifest();
        ASSERT_TRUE(m);
        EXPECT_EQ((*m)["url"], "");
        EXPECT_EQ((*m)["size"], 1);  // the received size stays
    }
    // A system with no installer never gets an offer.
    seams.platform({});
    main.set("/update.json", manifest("1.1.0", arm_entry("https://cdn.invalid/a.dmg")));
    EXPECT_FALSE(fetch_manifest());
}

TEST_F(UpdateCheck, AFailedCheckLeavesNoManifestBehind) {
    main.set("/update.json", manifest("1.0.2"));
    EXPECT_FALSE(check(true));
    ASSERT_TRUE(last_manifest());
    main.set("/update.json", manifest("1.1.0", Json::array({"https://cdn.invalid/a.dmg"})));
    appconfig::set("update_checked", 1);
    EXPECT_THROW(fetch_manifest(), ValueError);
    EXPECT_THROW(check(true), ValueError);
    EXPECT_FALSE(last_manifest());
    EXPECT_EQ(appconfig::get("update_checked"), 1);
    // A non-map under another system's key is not this system's business.
    seams.platform({"win", "x86_64"});
    EXPECT_FALSE(check(true));
}

TEST_F(UpdateCheck, CheckRecordsTheTimeAndThePublishedDetailsOfTheRunningVersion) {
    main.set("/update.json", manifest("1.0.2", arm_entry("https://cdn.invalid/a.dmg", 999)));
    const double before = double(std::time(nullptr));
    EXPECT_FALSE(check());
    EXPECT_GE(appconfig::get("update_checked").get<double>(), before);
    EXPECT_TRUE(appconfig::get("update_checked").is_number_float());
    // The entry's size, as this computer has a usable entry.
    EXPECT_EQ(appconfig::get("installed_info"),
              (Json{{"version", "1.0.2"}, {"date", "2026-01-02"}, {"size", 999}}));
    EXPECT_EQ(current_info(), appconfig::get("installed_info"));

    Json versions = {{"1.0.2", {{"date", "2025-03-07"}}}};
    main.set("/update.json",
             manifest("1.1.0", arm_entry("https://cdn.invalid/a.dmg"), {{"versions", versions}}));
    const auto offer = check();
    ASSERT_TRUE(offer);
    EXPECT_EQ((*offer)["version"], "1.1.0");
    EXPECT_EQ(last_manifest(), offer);
    EXPECT_EQ(appconfig::get("installed_info"),
              (Json{{"version", "1.0.2"}, {"date", "2025-03-07"}, {"size", 0}}));
}

TEST_F(UpdateCheck, SwitchedOffUpdatesCheckOnlyWhenAsked) {
    seams.endpoints({"", {}});
    EXPECT_FALSE(enabled());
    EXPECT_FALSE(check());
    EXPECT_EQ(appconfig::get("update_checked"), nullptr);
    main.set("/update.json", manifest("1.0.2"));
    seams.endpoints({main.url("/update.json"), {}});
    ASSERT_TRUE(enabled());
    check();
    ASSERT_TRUE(last_manifest());
    seams.endpoints({"", {}});
    EXPECT_FALSE(check(true));
    EXPECT_FALSE(last_manifest());
    EXPECT_TRUE(appconfig::get("update_checked").is_number());
}

TEST_F(UpdateCheck, SkippingMatchesTheVersionExactly) {
    skip(Json{{"version", "1.0.3"}});
    EXPECT_EQ(appconfig::get("update_skipped"), "1.0.3");
    EXPECT_TRUE(skipped(Json{{"version", "1.0.3"}}));
    EXPECT_FALSE(skipped(Json{{"version", "1.0.4"}}));
    EXPECT_FALSE(skipped(std::nullopt));
    EXPECT_FALSE(skipped(Json::object()));
}

TEST_F(UpdateCheck, InstalledDetailsCountOnlyForTheRunningVersion) {
    remember_installed(std::nullopt);
    remember_installed(Json::object());
    EXPECT_EQ(appconfig::get("installed_info"), nullptr);
    remember_installed(Json{{"version", "1.0.1"}, {"date", "2025-01-01"}, {"size", 5}});
    EXPECT_EQ(appconfig::get("installed_info"),
              (Json{{"version", "1.0.1"}, {"date", "2025-01-01"}, {"size", 5}}));
    EXPECT_FALSE(current_info());
    remember_installed(Json{{"version", "1.0.2"}});
    EXPECT_EQ(current_info(), (Json{{"version", "1.0.2"}, {"date", ""}, {"size", 0}}));
    appconfig::set("installed_info", "1.0.2");
    EXPECT_FALSE(current_info());
}

TEST(UpdateVersionInfo, TheManifestItselfOrItsVersionsEntry) {
    const Json m = {{"version", "1.0.3"},
                    {"date", "2026-01-01"},
                    {"versions", {{"1.0.3", {{"date", "x"}}}, {"1.0.2", {{"size", 9}}}}}};
    EXPECT_EQ(version_info(m, "1.0.3"), m);
    EXPECT_EQ(version_info(m, "1.0.2"), (Json{{"size", 9}}));
    EXPECT_EQ(version_info(m, "1.0.1"), Json::object());
    EXPECT_EQ(version_info(std::nullopt, "1.0.2"), Json::object());
}

TEST_F(UpdateCheck, ChecksFromSeveralThreadsAgree) {
    main.set("/update.json", manifest("1.1.0", arm_entry("https://cdn.invalid/a.dmg")));
    std::atomic<int> offers{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 6; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < 3; ++k)
                if (check(true)) ++offers;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(offers, 18);
    ASSERT_TRUE(last_manifest());
    EXPECT_EQ((*last_manifest())["url"], "https://cdn.invalid/a.dmg");
}

TEST(UpdateManifestJson, StrictUtf8JsonWithinADepth) {
    using detail::strict_json;
    EXPECT_TRUE(strict_json(R"({"a": [1, 2]})"));
    EXPECT_FALSE(strict_json("\xEF\xBB\xBF{}"));
    EXPECT_FALSE(strict_json("{\"a\": \"\xC3\"}"));
    EXPECT_FALSE(strict_json("{} x"));
    EXPECT_TRUE(strict_json(std::string(200, '[') + std::string(200, ']')));
    EXPECT_FALSE(strict_json(std::string(100000, '[') + std::string(100000, ']')));
}

}  // namespace
}  // namespace zelvane::services::updater
