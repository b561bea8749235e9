// The update manifest: versions, the addresses it is fetched from, its
// judgement for this computer, and the check with what it remembers.

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <mutex>

#if !defined(_WIN32)
#include <sys/utsname.h>
#endif

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "services/appconfig.h"
#include "services/branding.h"
#include "services/net.h"
#include "services/updater.h"
#include "services/updater_detail.h"
#include "util/cp1252.h"
#include "util/errors.h"
#include "util/text.h"

namespace zelvane::services::updater {
namespace {

// Deeper manifests are refused unread: nothing legitimate nests so, and the
// value could not be shown or copied without running out of stack.
constexpr int MAX_DEPTH = 256;

std::mutex g_mutex;  // guards the values below
std::optional<Json> g_last_manifest;
std::optional<Endpoints> g_endpoints;
std::optional<Platform> g_platform;
std::optional<Timeouts> g_timeouts;
std::optional<Launcher> g_launcher;

// A version as the decimal texts of its first three digit runs, without
// leading zeros, so that versions compare exactly however long they are.
std::vector<std::string> version_key(const Json& v) {
    QString text;
    if (v.is_string())
        text = util::text::q(v.get_ref<const std::string&>());
    else if (v.is_number())
        text = util::text::q(util::json::to_text(v));
    static const QRegularExpression digits = util::text::unicode_regex(QStringLiteral("\\d+"));
    std::vector<std::string> key;
    for (auto it = digits.globalMatch(text); it.hasNext() && key.size() < 3;) {
        std::string run = util::text::u8(util::text::ascii_digits(it.next().captured()));
        run.erase(0, std::min(run.find_first_not_of('0'), run.size() - 1));
        key.push_back(std::move(run));
    }
    if (key.empty()) key.push_back("0");
    return key;
}

bool key_less(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(), [](const std::string& x, const std::string& y) {
            return x.size() != y.size() ? x.size() < y.size() : x < y;
        });
}

void set_last_manifest(std::optional<Json> m) {
    std::lock_guard lock(g_mutex);
    g_last_manifest = std::move(m);
}

double now_seconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

Json app_version() {
    return std::string(branding::APP_VERSION);
}

void start_detached(const std::vector<std::string>& argv) {
    QStringList args;
    for (std::size_t i = 1; i < argv.size(); ++i) args << util::text::q(argv[i]);
    if (argv.empty() || !QProcess::startDetached(util::text::q(argv[0]), args))
        throw std::runtime_error("não foi possível iniciar o instalador");
}

}  // namespace

namespace detail {

Json member(const Json& obj, std::string_view key, const Json& fallback) {
    if (!obj.is_object()) return fallback;
    const auto it = obj.find(key);
    return it == obj.end() ? fallback : *it;
}

std::string text_of(const Json& v) {
    return v.is_string() ? v.get<std::string>() : util::json::to_text(v);
}

std::optional<Json> strict_json(std::string_view body) {
    // A byte-order mark is not JSON text, whatever the parser would forgive.
    if (body.starts_with("\xEF\xBB\xBF") || !util::cp1252::is_strict_utf8(body))
        return std::nullopt;
    struct TooDeep {};
    try {
        return Json::parse(body.begin(), body.end(), [](int depth, Json::parse_event_t, Json&) {
            if (depth > MAX_DEPTH) throw TooDeep{};
            return true;
        });
    } catch (const Json::exception&) {
    } catch (const TooDeep&) {
    }
    return std::nullopt;
}

std::optional<Json> judge_manifest(const Json& m) {
    if (!m.is_object() || !truthy(member(m, "version"))) return std::nullopt;
    std::optional<Json> offer = for_this_system(m);
    if (offer) {
        const Json& url = (*offer)["url"];
        if (url.is_string() && _allowed(url.get<std::string>())) return offer;
    }
    // A newer version this computer cannot install from an allowed address
    // is not announced.
    if (newer(m["version"])) return std::nullopt;
    Json up = m;
    up["url"] = "";
    return up;
}

Endpoints endpoints() {
    std::lock_guard lock(g_mutex);
    if (g_endpoints) return *g_endpoints;
    Endpoints e{std::string(branding::UPDATE_URL), {}};
    for (std::string_view base : branding::SERVER_FALLBACKS) e.fallbacks.emplace_back(base);
    return e;
}

Platform platform() {
    {
        std::lock_guard lock(g_mutex);
        if (g_platform) return *g_platform;
    }
#if defined(__APPLE__)
    return {"mac", mac_arch()};
#elif defined(_WIN32)
    return {"win", "x86_64"};
#else
    return {};  // no installer is published for this system
#endif
}

Timeouts timeouts() {
    std::lock_guard lock(g_mutex);
    return g_timeouts.value_or(Timeouts{});
}

Launcher launcher() {
    std::lock_guard lock(g_mutex);
    return g_launcher.value_or(Launcher(start_detached));
}

std::string user_agent() {
    return "EditorZelvane/" + std::string(branding::APP_VERSION);
}

}  // namespace detail

