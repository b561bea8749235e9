#include <QCryptographicHash>
#include <QString>

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "services/net.h"
#include "services/updater.h"
#include "services/updater_test_support.h"
#include "util/errors.h"
#include "util/paths.h"

namespace zelvane::services::updater {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testsupport::AnswerServer;
using testsupport::ConnStep;
using testsupport::ScriptedServer;

std::string sha256(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

std::string installer_bytes(std::size_t n) {
    std::string b(n, '\0');
    for (std::size_t i = 0; i < n; ++i) b[i] = char((i * 7 + 3) % 251);
    return b;
}

// Everything in the temporary folder, so a test sees what a download left.
std::vector<fs::path> temp_entries() {
    std::vector<fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(util::paths::temp_dir()))
        out.push_back(e.path());
    return out;
}

class UpdateDownload : public testsupport::UpdaterTest {
protected:
    void SetUp() override {
        UpdaterTest::SetUp();
        seams.platform({"mac", "arm64"});
        seams.endpoints({server.url("/update.json"), {}});
        server.set("/setup.dmg", body);
        before = temp_entries();
    }
    Json offer(const std::string& version = "1.1.0") const {
        return {{"version", version},
                {"url", server.url("/setup.dmg")},
                {"sha256", sha256(body)},
                {"size", 0}};
    }
    // True when the download left nothing behind.
    bool nothing_left() const { return temp_entries() == before; }

