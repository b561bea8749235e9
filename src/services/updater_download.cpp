// The installer: its download, proven by the published SHA-256 digest, and
// its start; and the named mutex the Windows installer looks for.

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <mutex>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#endif

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "services/net.h"
#include "services/updater.h"
#include "services/updater_detail.h"
#include "util/errors.h"
#include "util/paths.h"
#include "util/text.h"

namespace zelvane::services::updater {
namespace fs = std::filesystem;
namespace {

using detail::member;
using detail::text_of;
using detail::truthy;

std::mutex g_mutex;
std::optional<std::intptr_t> g_held;

bool is_sha256_hex(std::string_view s) {
    return s.size() == 64 && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::string ascii_lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// The version's digits and dots: the rest of the name is fixed, so the
// manifest cannot steer the file anywhere else.
std::string file_name(const Json& version, std::string_view key) {
    static const QRegularExpression other = util::text::unicode_regex(QStringLiteral("[^\\d.]"));
    const QString kept = util::text::q(text_of(version)).remove(other);
    const std::string_view ext = key == "mac" ? ".dmg" : key == "win" ? ".exe" : "";
    return "EditorZelvane-Setup-" + util::text::u8(kept) + std::string(ext);
}

// The expected total: the Content-Length when the server sends one (even
// "0"), else the manifest's size, else 0.
std::int64_t expected_total(const net::Headers& headers, const Json& m) {
    if (const auto length = headers.get("Content-Length"); length && !length->empty()) {
        std::string_view s = *length;
        if (s.starts_with('+')) s.remove_prefix(1);
        std::int64_t n = 0;
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
        if (ec != std::errc() || end != s.data() + s.size() || s.empty())
            throw ValueError("Content-Length inválido: " + *length);
        return n;
    }
    const Json size = member(m, "size", 0);
    return size.is_number() ? std::int64_t(size.get<double>()) : 0;
}

// A new folder only this user can enter, so the verified file cannot be
// swapped before it is started.
fs::path private_folder() {
    QTemporaryDir dir(util::text::q((util::paths::temp_dir() / "zelvane-update-XXXXXX").string()));
    if (!dir.isValid()) throw std::system_error(errno, std::generic_category(), "pasta temporária");
    dir.setAutoRemove(false);
    return fs::path(util::text::u8(dir.path()));
}

}  // namespace

fs::path download(const Json& m, const Progress& progress, const Cancelled& cancelled) {
    const Json sha_value = member(m, "sha256");
    const std::string sha = ascii_lower(truthy(sha_value) ? text_of(sha_value) : "");
    if (!is_sha256_hex(sha)) throw ValueError("manifesto sem SHA-256 do instalador");
    const std::string name = file_name(member(m, "version"), detail::platform().key);

    net::Request req(text_of(member(m, "url", "")));
    req.headers = {{"User-Agent", detail::user_agent()}};
    QCryptographicHash digest(QCryptographicHash::Sha256);
    fs::path folder, target;
    std::ofstream out;
    std::int64_t done = 0, total = 0;
    const auto write_failed = [&] {
        return std::system_error(errno ? errno : EIO, std::generic_category(), target.string());
    };
    try {
        net::stream(
            req, detail::timeouts().download,
            [&](long, const net::Headers& headers) {
                folder = private_folder();
                target = folder / name;
                out.open(target, std::ios::binary | std::ios::trunc);
                if (!out) throw write_failed();
                total = expected_total(headers, m);
                if (cancelled && cancelled()) throw InterruptedError();
            },
            [&](std::string_view bytes) {
                out.write(bytes.data(), std::streamsize(bytes.size()));
                if (!out) throw write_failed();
                digest.addData(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
                done += std::int64_t(bytes.size());
                if (progress) progress(done, total);
                if (cancelled && cancelled()) throw InterruptedError();
                return true;
            });
        out.close();
        if (!out) throw write_failed();
    } catch (...) {
        out.close();
        std::error_code ec;
        if (!folder.empty()) fs::remove_all(folder, ec);
        throw;
    }
    if (digest.result().toHex().toStdString() != sha) {
        std::error_code ec;
        fs::remove_all(folder, ec);
        throw ValueError("o arquivo baixado não confere com o da versão publicada");
    }
    return target;
}

std::vector<std::string> install_args(std::string_view lang) {
    std::string_view name = INNO_LANG[0].second;
    for (const auto& [code, inno] : INNO_LANG)
        if (code == lang) name = inno;
    return {"/VERYSILENT", "/SUPPRESSMSGBOXES",          "/NORESTART",
            "/SP-",        "/LANG=" + std::string(name), "/RELAUNCH=1"};
}

void run_installer(const fs::path& path, std::string_view lang) {
    const std::string key = detail::platform().key;
    std::vector<std::string> argv;
    if (key == "mac") {
        argv = {"open", path.string()};
    } else if (key == "win") {
        argv = {path.string()};
        for (std::string& a : install_args(lang)) argv.push_back(std::move(a));
    } else {
        throw ValueError("a instalação de atualizações não está disponível neste sistema");
    }
    detail::launcher()(argv);
}

void hold_mutex() {
    std::lock_guard lock(g_mutex);
    if (g_held) return;
#if defined(_WIN32)
    g_held =
        reinterpret_cast<std::intptr_t>(CreateMutexW(nullptr, FALSE, L"EditorZELVANE_Running"));
#else
    g_held = 0;
#endif
}

std::optional<std::intptr_t> held_mutex() {
    std::lock_guard lock(g_mutex);
    return g_held;
}

}  // namespace zelvane::services::updater