using detail::member;
using detail::truthy;

std::vector<std::uint64_t> parse(const Json& v) {
    std::vector<std::uint64_t> out;
    for (const std::string& run : version_key(v)) {
        std::uint64_t n = 0;
        const auto [end, ec] = std::from_chars(run.data(), run.data() + run.size(), n);
        out.push_back(ec == std::errc() ? n : std::numeric_limits<std::uint64_t>::max());
    }
    return out;
}

bool newer(const Json& remote) {
    return newer(remote, app_version());
}

bool newer(const Json& remote, const Json& local) {
    return key_less(version_key(local), version_key(remote));
}

std::string manifest_url() {
    const char* test = std::getenv(std::string(TEST_ENV).c_str());
    if (test && std::string_view(test).starts_with(LOCAL)) return test;
    return detail::endpoints().update_url;
}

std::vector<std::string> _manifest_urls(std::string_view url) {
    const Endpoints e = detail::endpoints();
    // Fall-back servers are never asked for a test manifest.
    if (url != e.update_url) return {std::string(url)};
    std::vector<std::string> out{e.update_url};
    for (std::string base : e.fallbacks) {
        while (base.ends_with('/')) base.pop_back();
        out.push_back(base + "/update.json");
    }
    return out;
}

bool _allowed(std::string_view url) {
    if (url.starts_with("https://")) return true;
    return url.starts_with(LOCAL) && std::string_view(manifest_url()).starts_with(LOCAL);
}

bool enabled() {
    return !manifest_url().empty();
}

std::optional<Json> fetch_manifest(std::string_view address) {
    const std::string url = address.empty() ? manifest_url() : std::string(address);
    if (url.empty()) return std::nullopt;
    std::optional<Json> got;
    for (const std::string& u : _manifest_urls(url)) {
        net::Request req(u);
        req.headers = {{"User-Agent", detail::user_agent()}, {"Cache-Control", "no-cache"}};
        try {
            got = detail::strict_json(net::urlopen(req, detail::timeouts().check, READ_LIMIT).body);
        } catch (const NetError&) {
            continue;
        }
        // The first address that gives JSON decides, whatever it holds.
        if (got) break;
    }
    if (!got) return std::nullopt;
    return detail::judge_manifest(*got);
}

std::string mac_arch() {
#if defined(_WIN32)
    return "x86_64";
#else
    utsname u{};
    if (::uname(&u) != 0) return "x86_64";
    const std::string_view machine = u.machine;
    return machine == "arm64" || machine == "aarch64" ? "arm64" : "x86_64";
#endif
}

