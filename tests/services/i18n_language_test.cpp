#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "services/appconfig.h"
#include "services/i18n.h"
#include "services/i18n_detail.h"
#include "services/i18n_support.h"
#include "services/services_support.h"
#include "support/test_support.h"
#include "util/paths.h"

namespace zelvane::services::i18n {
namespace {

namespace fs = std::filesystem;
using testsupport::ScopedEnv;
using testsupport::TempDir;

// A configuration folder of its own and no ZELVANE_LANG.
class LanguageChoice : public ::testing::Test {
protected:
    fs::path folder() const { return appconfig::PATH().parent_path(); }
    fs::path ini() const { return folder() / "language.ini"; }
    void write_ini(const std::string& bytes) const { testsupport::write_file(ini(), bytes); }
    void write_config(const std::string& json) const {
        testsupport::write_file(appconfig::PATH(), json);
    }
    std::optional<std::string> config_text() const {
        if (!fs::exists(appconfig::PATH())) return std::nullopt;
        return testsupport::read_file(appconfig::PATH());
    }
    Json stored() const { return appconfig::get("language"); }

    TempDir home_;
    ScopedEnv appdata_{"APPDATA", home_.path().string()};
    ScopedEnv lang_{"ZELVANE_LANG", std::nullopt};
};

TEST_F(LanguageChoice, EnvironmentWinsAndLeavesEverythingOnDisk) {
    write_config(R"({"language": "de"})");
    write_ini("language=french\n");
    ScopedEnv env("ZELVANE_LANG", "en");
    EXPECT_EQ(_read_choice(), "en");
    EXPECT_EQ(config_text(), R"({"language": "de"})");
    EXPECT_TRUE(fs::exists(ini()));
}

TEST_F(LanguageChoice, EnvironmentValueThatIsNotACodeIsIgnored) {
    write_config(R"({"language": "ru"})");
    for (const char* value : {"EN", "en-US", "en_US", "pt-BR", "", " en"}) {
        ScopedEnv env("ZELVANE_LANG", value);
        EXPECT_EQ(_read_choice(), "ru") << value;
    }
}

TEST_F(LanguageChoice, InstallerFileIsReadOnceStoredAndDeleted) {
    struct Case {
        const char* ini;
        const char* expected;
        std::optional<std::string> stored;  // the configuration key afterwards
    };
    // The configuration holds "it" before each case, so "it" means the file
    // gave nothing.
    const Case cases[] = {
        {"language=BrazilianPortuguese\n", "pt", "pt"},
        {"[Setup]\r\nlanguage = en\r\n", "en", "en"},
        {"Language=English\n", "it", "it"},
        {"language=japanese\n", "it", "it"},
        {"default_language=german\n", "de", "de"},
        {"language=french\nlanguage=german\n", "fr", "fr"},
        {"", "it", "it"},
        {"language=\n", "it", "it"},
        {"language=EN", "en", "en"},
        {"language=pt_BR", "it", "it"},
        // Undecodable bytes are dropped, not replaced, so the word closes up.
        {"lang\xFF"
         "uage=\xC3"
         "en",
         "en", "en"},
    };
    for (const Case& c : cases) {
        write_config(R"({"language": "it"})");
        write_ini(c.ini);
        EXPECT_EQ(_read_choice(), c.expected) << c.ini;
        EXPECT_FALSE(fs::exists(ini())) << c.ini;
        EXPECT_EQ(stored(), Json(*c.stored)) << c.ini;
    }
}

TEST_F(LanguageChoice, ConfigurationDecidesLastThenPortuguese) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"language": "ru"})", "ru"}, {R"({"language": "xx"})", "pt"},
        {R"({"language": "EN"})", "pt"}, {R"({"language": "en-US"})", "pt"},
        {R"({"language": 3})", "pt"},    {R"({"language": ["en"]})", "pt"},
        {R"({"language": null})", "pt"}, {R"({"other": "en"})", "pt"},
        {R"(["language", "en"])", "pt"}, {"not json", "pt"},
    };
    for (const auto& [config, expected] : cases) {
        write_config(config);
        EXPECT_EQ(_read_choice(), expected) << config;
        EXPECT_EQ(config_text(), config) << "the stored value is left alone";
    }
    fs::remove(appconfig::PATH());
    EXPECT_EQ(_read_choice(), "pt");
}

TEST_F(LanguageChoice, InstallerPathThatIsNotAFileIsSkipped) {
    write_config(R"({"language": "es"})");
    fs::create_directories(ini());
    EXPECT_EQ(_read_choice(), "es");
    EXPECT_TRUE(fs::is_directory(ini()));
}