    AnswerServer server;
    const std::string body = installer_bytes(200000);
    std::vector<fs::path> before;
};

TEST_F(UpdateDownload, AVerifiedInstallerLandsInAPrivateFolder) {
    std::vector<std::pair<std::int64_t, std::int64_t>> calls;
    int asked = 0;
    const fs::path file = download(
        offer(), [&](std::int64_t done, std::int64_t total) { calls.emplace_back(done, total); },
        [&] {
            ++asked;
            return false;
        });
    EXPECT_EQ(file.filename(), "EditorZelvane-Setup-1.1.0.dmg");
    EXPECT_EQ(file.parent_path().parent_path(), util::paths::temp_dir());
    EXPECT_EQ(fs::status(file.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(testsupport::read_file(file), body);
    EXPECT_EQ(server.user_agent("/setup.dmg"), "EditorZelvane/1.0.2");
    ASSERT_FALSE(calls.empty());
    EXPECT_GT(calls.front().first, 0);
    EXPECT_EQ(calls.back().first, 200000);
    for (const auto& [done, total] : calls) EXPECT_EQ(total, 200000);
    EXPECT_EQ(asked, int(calls.size()) + 1);  // before every read, the last one empty
    // Without callbacks too; each download gets a folder of its own.
    const fs::path again = download(offer());
    EXPECT_NE(again.parent_path(), file.parent_path());
    EXPECT_EQ(testsupport::read_file(again), body);
}

TEST_F(UpdateDownload, TheFileNameKeepsTheVersionsDigitsAndDots) {
    const std::pair<const char*, const char*> rows[] = {
        {"1.0.3", "EditorZelvane-Setup-1.0.3.dmg"},
        {"v1.2.3-beta", "EditorZelvane-Setup-1.2.3.dmg"},
        {"2.0 (build 7)", "EditorZelvane-Setup-2.07.dmg"},
        {"beta", "EditorZelvane-Setup-.dmg"},
        {"../../1.0", "EditorZelvane-Setup-....1.0.dmg"},
    };
    for (const auto& [version, name] : rows) EXPECT_EQ(download(offer(version)).filename(), name);
    seams.platform({"win", "x86_64"});
    EXPECT_EQ(download(offer("1.0.3")).filename(), "EditorZelvane-Setup-1.0.3.exe");
}

TEST_F(UpdateDownload, ADigestThatIsNotSixtyFourHexDigitsStopsBeforeConnecting) {
    const std::string good = sha256(body);
    for (const Json& sha :
         {Json(good.substr(1)), Json(good + "0"), Json(good.substr(0, 30) + " " + good.substr(31)),
          Json(""), Json(nullptr), Json(64), Json(std::string(64, 'g'))}) {
        Json m = offer();
        m["sha256"] = sha;
        try {
            download(m);
            ADD_FAILURE() << sha.dump();
        } catch (const ValueError& e) {
            EXPECT_STREQ(e.what(), "manifesto sem SHA-256 do instalador");
        }
    }
    Json m = offer();
    m.erase("sha256");
    EXPECT_THROW(download(m), ValueError);
    EXPECT_EQ(server.hits("/setup.dmg"), 0);
    EXPECT_TRUE(nothing_left());
    // Upper-case digits are the same digest.
    m["sha256"] = QString::fromStdString(good).toUpper().toStdString();
    EXPECT_EQ(testsupport::read_file(download(m)), body);
}

TEST_F(UpdateDownload, AWrongDigestLeavesNothing) {
    Json m = offer();
    m["sha256"] = std::string(64, '0');
    try {
        download(m);
        ADD_FAILURE();
    } catch (const ValueError& e) {
        EXPECT_STREQ(e.what(), "o arquivo baixado não confere com o da versão publicada");
    }
    EXPECT_TRUE(nothing_left());
}

TEST_F(UpdateDownload, ACancelEndsQuietlyAndLeavesNothing) {
    // Already true at the start: the connection is made all the same.
    EXPECT_THROW(download(offer(), {}, [] { return true; }), InterruptedError);
    EXPECT_EQ(server.hits("/setup.dmg"), 1);
    EXPECT_TRUE(nothing_left());
    int pieces = 0;
    try {
        download(
            offer(), [&](std::int64_t, std::int64_t) { ++pieces; }, [&] { return pieces >= 2; });
        ADD_FAILURE();
    } catch (const InterruptedError& e) {
        EXPECT_STREQ(e.what(), "");
    }
    EXPECT_EQ(pieces, 2);
    EXPECT_TRUE(nothing_left());
}

TEST_F(UpdateDownload, TheTotalComesFromTheLengthElseTheManifest) {
    // No Content-Length: the manifest's size, or 0.
    const std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
    ScriptedServer raw({}, ConnStep::reply(head + "\r\n" + body));
    Json m = offer();
    m["url"] = raw.url("http", "/setup.dmg");
    for (const Json& size : {Json(nullptr), Json(0), Json(123)}) {
        if (size.is_null())
            m.erase("size");
        else
            m["size"] = size;
        std::vector<std::int64_t> totals;
        download(m, [&](std::int64_t, std::int64_t total) { totals.push_back(total); });
        ASSERT_FALSE(totals.empty());
        for (std::int64_t t : totals) EXPECT_EQ(t, size.is_number() ? size.get<int>() : 0);
    }
}

TEST_F(UpdateDownload, FailuresPassUnchangedAndLeaveNothing) {
    // An error status, as the server sent it.
    Json m = offer();
    m["url"] = server.url("/nao-ha.dmg");
    try {
        download(m);
        ADD_FAILURE();
    } catch (const HttpStatusError& e) {
        EXPECT_EQ(e.status(), 404);
    }
    // A length that is no whole number: libcurl itself refuses one without
    // digits; one it reads past its digits is refused here.
    struct Length {
        const char* text;
        bool curl_refuses;
    };
    for (const Length& length : {Length{"doze", true}, Length{"200000x", false}}) {
        ScriptedServer bad(
            {}, ConnStep::reply("HTTP/1.1 200 OK\r\nContent-Length: " + std::string(length.text) +
                                "\r\nConnection: close\r\n\r\n" + body));
        m["url"] = bad.url("http", "/setup.dmg");
        if (length.curl_refuses)
            EXPECT_THROW(download(m), TransportError);
        else
            EXPECT_THROW(download(m), ValueError);
    }
    // The server closes early.
    ScriptedServer cut({}, ConnStep::reply("HTTP/1.1 200 OK\r\nContent-Length: 200000\r\n\r\n" +
                                           body.substr(0, 70000)));
    m["url"] = cut.url("http", "/setup.dmg");
    EXPECT_THROW(download(m), TransportError);
    // A server that never answers.
    ScriptedServer stall({}, ConnStep::silent());
    seams.timeouts({2, 1});
    m["url"] = stall.url("http", "/setup.dmg");
    try {
        download(m);
        ADD_FAILURE();
    } catch (const TransportError& e) {
        EXPECT_EQ(e.kind(), TransportKind::Timeout);
    }
    EXPECT_TRUE(nothing_left());
}

TEST(UpdateInstaller, InnoSetupArgumentsByLanguage) {
    EXPECT_THAT(install_args("en"), ElementsAre("/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART",
                                                "/SP-", "/LANG=english", "/RELAUNCH=1"));
    EXPECT_EQ(install_args("ja")[4], "/LANG=brazilianportuguese");
    EXPECT_EQ(install_args("pt")[4], "/LANG=brazilianportuguese");
    EXPECT_EQ(install_args("it")[4], "/LANG=italian");
}

TEST(UpdateInstaller, StartsTheDiskImageOrTheInstallerAndNothingElsewhere) {
    ScopedTestSeams seams;
    std::vector<std::vector<std::string>> started;
    seams.launcher([&](const std::vector<std::string>& argv) { started.push_back(argv); });
    // This system has no installer of its own.
    EXPECT_THROW(run_installer("/tmp/x/EditorZelvane-Setup-1.1.0.dmg", "en"), ValueError);
    EXPECT_TRUE(started.empty());
    seams.platform({"mac", "arm64"});
    run_installer("/tmp/x/EditorZelvane-Setup-1.1.0.dmg", "en");
    seams.platform({"win", "x86_64"});
    run_installer("C:/t/EditorZelvane-Setup-1.1.0.exe", "de");
    EXPECT_THAT(started, ElementsAre(ElementsAre("open", "/tmp/x/EditorZelvane-Setup-1.1.0.dmg"),
                                     ElementsAre("C:/t/EditorZelvane-Setup-1.1.0.exe",
                                                 "/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART",
                                                 "/SP-", "/LANG=german", "/RELAUNCH=1")));
    seams.launcher(
        [](const std::vector<std::string>&) { throw std::runtime_error("não iniciou"); });
    EXPECT_THROW(run_installer("C:/t/x.exe", "pt"), std::runtime_error);
}

TEST(UpdateInstaller, TheMutexIsMadeOnce) {
    EXPECT_FALSE(held_mutex());
    hold_mutex();
    ASSERT_TRUE(held_mutex());
    const auto first = held_mutex();
    hold_mutex();
    EXPECT_EQ(held_mutex(), first);
#if !defined(_WIN32)
    EXPECT_EQ(*first, 0);
#endif
}

// The whole road on this machine: check, offer, download, verified file.
TEST_F(UpdateDownload, CheckOfferDownloadOverHttpsWithTheBundle) {
    AnswerServer https(true);
    net::ScopedBundlePath bundle(testsupport::test_certs().ca);
    net::ScopedKeychainExport no_keychain(nullptr);
    const Json m = {{"version", "1.1.0"},
                    {"date", "2026-02-03"},
                    {"mac",
                     {{"arm64",
                       {{"url", https.url("/EditorZelvane-arm64.dmg")},
                        {"sha256", sha256(body)},
                        {"size", body.size()}}},
                      {"x86_64", {{"url", https.url("/x.dmg")}}}}}};
    https.set("/update.json", m.dump());
    https.set("/EditorZelvane-arm64.dmg", body);
    seams.endpoints({https.url("/update.json"), {}});
    const auto found = check(true);
    ASSERT_TRUE(found);
    EXPECT_FALSE(skipped(found));
    const fs::path file = download(*found);
    EXPECT_EQ(testsupport::read_file(file), body);
    EXPECT_EQ(file.filename(), "EditorZelvane-Setup-1.1.0.dmg");
    EXPECT_EQ(https.hits("/x.dmg"), 0);
}

}  // namespace
}  // namespace zelvane::services::updater
