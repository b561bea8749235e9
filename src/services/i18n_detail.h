#pragma once

// Inside the translations: the prepared tables and the steps of the lookup,
// shared by the module's sources, its tests and the table checker.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "util/ordered_map.h"

namespace zelvane::services::i18n {

// ------------------------------------------------------------ language ----

// The first source that gives a valid code: ZELVANE_LANG, language.ini,
// the configuration, "pt". Only current() calls it outside the tests.
std::string _read_choice();

// `bytes` as UTF-8 with every byte that does not decode dropped.
QString decode_utf8_dropping(std::string_view bytes);
// A whole file's bytes; nothing when it cannot be opened or read.
std::optional<std::string> read_bytes(const std::filesystem::path& path);

// -------------------------------------------------------------- tables ----

// A table entry whose source text holds "{}" placeholders.
struct PatternEntry {
    QRegularExpression re;  // the escaped source, anchored, a lazy group per "{}"
    QString pattern;        // its pattern text
    qsizetype length = 0;   // of the pattern text, in characters
    QString tmpl;           // the translation, with its own placeholders
    QString head, tail;     // the source's text before its first and after its last "{}"
    QString fixed;          // the word characters of the source text
    qsizetype fixed_length = 0;
    bool multiline = false;  // the source holds a line feed
};

// The prepared table of one language. Read-only once made; shared by every
// lookup of that language.
struct Table {
    util::OrderedMap<QString, QString> exact;
    std::vector<PatternEntry> pats;              // longest pattern text first
    std::vector<const PatternEntry*> all;        // pats, in order
    std::vector<const PatternEntry*> multiline;  // the multi-line ones, in order
    Table() = default;
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
};

// The mark-up of a text: a tag or a character entity.
const QRegularExpression& TAG();
// The entry every table holds unless its file gives it a value of its own.
inline constexpr char16_t DEFAULT_ENTRY[] = u"{} \u2014 {}{}";

// The texts between the matches of `re` (with the matches between them when
// `keep_matches`), in order; texts may be empty.
QStringList split_by(const QRegularExpression& re, const QString& s, bool keep_matches);
// Splits by TAG: text, mark-up, text, ..., text.
QStringList split_markup(const QString& s);
// The pattern text of a source text holding "{}".
QString pattern_text(const QString& key);
// Placeholder count, as non-overlapping "{}" from the left.
qsizetype placeholders(const QString& s);

// The table of `lang` from DATA/i18n/<lang>.json, prepared on first use and
// kept (the four languages used last). A missing, unreadable, non-UTF-8 or
// non-JSON file, one that starts with a byte-order mark, and one whose top
// level is not an object give the default entry alone; members whose value is
// not a non-empty text are left out. Never fails.
std::shared_ptr<const Table> _table(std::string_view lang);
// The same preparation from a file's bytes, uncached.
std::shared_ptr<const Table> prepare_table(std::string_view bytes);

// -------------------------------------------------------------- lookup ----

inline constexpr QChar ZW = QChar(0x200B);  // zero-width space

// The translation of `s` into `lang` (not "pt"), through the cache of 8192
// texts; `s` itself, without zero-width spaces, when nothing is known.
QString _tr(std::string_view lang, const QString& s);
// The filled template of the first entry of `pats` that accepts `s`.
std::optional<QString> _match(std::string_view lang, const QString& s,
                              const std::vector<const PatternEntry*>& pats);
// True when `g` looks like Portuguese text.
bool _sentence(std::string_view lang, const QString& g);
// The fixed text in lower case when it has at most 3 characters, else "".
QString _tiny(const PatternEntry& entry);
// True when the fixed text has at most 12 characters.
bool _loose(const PatternEntry& entry);

inline constexpr std::size_t CACHE_SIZE = 8192;
// Lookups nested deeper than this leave their part of the text unchanged.
inline constexpr int MAX_DEPTH = 100;

namespace testing {
void clear_tables();
std::size_t cache_size();
bool cached(std::string_view lang, const QString& s);
}  // namespace testing

}  // namespace zelvane::services::i18n