std::optional<Json> for_this_system(const Json& m) {
    const Platform p = detail::platform();
    if (p.key.empty() || !m.is_object()) return std::nullopt;
    Json table = member(m, p.key);
    if (!truthy(table)) table = Json::object();
    if (!table.is_object())
        throw ValueError("manifesto de atualização: '" + p.key + "' não é um mapa");
    const Json entry = member(table, p.arch);
    if (!entry.is_object() || !truthy(member(entry, "url"))) return std::nullopt;
    Json offer = m;
    offer["url"] = entry["url"];
    offer["sha256"] = member(entry, "sha256", "");
    offer["size"] = member(entry, "size", 0);
    return offer;
}

std::optional<Json> check(bool force) {
    if (!force && !enabled()) return std::nullopt;
    std::optional<Json> m;
    try {
        m = fetch_manifest();
    } catch (...) {
        // Null reads as a failed check; an older manifest would read as
        // "up to date".
        set_last_manifest(std::nullopt);
        throw;
    }
    set_last_manifest(m);
    appconfig::set("update_checked", now_seconds());
    if (!m) return std::nullopt;
    const Json info = version_info(m, branding::APP_VERSION);
    if (truthy(info) && info.is_object()) {
        appconfig::set("installed_info", Json{{"version", app_version()},
                                              {"date", member(info, "date", "")},
                                              {"size", member(info, "size", 0)}});
    }
    if (newer(member(*m, "version"))) return m;
    return std::nullopt;
}

std::optional<Json> last_manifest() {
    std::lock_guard lock(g_mutex);
    return g_last_manifest;
}

void remember_installed(const std::optional<Json>& m) {
    if (!m || !truthy(*m)) return;
    appconfig::set("installed_info", Json{{"version", member(*m, "version")},
                                          {"date", member(*m, "date", "")},
                                          {"size", member(*m, "size", 0)}});
}

std::optional<Json> current_info() {
    const Json info = appconfig::get("installed_info");
    const Json version = member(info, "version");
    if (version.is_string() && version.get<std::string>() == branding::APP_VERSION) return info;
    return std::nullopt;
}

bool skipped(const std::optional<Json>& m) {
    if (!m || !truthy(*m)) return false;
    return member(*m, "version") == appconfig::get("update_skipped");
}

void skip(const Json& m) {
    appconfig::set("update_skipped", member(m, "version"));
}

Json version_info(const std::optional<Json>& m, std::string_view version) {
    if (m && truthy(*m)) {
        const Json v = member(*m, "version");
        if (v.is_string() && v.get<std::string>() == version) return *m;
    }
    const Json versions = m ? member(*m, "versions") : Json();
    const Json entry = member(versions, version);
    return truthy(entry) ? entry : Json::object();
}

struct ScopedTestSeams::Saved {
    std::optional<Endpoints> endpoints;
    std::optional<Platform> platform;
    std::optional<Timeouts> timeouts;
    std::optional<Launcher> launcher;
};

ScopedTestSeams::ScopedTestSeams() : saved_(std::make_unique<Saved>()) {
    std::lock_guard lock(g_mutex);
    *saved_ = {g_endpoints, g_platform, g_timeouts, g_launcher};
}

ScopedTestSeams::~ScopedTestSeams() {
    std::lock_guard lock(g_mutex);
    g_endpoints = std::move(saved_->endpoints);
    g_platform = std::move(saved_->platform);
    g_timeouts = std::move(saved_->timeouts);
    g_launcher = std::move(saved_->launcher);
}

void ScopedTestSeams::endpoints(Endpoints e) {
    std::lock_guard lock(g_mutex);
    g_endpoints = std::move(e);
}

void ScopedTestSeams::platform(Platform p) {
    std::lock_guard lock(g_mutex);
    g_platform = std::move(p);
}

void ScopedTestSeams::launcher(Launcher l) {
    std::lock_guard lock(g_mutex);
    g_launcher = std::move(l);
}

void ScopedTestSeams::timeouts(Timeouts t) {
    std::lock_guard lock(g_mutex);
    g_timeouts = t;
}

}  // namespace zelvane::services::updater
