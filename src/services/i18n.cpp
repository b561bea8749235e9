#include "services/i18n.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <system_error>

#include "services/appconfig.h"
#include "services/i18n_detail.h"
#include "util/paths.h"
#include "util/text.h"

namespace zelvane::services::i18n {
namespace {

namespace fs = std::filesystem;
using util::text::q;
using util::text::u8;

std::once_flag g_once;
std::string g_lang;
std::atomic<const std::string*> g_override{nullptr};

std::string_view installer_code(std::string_view word) {
    for (const auto& entry : INSTALLER)
        if (entry.name == word) return entry.code;
    return word;
}

// The installer's one-time hand-over. Any file-system failure leaves the file
// where it is for the next start and lets the configuration decide.
std::optional<std::string> installer_choice() {
    try {
        const fs::path file = appconfig::PATH().parent_path() / "language.ini";
        std::error_code ec;
        if (!fs::is_regular_file(file, ec) || ec) return std::nullopt;
        const auto bytes = read_bytes(file);
        if (!bytes) return std::nullopt;
        static const QRegularExpression re =
            util::text::unicode_regex(QStringLiteral(R"(language\s*=\s*(\w+))"));
        const QRegularExpressionMatch m = re.match(decode_utf8_dropping(*bytes));
        // The file goes before its content is judged: a file without a usable
        // line is not read again.
        if (!fs::remove(file, ec) || ec) return std::nullopt;
        if (!m.hasMatch()) return std::nullopt;
        const std::string word = u8(m.captured(1).toLower());
        const std::string code(installer_code(word));
        if (!is_language(code)) return std::nullopt;
        appconfig::set("language", code);
        return code;
    } catch (...) {
        return std::nullopt;
    }
}

// pathlib's rule: the final extension, unless the dot leads or ends the name.
std::pair<std::string, std::string> stem_and_suffix(const std::string& name) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return {name, ""};
    return {name.substr(0, dot), name.substr(dot)};
}

}  // namespace

std::optional<std::string> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(out).str();
}

bool is_language(std::string_view code) {
    return std::any_of(LANGS.begin(), LANGS.end(),
                       [&](const Language& l) { return l.code == code; });
}

fs::path DATA() {
    return util::paths::data_dir();
}

QString decode_utf8_dropping(std::string_view bytes) {
    std::u32string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    while (i < bytes.size()) {
        const unsigned char b0 = at(i);
        int len = 0;
        char32_t cp = 0;
        char32_t min = 0;
        if (b0 < 0x80) {
            len = 1, cp = b0;
        } else if (b0 >= 0xC2 && b0 <= 0xDF) {
            len = 2, cp = b0 & 0x1F, min = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            len = 3, cp = b0 & 0x0F, min = 0x800;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            len = 4, cp = b0 & 0x07, min = 0x10000;
        }
        bool ok = len > 0 && i + std::size_t(len) <= bytes.size();
        for (int k = 1; ok && k < len; ++k) {
            const unsigned char b = at(i + std::size_t(k));
            ok = (b & 0xC0) == 0x80;
            cp = (cp << 6) | (b & 0x3F);
        }
        ok = ok && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (ok) {
            out.push_back(cp);
            i += std::size_t(len);
        } else {
            ++i;  // an undecodable byte is dropped; decoding resumes at the next
        }
    }
    return QString::fromUcs4(out.data(), qsizetype(out.size()));
}

std::string _read_choice() {
    if (const char* env = std::getenv("ZELVANE_LANG"); env != nullptr && is_language(env))
        return env;
    if (auto code = installer_choice()) return *code;
    try {
        const Json cfg = appconfig::load();
        const auto it = cfg.find("language");
        if (it != cfg.end() && it->is_string() && is_language(it->get_ref<const std::string&>()))
            return it->get<std::string>();
    } catch (...) {
        // The configuration never decides by failing.
    }
    return "pt";
}

std::string_view current() {
    if (const std::string* o = g_override.load(std::memory_order_acquire)) return *o;
    std::call_once(g_once, [] {
        try {
            g_lang = _read_choice();
        } catch (...) {
            g_lang = "pt";
        }
    });
    return g_lang;
}

void set_language(std::string_view code) {
    if (is_language(code)) appconfig::set("language", std::string(code));
}

fs::path data_file(std::string_view name) {
    const fs::path p = DATA() / fs::path(std::string(name));
    const std::string_view lang = current();
    if (lang == "pt") return p;
    const std::string last = p.filename().string();
    if (last.empty()) return p;
    const auto [stem, suffix] = stem_and_suffix(last);
    const fs::path q = p.parent_path() / (stem + "." + std::string(lang) + suffix);
    std::error_code ec;
    return fs::is_regular_file(q, ec) ? q : p;
}

QString tr(const QString& s) {
    if (s.isEmpty()) return s;
    if (current() == "pt") return s;
    return _tr(current(), s);
}

std::string tr(std::string_view s) {
    if (s.empty() || current() == "pt") return std::string(s);
    return u8(_tr(current(), q(s)));
}

namespace testing {

ScopedLanguage::ScopedLanguage(std::string code)
    : code_(std::move(code)), previous_(g_override.load()) {
    g_override.store(&code_, std::memory_order_release);
}

ScopedLanguage::~ScopedLanguage() {
    g_override.store(previous_, std::memory_order_release);
}

}  // namespace testing

}  // namespace zelvane::services::i18n
