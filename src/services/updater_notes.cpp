// Release notes and version texts: the notes file of the DATA folder, the
// notes an update manifest carries, and the version lines with date and size.

#include <algorithm>
#include <fstream>
#include <iterator>

#include <QRegularExpression>
#include <QString>

#include "services/appconfig.h"
#include "services/branding.h"
#include "services/updater.h"
#include "services/updater_detail.h"
#include "util/cp1252.h"
#include "util/numtext.h"
#include "util/paths.h"
#include "util/text.h"

namespace zelvane::services::updater {
namespace fs = std::filesystem;
namespace {

using detail::member;
using detail::text_of;
using detail::truthy;

// The length of the line break at the start of `s`, or 0: the breaks a text's
// lines are split at (LF, CR, CR LF, VT, FF, FS, GS, RS, NEL, LS, PS).
std::size_t line_break(std::string_view s) {
    if (s.starts_with("\r\n")) return 2;
    switch (s.front()) {
        case '\n':
        case '\r':
        case '\v':
        case '\f':
        case '\x1c':
        case '\x1d':
        case '\x1e':
            return 1;
        default:
            break;
    }
    if (s.starts_with("\xC2\x85")) return 2;
    if (s.starts_with("\xE2\x80\xA8") || s.starts_with("\xE2\x80\xA9")) return 3;
    return 0;
}

// Removes blanks, tabs, dashes and bullets from both ends.
std::string strip_marks(std::string_view s) {
    constexpr std::string_view BULLET = "\xE2\x80\xA2";
    while (true) {
        if (!s.empty() && (s.front() == ' ' || s.front() == '-' || s.front() == '\t'))
            s.remove_prefix(1);
        else if (s.starts_with(BULLET))
            s.remove_prefix(BULLET.size());
        else
            break;
    }
    while (true) {
        if (!s.empty() && (s.back() == ' ' || s.back() == '-' || s.back() == '\t'))
            s.remove_suffix(1);
        else if (s.ends_with(BULLET))
            s.remove_suffix(BULLET.size());
        else
            break;
    }
    return std::string(s);
}

std::vector<std::string> texts_of(const Json& list) {
    std::vector<std::string> out;
    for (const Json& e : list) out.push_back(text_of(e));
    return out;
}

// The value for a language, else for "pt", else an empty list.
Json in_language(const Json& by_lang, std::string_view lang) {
    if (Json v = member(by_lang, lang); truthy(v)) return v;
    if (Json v = member(by_lang, "pt"); truthy(v)) return v;
    return Json::array();
}

}  // namespace

fs::path NEWS_FILE() {
    return util::paths::data_dir() / "novidades.json";
}

std::vector<Json> releases() {
    std::ifstream in(NEWS_FILE(), std::ios::binary);
    if (!in) return {};
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return {};
    const std::optional<Json> doc = detail::strict_json(bytes);
    if (!doc) return {};
    const Json versions = member(*doc, "versoes", Json::array());
    if (!versions.is_array()) return {};
    std::vector<Json> out;
    for (const Json& e : versions)
        if (e.is_object() && truthy(member(e, "versao"))) out.push_back(e);
    std::stable_sort(out.begin(), out.end(),
                     [](const Json& a, const Json& b) { return newer(a["versao"], b["versao"]); });
    return out;
}

std::vector<std::string> items(const Json& release, std::string_view lang) {
    const Json v = in_language(release, lang);
    return v.is_array() ? texts_of(v) : std::vector<std::string>{text_of(v)};
}

std::vector<std::string> notes(const Json& m, std::string_view lang) {
    Json n = member(m, "notes");
    if (!truthy(n)) n = Json::object();
    if (n.is_object()) n = in_language(n, lang);
    if (n.is_array()) return texts_of(n);
    if (!n.is_string()) return {};  // a number or a truth value holds no notes
    std::vector<std::string> out;
    const std::string& text = n.get_ref<const std::string&>();
    std::string_view rest = text;
    while (!rest.empty()) {
        std::size_t end = 0, brk = 0;
        while (end < rest.size() && (brk = line_break(rest.substr(end))) == 0) ++end;
        if (std::string line = strip_marks(rest.substr(0, end)); !line.empty())
            out.push_back(std::move(line));
        rest.remove_prefix(std::min(rest.size(), end + brk));
    }
    return out;
}

std::vector<Json> news_since(const Json& previous, std::string_view current) {
    const Json upto = std::string(current.empty() ? branding::APP_VERSION : current);
    std::vector<Json> out;
    for (Json& r : releases())
        if (newer(r["versao"], previous) && !newer(r["versao"], upto)) out.push_back(std::move(r));
    return out;
}

std::vector<Json> pending_news() {
    const Json app = std::string(branding::APP_VERSION);
    const Json last = appconfig::get("last_version");
    if (last != app) appconfig::set("last_version", app);
    if (!truthy(last) || !newer(app, last)) return {};
    return news_since(last);
}

std::string version_line(std::string_view version, const std::optional<Json>& info) {
    const Json i = info.value_or(Json::object());
    std::string line(version);
    if (const std::string date = human_date(member(i, "date")); !date.empty())
        line += " · publicada em " + date;
    if (const std::string size = human_size(member(i, "size", 0)); !size.empty())
        line += " · " + size;
    return line;
}

std::string human_size(const Json& n) {
    // Sizes written as text or truth values are not sizes.
    if (!n.is_number() || n.get<double>() == 0) return "";
    std::string text = util::numtext::fixed(n.get<double>() / 1000000, 1) + " MB";
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

std::string human_date(const Json& iso) {
    if (!iso.is_string()) return "";
    static const QRegularExpression form = util::text::unicode_regex(
        QRegularExpression::anchoredPattern(QStringLiteral("(\\d{4})-(\\d{2})-(\\d{2})")));
    const auto match = form.match(util::text::q(iso.get_ref<const std::string&>()));
    if (!match.hasMatch()) return "";
    return util::text::u8(match.captured(3) + "/" + match.captured(2) + "/" + match.captured(1));
}

}  // namespace zelvane::services::updater