TEST_F(LanguageChoice, UnreadableOrUndeletableFileStaysForTheNextStart) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads and deletes every file";
    write_config(R"({"language": "es"})");
    write_ini("language=german\n");
    ::chmod(ini().c_str(), 0);
    EXPECT_EQ(_read_choice(), "es");
    EXPECT_TRUE(fs::exists(ini()));
    ::chmod(ini().c_str(), 0644);

    ::chmod(folder().c_str(), 0555);
    EXPECT_EQ(_read_choice(), "es") << "the language is not taken when the file cannot go";
    ::chmod(folder().c_str(), 0755);
    EXPECT_TRUE(fs::exists(ini()));
    EXPECT_EQ(stored(), Json("es"));
    EXPECT_EQ(_read_choice(), "de");
}

TEST_F(LanguageChoice, CurrentIsFixedByItsFirstCall) {
    const std::string first(current());
    EXPECT_TRUE(is_language(first));
    write_config(first == "ru" ? R"({"language": "de"})" : R"({"language": "ru"})");
    ScopedEnv env("ZELVANE_LANG", first == "fr" ? "it" : "fr");
    EXPECT_EQ(current(), first);
}

TEST_F(LanguageChoice, SetLanguageStoresForTheNextStartOnly) {
    testing::ScopedLanguage run("en");
    set_language("de");
    EXPECT_EQ(stored(), Json("de"));
    EXPECT_EQ(current(), "en");
    const auto before = config_text();
    for (const char* bad : {"pt-BR", "EN", "", "xx"}) set_language(bad);
    EXPECT_EQ(config_text(), before);
}

TEST(LanguageTables, OrderAndInstallerNames) {
    EXPECT_EQ(LANGS.front().code, "pt");
    EXPECT_EQ(LANGS[3].name, "Русский");
    for (const auto& entry : INSTALLER) EXPECT_TRUE(is_language(entry.code)) << entry.name;
    EXPECT_FALSE(is_language("PT"));
}

TEST(DataFile, VariantOfTheCurrentLanguageWhenItExists) {
    testsupport::TableFolder data;
    const fs::path legal = data.path() / "legal";
    testsupport::write_file(legal / "termos.html", "pt");
    testsupport::write_file(legal / "termos.pt.html", "pt variant");
    {
        testing::ScopedLanguage pt("pt");
        EXPECT_EQ(data_file("legal/termos.html"), legal / "termos.html");
    }
    testing::ScopedLanguage en("en");
    EXPECT_EQ(data_file("legal/termos.html"), legal / "termos.html");
    testsupport::write_file(legal / "termos.en.html", "en");
    EXPECT_EQ(data_file("legal/termos.html"), legal / "termos.en.html");
    EXPECT_EQ(data_file("nada.json"), data.path() / "nada.json");
    // A folder under the variant's name is not a file.
    fs::create_directories(data.path() / "pasta.en.d");
    EXPECT_EQ(data_file("pasta.d"), data.path() / "pasta.d");
}

TEST(DataFile, VariantNamesFollowTheLastExtension) {
    testsupport::TableFolder data;
    testing::ScopedLanguage de("de");
    const std::pair<const char*, const char*> cases[] = {
        {"a.b.json", "a.b.de.json"},
        {"notas", "notas.de"},
        {".oculto", ".oculto.de"},
        {"fim.", "fim..de"},
        {"sub/param_help.json", "sub/param_help.de.json"},
    };
    for (const auto& [name, variant] : cases) {
        testsupport::write_file(data.path() / variant, "x");
        EXPECT_EQ(data_file(name), data.path() / variant) << name;
    }
}

TEST(DecodeDropping, InvalidBytesGoValidOnesStay) {
    EXPECT_EQ(decode_utf8_dropping("a\xC3\xA7\xE3"
                                   "o"),
              QStringLiteral("aço"));
    EXPECT_EQ(decode_utf8_dropping("\xE2\x82\xE2\x82\xAC"), QStringLiteral("€"));
    EXPECT_EQ(decode_utf8_dropping("\xC0\xAF\xED\xA0\x80x\xF4\x90\x80\x80"), QStringLiteral("x"));
    EXPECT_EQ(decode_utf8_dropping("\xF0\x9F\x8E\xB8"), QString::fromUtf8("\xF0\x9F\x8E\xB8"));
}

}  // namespace
}  // namespace zelvane::services::i18n
