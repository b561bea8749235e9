#include <list>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "services/i18n.h"
#include "services/i18n_detail.h"
#include "util/text.h"

namespace zelvane::services::i18n {

namespace {

struct CacheKey {
    std::string lang;
    QString text;
    friend bool operator==(const CacheKey&, const CacheKey&) = default;
};
struct CacheKeyHash {
    std::size_t operator()(const CacheKey& k) const noexcept {
        return qHash(k.text) ^ (std::hash<std::string>{}(k.lang) * 31u);
    }
};

// The results of _tr, least recently used dropped first. The lock guards the
// bookkeeping only: a result is computed outside it, because computing one
// looks up its parts through this same cache.
class LookupCache {
public:
    std::optional<QString> get(const CacheKey& key) {
        std::lock_guard lock(mutex_);
        const auto it = index_.find(key);
        if (it == index_.end()) return std::nullopt;
        order_.splice(order_.begin(), order_, it->second);
        return it->second->second;
    }
    void put(const CacheKey& key, const QString& value) {
        std::lock_guard lock(mutex_);
        if (const auto it = index_.find(key); it != index_.end()) {
            it->second->second = value;
            order_.splice(order_.begin(), order_, it->second);
            return;
        }
        order_.emplace_front(key, value);
        index_.emplace(key, order_.begin());
        if (order_.size() > CACHE_SIZE) {
            index_.erase(order_.back().first);
            order_.pop_back();
        }
    }
    void clear() {
        std::lock_guard lock(mutex_);
        index_.clear();
        order_.clear();
    }
    std::size_t size() {
        std::lock_guard lock(mutex_);
        return order_.size();
    }
    bool contains(const CacheKey& key) {
        std::lock_guard lock(mutex_);
        return index_.count(key) != 0;
    }

private:
    using Entry = std::pair<CacheKey, QString>;
    std::mutex mutex_;
    std::list<Entry> order_;
    std::unordered_map<CacheKey, std::list<Entry>::iterator, CacheKeyHash> index_;
};

thread_local int t_depth = 0;
thread_local bool t_cut = false;

struct DepthGuard {
    DepthGuard() { ++t_depth; }
    ~DepthGuard() { --t_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

LookupCache& cache() {
    static LookupCache c;
    return c;
}

const QRegularExpression& sentence_break() {
    static const QRegularExpression re =
        util::text::unicode_regex(QStringLiteral(R"((?<=[.!?])\s+(?=\S))"));
    return re;
}

const QString PT_WORDS =
    QStringLiteral(R"([ãõçê]|\b(não|do|da|das|em|com|um|uma|ao|aos|pela|você|são|então)\b)");

const QRegularExpression& pt_words(std::string_view lang) {
    static const QRegularExpression other = util::text::unicode_regex(PT_WORDS, true);
    static const QRegularExpression english = util::text::unicode_regex(
        PT_WORDS + QStringLiteral(R"(|\b(de|que|para|na|nos|dos|está)\b)"), true);
    return lang == "en" ? english : other;
}

// Words whose entries are as likely to join Portuguese words as to carry
// numbers: such an entry needs a digit in every group.
bool shared_word(const QString& tiny) {
    return tiny == u"de" || tiny == u"e" || tiny == u"a";
}

qsizetype word_count(const QString& s) {
    qsizetype n = 0;
    bool in_word = false;
    for (const QChar c : s) {
        const bool space = c.isSpace();
        if (!space && !in_word) ++n;
        in_word = !space;
    }
    return n;
}

bool has_digit(const QString& s) {
    for (const QChar c : s)
        if (c.category() == QChar::Number_DecimalDigit) return true;
    return false;
}

QString join(const QStringList& parts, qsizetype from, qsizetype to, const QString& sep) {
    QString out;
    for (qsizetype k = from; k < to; ++k) {
        if (k > from) out += sep;
        out += parts[k];
    }
    return out;
}

QString translate_lines(std::string_view lang, const QString& s) {
    QStringList lines = s.split(u'\n');
    for (QString& line : lines) line = _tr(lang, line);
    return lines.join(u'\n');
}

// The translation of the longest run of parts from `from` on that is a key,
// and the end of that run.
const QString* longest_known(const Table& table, const QStringList& parts, qsizetype& from,
                             const QString& sep) {
    for (qsizetype to = parts.size(); to > from; --to) {
        if (const QString* t = table.exact.get(join(parts, from, to, sep))) {
            from = to;
            return t;
        }
    }
    return nullptr;
}

QString lookup(std::string_view lang, const QString& s) {
    const std::shared_ptr<const Table> table = _table(lang);
    const auto& exact = table->exact;

    if (const QString* t = exact.get(s)) return *t;

    if (s.contains(ZW)) {
        QString bare = s;
        bare.remove(ZW);
        return _tr(lang, bare);
    }

    const QString core = s.trimmed();
    if (!core.isEmpty() && core != s) {
        if (const QString* t = exact.get(core)) {
            const qsizetype lead = s.indexOf(core);
            return s.left(lead) + *t + s.mid(lead + core.size());
        }
    }

    const QStringList pieces = split_markup(s);
    if (pieces.size() > 1) {
        QString out;
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            const bool markup = i % 2 == 1;
            out += (markup || pieces[i].isEmpty()) ? pieces[i] : _tr(lang, pieces[i]);
        }
        return out;
    }

    if (s.contains(u'\n')) {
        if (auto m = _match(lang, s, table->multiline)) return *m;
    }

    const QString para_sep = QStringLiteral("\n\n");
    if (s.contains(para_sep)) {
        const QStringList paras = s.split(para_sep);
        const qsizetype n = paras.size();
        QStringList out;
        for (qsizetype i = 0; i < n;) {
            if (const QString* t = longest_known(*table, paras, i, para_sep))
                out.push_back(*t);
            else
                out.push_back(translate_lines(lang, paras[i++]));
        }
        return out.join(para_sep);
    }

    if (s.contains(u'\n')) return translate_lines(lang, s);

    const QStringList sentences = split_by(sentence_break(), s, false);
    const qsizetype n = sentences.size();
    const QString space = QStringLiteral(" ");
    bool known = false;
    for (qsizetype i = 0; n > 1 && i < n && !known; ++i)
        for (qsizetype j = i + 1; j <= n && !known; ++j)
            known = exact.contains(join(sentences, i, j, space));
    if (!known) {
        if (auto m = _match(lang, s, table->all)) return *m;
    }
    if (n == 1) return s;

    bool changed = false;
    QStringList out;
    for (qsizetype i = 0; i < n;) {
        if (const QString* known_run = longest_known(*table, sentences, i, space)) {
            out.push_back(*known_run);
            changed = true;
        } else {
            const QString t = _tr(lang, sentences[i]);
            changed = changed || t != sentences[i];
            out.push_back(t);
            ++i;
        }
    }
    return changed ? out.join(space) : s;
}

}  // namespace

QString _tr(std::string_view lang, const QString& s) {
    CacheKey key{std::string(lang), s};
    if (auto hit = cache().get(key)) return *hit;
    // Each nested lookup takes a part of its text, so the depth follows the
    // text: a long chain of pattern parts would end the thread's stack.
    // Parts below MAX_DEPTH stay as they are, and a result missing such a
    // part is not kept, so a shallower lookup of the same text is not spoilt.
    if (t_depth >= MAX_DEPTH) {
        t_cut = true;
        return s;
    }
    const bool outer_cut = std::exchange(t_cut, false);
    QString result;
    {
        const DepthGuard nested;
        result = lookup(lang, s);
    }
    if (!t_cut) cache().put(key, result);
    t_cut = t_cut || outer_cut;
    return result;
}

std::optional<QString> _match(std::string_view lang, const QString& s,
                              const std::vector<const PatternEntry*>& pats) {
    for (const PatternEntry* e : pats) {
        // What the pattern spells out literally at its ends decides most
        // misses without running it ("$" also matches before a final "\n").
        if (!s.startsWith(e->head)) continue;
        if (!s.endsWith(e->tail) &&
            !(s.endsWith(u'\n') && QStringView(s).chopped(1).endsWith(e->tail)))
            continue;
        const QRegularExpressionMatch m = e->re.match(s);
        if (!m.hasMatch()) continue;
        QStringList groups;
        bool whole = false;
        for (int k = 1; k <= e->re.captureCount(); ++k) {
            groups.push_back(m.captured(k));
            whole = whole || groups.back().size() == s.size();
        }
        // An entry made of placeholders alone would hand the whole text to
        // the same lookup again, without end.
        if (whole) continue;

        const QString tiny = _tiny(*e);
        if (!tiny.isEmpty()) {
            const auto many_words = [](const QString& g) { return word_count(g) > 3; };
            if (std::any_of(groups.begin(), groups.end(), many_words)) continue;
            const auto no_digit = [](const QString& g) { return !has_digit(g); };
            if (shared_word(tiny) && std::any_of(groups.begin(), groups.end(), no_digit)) continue;
        }

        QStringList translated;
        for (const QString& g : groups) translated.push_back(_tr(lang, g));

        if (_loose(*e)) {
            bool refused = false;
            for (qsizetype k = 0; k < groups.size() && !refused; ++k)
                refused = translated[k] == groups[k] && _sentence(lang, groups[k]);
            if (refused) continue;
        }

        QString out;
        const QString& tmpl = e->tmpl;
        qsizetype next = 0;
        qsizetype from = 0;
        for (qsizetype at = tmpl.indexOf(u"{}"); at >= 0; at = tmpl.indexOf(u"{}", from)) {
            out += QStringView(tmpl).mid(from, at - from);
            if (next < translated.size()) out += translated[next];
            ++next;
            from = at + 2;
        }
        out += QStringView(tmpl).mid(from);
        return out;
    }
    return std::nullopt;
}

bool _sentence(std::string_view lang, const QString& g) {
    return pt_words(lang).match(g).hasMatch();
}

QString _tiny(const PatternEntry& entry) {
    return entry.fixed_length <= 3 ? entry.fixed.toLower() : QString();
}

bool _loose(const PatternEntry& entry) {
    return entry.fixed_length <= 12;
}

namespace testing {

void clear_caches() {
    clear_tables();
    cache().clear();
}

std::size_t cache_size() {
    return cache().size();
}

bool cached(std::string_view lang, const QString& s) {
    return cache().contains(CacheKey{std::string(lang), s});
}

}  // namespace testing

}  // namespace zelvane::services::i18n
