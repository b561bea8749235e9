#include <algorithm>
#include <mutex>

#include "services/i18n.h"
#include "services/i18n_detail.h"
#include "util/cp1252.h"
#include "util/json.h"
#include "util/text.h"

namespace zelvane::services::i18n {
namespace {

using util::text::q;

// Characters that stand for themselves in a pattern only after a reverse
// solidus. Only these are escaped: escaping more would lengthen the pattern
// texts, and their lengths order the patterns.
bool needs_escape(QChar c) {
    switch (c.unicode()) {
        case u'(':
        case u')':
        case u'[':
        case u']':
        case u'{':
        case u'}':
        case u'?':
        case u'*':
        case u'+':
        case u'-':
        case u'|':
        case u'^':
        case u'$':
        case u'\\':
        case u'.':
        case u'&':
        case u'~':
        case u'#':
        case u' ':
        case u'\t':
        case u'\n':
        case u'\r':
        case u'\v':
        case u'\f':
            return true;
        default:
            return false;
    }
}

qsizetype code_points(const QString& s) {
    qsizetype n = s.size();
    for (const QChar c : s)
        if (c.isLowSurrogate()) --n;
    return n;
}

bool has_visible(const QString& s) {
    return std::any_of(s.begin(), s.end(), [](QChar c) { return !c.isSpace(); });
}

// The non-empty text pieces of a text split by its mark-up.
QStringList text_pieces(const QString& s) {
    const QStringList parts = split_markup(s);
    QStringList out;
    for (qsizetype i = 0; i < parts.size(); i += 2)
        if (!parts[i].isEmpty()) out.push_back(parts[i]);
    return out;
}

Json read_table_json(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return Json::object();
    if (!util::cp1252::is_strict_utf8(bytes)) return Json::object();
    try {
        Json value = util::json::parse(bytes, "tabela de traducao");
        if (value.is_object()) return value;
    } catch (...) {
        // A table that cannot be read translates nothing.
    }
    return Json::object();
}

const QRegularExpression& fixed_markers() {
    static const QRegularExpression re =
        util::text::unicode_regex(QStringLiteral(R"(\(\.\*\?\)|\\.|[\^$])"));
    return re;
}
const QRegularExpression& non_word() {
    static const QRegularExpression re = util::text::unicode_regex(QStringLiteral(R"(\W)"));
    return re;
}

// The four languages used last, most recent first.
class TableCache {
public:
    std::shared_ptr<const Table> get(std::string_view lang) {
        std::lock_guard lock(mutex_);
        const auto it = std::find_if(items_.begin(), items_.end(),
                                     [&](const auto& item) { return item.first == lang; });
        if (it == items_.end()) return nullptr;
        std::rotate(items_.begin(), it, it + 1);
        return items_.front().second;
    }
    std::shared_ptr<const Table> put(std::string_view lang, std::shared_ptr<const Table> table) {
        std::lock_guard lock(mutex_);
        const auto it = std::find_if(items_.begin(), items_.end(),
                                     [&](const auto& item) { return item.first == lang; });
        if (it != items_.end()) {
            // Another thread prepared the same table meanwhile; keep one.
            std::rotate(items_.begin(), it, it + 1);
            return items_.front().second;
        }
        items_.insert(items_.begin(), {std::string(lang), std::move(table)});
        if (items_.size() > LIMIT) items_.pop_back();
        return items_.front().second;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        items_.clear();
    }

private:
    static constexpr std::size_t LIMIT = 4;
    std::mutex mutex_;
    std::vector<std::pair<std::string, std::shared_ptr<const Table>>> items_;
};

TableCache& table_cache() {
    static TableCache cache;
    return cache;
}

}  // namespace

const QRegularExpression& TAG() {
    static const QRegularExpression re(QStringLiteral("(<[^>]+>|&[a-z#0-9]+;)"));
    return re;
}

QStringList split_by(const QRegularExpression& re, const QString& s, bool keep_matches) {
    QStringList out;
    qsizetype from = 0;
    auto it = re.globalMatch(s);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out.push_back(s.mid(from, m.capturedStart() - from));
        if (keep_matches) out.push_back(m.captured());
        from = m.capturedEnd();
    }
    out.push_back(s.mid(from));
    return out;
}

