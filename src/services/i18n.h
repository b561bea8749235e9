#pragma once

// The language the interface speaks and the translation of its texts.
//
// Every interface text is written in Brazilian Portuguese ("pt") and is
// translated when it is shown, from one table per language in the DATA
// folder's "i18n" subfolder. The language is fixed once per run; a new choice
// is stored for the next start. Code keeps comparing and storing the
// Portuguese source texts; only what reaches the screen is translated.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <QString>

namespace zelvane::services::i18n {

struct Language {
    std::string_view code;
    std::string_view name;  // as the language menu shows it
};
// The valid language codes in the order of the language menu. A code is
// valid only when it equals one of these exactly (no "EN", no "pt-BR").
inline constexpr std::array<Language, 7> LANGS = {{
    {"pt", "Português"},
    {"en", "English"},
    {"es", "Español"},
    {"ru", "Русский"},
    {"de", "Deutsch"},
    {"fr", "Français"},
    {"it", "Italiano"},
}};

struct InstallerName {
    std::string_view name;  // lower case, as the Windows installer writes it
    std::string_view code;
};
inline constexpr std::array<InstallerName, 7> INSTALLER = {{
    {"brazilianportuguese", "pt"},
    {"english", "en"},
    {"spanish", "es"},
    {"russian", "ru"},
    {"german", "de"},
    {"french", "fr"},
    {"italian", "it"},
}};

// True when `code` is one of LANGS.
bool is_language(std::string_view code);

// The DATA folder (util::paths::data_dir).
std::filesystem::path DATA();

// The language of this run. The first call chooses it, from ZELVANE_LANG,
// then the installer's one-time language.ini beside config.json (read and
// deleted), then the configuration key "language", else "pt"; every later
// call returns the same code. Never fails; safe from any thread.
std::string_view current();

// Stores a valid code under the configuration key "language" for the next
// start; anything else is ignored. The running language does not change.
void set_language(std::string_view code);

// `name` relative to the DATA folder, or its variant for the current language
// (termos.html -> termos.en.html) when the language is not "pt" and the
// variant is a regular file. The returned file may not exist.
std::filesystem::path data_file(std::string_view name);

// The text in the current language: the text itself in "pt" and when it is
// empty, else the translation (the text unchanged when nothing of it is
// known). Answers repeated texts from a cache; safe from any thread.
QString tr(const QString& s);
std::string tr(std::string_view s);
inline std::string tr(const char* s) {
    return tr(std::string_view(s));
}
inline std::string tr(const std::string& s) {
    return tr(std::string_view(s));
}

namespace testing {

// Makes current() answer `code` until the scope ends (then the previous
// answer again). Not for use while other threads call current().
class ScopedLanguage {
public:
    explicit ScopedLanguage(std::string code);
    ~ScopedLanguage();
    ScopedLanguage(const ScopedLanguage&) = delete;
    ScopedLanguage& operator=(const ScopedLanguage&) = delete;

private:
    std::string code_;
    const std::string* previous_;
};

// Forgets the prepared tables and every cached translation, so that tables
// written by a test are read at the next lookup.
void clear_caches();

}  // namespace testing

}  // namespace zelvane::services::i18n
