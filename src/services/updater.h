#pragma once

// Updates: the check against the published manifest, the download of the
// installer proven by its SHA-256 digest, the start of the installer, and the
// release notes with the version texts the update dialogs show.
//
// An update manifest is a JSON object (Json); "null" is an empty optional.
// The check and the download block on the network and run on worker threads;
// the rest runs on the interface thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/json.h"

namespace zelvane::services {

// A download stopped by its caller's cancel test; it has no message, so the
// caller can end quietly.
class InterruptedError : public std::runtime_error {
public:
    InterruptedError() : std::runtime_error("") {}
};

}  // namespace zelvane::services

namespace zelvane::services::updater {

// Seconds the manifest fetch waits for each address (each wait for data).
inline constexpr double TIMEOUT = 8;
// Seconds the installer download waits for each piece.
inline constexpr double DOWNLOAD_TIMEOUT = 60;
inline constexpr std::string_view TEST_ENV = "ZELVANE_UPDATE_TEST_URL";
// A test manifest address must begin so, and then installers may too.
inline constexpr std::string_view LOCAL = "http://127.0.0.1:";
// At most this much of a manifest is read.
inline constexpr std::size_t READ_LIMIT = 262144;
inline constexpr std::string_view MUTEX = "EditorZELVANE_Running";
// Interface language to the Windows installer's language name.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 7> INNO_LANG = {{
    {"pt", "brazilianportuguese"},
    {"en", "english"},
    {"es", "spanish"},
    {"ru", "russian"},
    {"de", "german"},
    {"fr", "french"},
    {"it", "italian"},
}};

// ---- versions

// The integers of the first three runs of decimal digits of a version (a
// text, or a number through its decimal text); {0} when there is none.
// Never fails.
std::vector<std::uint64_t> parse(const Json& v);

// Whether `remote` is a later version than `local` (the running version by
// default). A version that is the beginning of a longer one is the older.
bool newer(const Json& remote);
bool newer(const Json& remote, const Json& local);

// ---- manifest and check

// The test address when ZELVANE_UPDATE_TEST_URL begins with LOCAL, else the
// maker's manifest address. Read again on every call.
std::string manifest_url();
// The addresses to ask for a manifest address: the maker's address is
// followed by "/update.json" under each fall-back server; any other address
// is asked alone.
std::vector<std::string> _manifest_urls(std::string_view url);
// Whether an installer address may be used: https, or while a test address
// is in force an address under LOCAL.
bool _allowed(std::string_view url);
// False when there is no manifest address: updates are switched off.
bool enabled();

// Fetches the manifest from the first address that answers with JSON and
// judges it: the offer for this computer when its installer address is
// allowed; null for a newer version it cannot install, an answer that is no
// object or has no version, or when no address answered; otherwise the
// up-to-date form (url ""). Raises ValueError when the manifest's entry for
// this system is neither empty nor a map.
std::optional<Json> fetch_manifest(std::string_view url = "");

// "arm64" or "x86_64", the processor of this Mac.
std::string mac_arch();

// The offer form for this computer's entry (its url, sha256 and size over
// the manifest's keys), before the address test; null without an entry.
// macOS reads `mac` by processor, Windows `win` / "x86_64"; other systems
// have no installer and get null.
std::optional<Json> for_this_system(const Json& m);

// One check: fetches, keeps the result as last_manifest, records the time
// and the published details of the running version, and returns the
// manifest of a newer version this computer can install. Without force and
// with updates switched off, returns null at once. A check that fails
// leaves last_manifest null and raises.
std::optional<Json> check(bool force = false);

// The result of the last check's fetch (null before any).
std::optional<Json> last_manifest();

