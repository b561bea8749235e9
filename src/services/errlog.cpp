#include "services/errlog.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <mutex>
#include <system_error>
#include <typeinfo>

#if defined(__GNUG__)
#include <cxxabi.h>
#endif

#include <QRegularExpression>
#include <QString>

#include "services/credstore.h"
#include "services/telemetry.h"
#include "util/clock.h"
#include "util/paths.h"
#include "util/text.h"

namespace zelvane::services::errlog {
namespace fs = std::filesystem;
namespace {

// Held around the file work only; nothing done under it logs.
std::mutex g_lock;

std::string timestamp() {
    const std::tm local = util::clock::local_time(std::chrono::system_clock::now());
    char buf[32];
    const std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(buf, n);
}

// The first `n` characters (not bytes) of `s`.
QString first_chars(const QString& s, qsizetype n) {
    auto points = s.toUcs4();
    if (points.size() <= n) return s;
    points.resize(n);
    static_assert(sizeof(points[0]) == sizeof(char32_t));
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), n);
}

// The reason of a liveset error: what kind of fault its message names.
std::string liveset_reason(const QString& msg) {
    // A file of another device: only the device's name, cleaned of anything
    // that could not be part of one.
    const QRegularExpression other =
        util::text::unicode_regex(QStringLiteral("outro aparelho \\(([^)]{0,30})\\)"));
    if (const auto m = other.match(msg); m.hasMatch()) {
        QString device = m.captured(1);
        device.remove(util::text::unicode_regex(QStringLiteral("[^\\w .+-]")));
        return " (outro aparelho: " + device.toStdString() + ")";
    }
    QString tail;
    if (const qsizetype colon = msg.indexOf(QStringLiteral(": ")); colon >= 0)
        tail = " - " + first_chars(msg.mid(colon + 2), 120);
    static constexpr std::pair<const char*, const char*> HINTS[] = {
        {"BOM", "com BOM"},
        {"faltam", "faltam campos"},
        {"formatRev", "formatRev invalido"},
        {"Endere", "endereco invalido"},
        {"paramSet", "paramSet invalido"},
        {"lista", "lista invalida"},
        {"objeto", "patch invalido"},
    };
    for (const auto& [key, text] : HINTS)
        if (msg.contains(QString::fromUtf8(key)))
            return std::string(" (") + text + ")" + tail.toStdString();
    return " (arquivo invalido)" + tail.toStdString();
}

void append(const std::string& entry) {
    std::error_code ec;
    const fs::path path = LOG();
    fs::create_directories(path.parent_path(), ec);
    if (ec) return;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (!ec && size > LIMIT) {
        const fs::path aside =
            path.parent_path() / (path.stem().string() + ".1" + path.extension().string());
        fs::rename(path, aside, ec);
        if (ec) return;
    }
    std::ofstream out(path, std::ios::app);
    out << entry;
}

}  // namespace

fs::path LOG() {
    return util::paths::documents_dir() / "erros.log";
}

std::string kind_name(const std::exception& exc) {
    std::string name = typeid(exc).name();
#if defined(__GNUG__)
    int status = 0;
    const std::unique_ptr<char, void (*)(void*)> plain(
        abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status), std::free);
    if (status == 0 && plain) name = plain.get();
#endif
    if (const auto colons = name.rfind("::"); colons != std::string::npos)
        name.erase(0, colons + 2);
    // "class X" and "struct X" where names are not mangled.
    if (const auto blank = name.rfind(' '); blank != std::string::npos) name.erase(0, blank + 1);
    return name;
}

std::string _reason(const std::exception& exc) {
    if (const auto* os = dynamic_cast<const std::system_error*>(&exc)) {
        const int code = os->code().value();
        QString text = QString::fromStdString(os->code().message()).trimmed();
        if (text.isEmpty()) text = QString::fromUtf8(exc.what()).trimmed();
        std::string out;
        if (code != 0) out += " (" + std::to_string(code) + ")";
        if (!text.isEmpty()) out += " - " + first_chars(text, 100).toStdString();
        return out;
    }
    if (kind_name(exc) == "TslError") return liveset_reason(QString::fromUtf8(exc.what()));
    return {};
}

std::string log(std::string_view context, std::optional<std::string_view> detail,
                const std::exception* exc) noexcept {
    try {
        std::string header = timestamp() + "  " + std::string(context);
        if (exc != nullptr) {
            try {
                const std::string first_word(context.substr(0, context.find(' ')));
                telemetry::report(
                    "erro", credstore::scrub(first_word + ": " + kind_name(*exc) + _reason(*exc)));
            } catch (...) {
                // The report never stops the logging.
            }
        }
        std::string text;
        if (detail)
            text = *detail;
        else if (exc != nullptr)
            text = kind_name(*exc) + ": " + exc->what();
        if (!text.empty()) header += ": " + text;
        std::string entry = header + "\n";
        if (exc != nullptr) {
            // The trace of a C++ exception is its closing line alone.
            const std::string message = exc->what();
            entry += kind_name(*exc) + (message.empty() ? "" : ": " + message) + "\n";
        }
        std::string masked_entry, masked_header;
        try {
            masked_entry = credstore::scrub(entry);
            masked_header = credstore::scrub(header);
        } catch (...) {
            return {};
        }
        try {
            std::lock_guard lock(g_lock);
            append(masked_entry);
        } catch (...) {
            // The entry is lost; the caller is not told.
        }
        return masked_header;
    } catch (...) {
        return {};
    }
}

}  // namespace zelvane::services::errlog