QStringList split_markup(const QString& s) {
    return split_by(TAG(), s, true);
}

qsizetype placeholders(const QString& s) {
    return s.count(QStringLiteral("{}"));
}

QString pattern_text(const QString& key) {
    QString escaped;
    escaped.reserve(key.size() * 2);
    for (const QChar c : key) {
        if (needs_escape(c)) escaped.append(u'\\');
        escaped.append(c);
    }
    escaped.replace(QStringLiteral(R"(\{\})"), QStringLiteral("(.*?)"));
    return u'^' + escaped + u'$';
}

std::shared_ptr<const Table> prepare_table(std::string_view bytes) {
    auto table = std::make_shared<Table>();
    auto& exact = table->exact;
    const Json file = read_table_json(bytes);
    for (const auto& [name, value] : file.items()) {
        // Only a non-empty text translates; an empty one is "not yet".
        if (value.is_string() && !value.get_ref<const std::string&>().empty())
            exact.insert_or_assign(q(name), q(value.get_ref<const std::string&>()));
    }
    const QString default_entry = QString::fromUtf16(DEFAULT_ENTRY);
    if (!exact.contains(default_entry)) exact.insert_or_assign(default_entry, default_entry);

    // The text pieces of marked-up entries, paired by position, so that a
    // piece shown on its own is known too. Entries already present win.
    const std::size_t entries = exact.size();
    for (std::size_t i = 0; i < entries; ++i) {
        const QString name = exact.nth(i).first;
        const QString value = exact.nth(i).second;
        if (!name.contains(u'<') && !name.contains(u'&')) continue;
        const QStringList from = text_pieces(name);
        const QStringList to = text_pieces(value);
        if (from.size() != to.size()) continue;
        for (qsizetype k = 0; k < from.size(); ++k) {
            if (!has_visible(from[k]) || from[k] == to[k]) continue;
            if (placeholders(from[k]) != placeholders(to[k])) continue;
            if (!exact.contains(from[k])) exact.insert_or_assign(from[k], to[k]);
        }
    }

    for (const auto& [name, value] : exact) {
        if (!name.contains(QStringLiteral("{}"))) continue;
        PatternEntry e;
        e.pattern = pattern_text(name);
        e.re = QRegularExpression(e.pattern, QRegularExpression::DotMatchesEverythingOption |
                                                 QRegularExpression::UseUnicodePropertiesOption);
        if (!e.re.isValid()) continue;
        e.re.optimize();
        e.length = code_points(e.pattern);
        e.tmpl = value;
        QString fixed = e.pattern;
        fixed.remove(fixed_markers());
        fixed.remove(non_word());
        e.fixed = fixed;
        e.fixed_length = code_points(fixed);
        e.multiline = name.contains(u'\n');
        e.head = name.left(name.indexOf(QStringLiteral("{}")));
        e.tail = name.mid(name.lastIndexOf(QStringLiteral("{}")) + 2);
        table->pats.push_back(std::move(e));
    }
    std::stable_sort(
        table->pats.begin(), table->pats.end(),
        [](const PatternEntry& a, const PatternEntry& b) { return a.length > b.length; });
    for (const PatternEntry& e : table->pats) {
        table->all.push_back(&e);
        if (e.multiline) table->multiline.push_back(&e);
    }
    return table;
}

std::shared_ptr<const Table> _table(std::string_view lang) {
    if (auto table = table_cache().get(lang)) return table;
    const auto path = DATA() / "i18n" / (std::string(lang) + ".json");
    const auto bytes = read_bytes(path);
    return table_cache().put(lang, prepare_table(bytes ? *bytes : std::string_view()));
}

namespace testing {
void clear_tables() {
    table_cache().clear();
}
}  // namespace testing

}  // namespace zelvane::services::i18n