// Stores the published details of the version about to be installed.
void remember_installed(const std::optional<Json>& m);
// The stored details of the running version, or null.
std::optional<Json> current_info();
// Whether the user chose not to be reminded of this manifest's version.
bool skipped(const std::optional<Json>& m);
void skip(const Json& m);
// The date and size the manifest publishes for a version: the manifest
// itself when it is that version, else its `versions` entry; may be empty.
Json version_info(const std::optional<Json>& m, std::string_view version);

// ---- download and installer

// Called after every piece with the bytes received and the expected total
// (0 when unknown).
using Progress = std::function<void(std::int64_t done, std::int64_t total)>;
// Asked before every read; true stops the download with InterruptedError.
using Cancelled = std::function<bool()>;

// Downloads the installer of an offer into a new private folder in the
// temporary folder, checks its SHA-256 digest and returns the file's path.
// A digest that is not 64 hexadecimal digits fails before any connection;
// any failure leaves no file behind.
std::filesystem::path download(const Json& m, const Progress& progress = {},
                               const Cancelled& cancelled = {});

// The Windows installer's command line for an interface language.
std::vector<std::string> install_args(std::string_view lang);

// Starts the downloaded installer without waiting: "open" on the disk image
// on macOS, the installer with install_args on Windows. Other systems have
// no installer: it raises ValueError and starts nothing.
void run_installer(const std::filesystem::path& path, std::string_view lang);

// Creates the named mutex the Windows installer looks for, once; elsewhere
// it only records that it ran.
void hold_mutex();
// What hold_mutex kept: the handle, 0 when it could not make one, none
// before it ran.
std::optional<std::intptr_t> held_mutex();

// ---- release notes and version texts

// data/novidades.json in the DATA folder.
std::filesystem::path NEWS_FILE();

// The release entries of the notes file, newest first; empty when the file
// is missing, unreadable, not UTF-8 (a byte-order mark included) or not JSON.
std::vector<Json> releases();
// A release's change lines in a language, else in "pt".
std::vector<std::string> items(const Json& release, std::string_view lang);
// A manifest's notes in a language, else in "pt"; a text is split into
// lines without their leading and trailing dashes, bullets and blanks.
std::vector<std::string> notes(const Json& m, std::string_view lang);
// The releases after `previous` up to `current` (the running version when
// empty), newest first.
std::vector<Json> news_since(const Json& previous, std::string_view current = "");
// The releases new since the version that ran last, when the program was
// updated since; records the running version.
std::vector<Json> pending_news();
// "1.0.2 · publicada em 07/03/2025 · 85,3 MB", each part only when known.
std::string version_line(std::string_view version, const std::optional<Json>& info = {});
// Decimal megabytes with one decimal and a decimal comma; "" for none or 0.
std::string human_size(const Json& n);
// DD/MM/YYYY from YYYY-MM-DD; "" for anything else.
std::string human_date(const Json& iso);

// ---- test seams

struct Endpoints {
    std::string update_url;              // the maker's manifest address
    std::vector<std::string> fallbacks;  // further server bases
};
// The system's key in the manifest ("mac", "win"; "" for none) and the
// processor entry read under it.
struct Platform {
    std::string key;
    std::string arch;
};
struct Timeouts {
    double check = TIMEOUT;
    double download = DOWNLOAD_TIMEOUT;
};
// Starts argv[0] with the other arguments, detached; throws when it cannot.
using Launcher = std::function<void(const std::vector<std::string>& argv)>;

// While it lives, the setters replace the endpoints, the platform, the
// process launcher and the timeouts; everything comes back when it goes.
class ScopedTestSeams {
public:
    ScopedTestSeams();
    ~ScopedTestSeams();
    ScopedTestSeams(const ScopedTestSeams&) = delete;
    ScopedTestSeams& operator=(const ScopedTestSeams&) = delete;

    void endpoints(Endpoints e);
    void platform(Platform p);
    void launcher(Launcher l);
    void timeouts(Timeouts t);

private:
    struct Saved;
    std::unique_ptr<Saved> saved_;
};

}  // namespace zelvane::services::updater
