// What a list of backups shows: one record per backup file (kind, time,
// title, detail), a folder of them newest first, and the STOMPBOX memory
// names a document holds.

#include <algorithm>
#include <ctime>

#include "device/protocol/name_codes.h"
#include "files/backup.h"
#include "files/backup_detail.h"
#include "params/address.h"
#include "util/clock.h"

namespace zelvane::files::backup {

namespace {

using namespace std::chrono;
using detail::truthy;

constexpr std::size_t SHOWN_SLOTS = 6;

bool digits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int number(std::string_view s) {
    int n = 0;
    for (char c : s) n = n * 10 + (c - '0');
    return n;
}

// The time a file name begins with ("20250131_142501..."): none when there is
// no stamp, an invalid date or time when the digits make none.
struct NameStamp {
    bool present = false;
    std::optional<LocalTime> when;
};

NameStamp name_stamp(const std::string& name) {
    if (name.size() < 15 || !digits(std::string_view(name).substr(0, 8)) || name[8] != '_' ||
        !digits(std::string_view(name).substr(9, 6)))
        return {};
    const year_month_day date{year(number(name.substr(0, 4))),
                              month(unsigned(number(name.substr(4, 2)))),
                              day(unsigned(number(name.substr(6, 2))))};
    const int h = number(name.substr(9, 2)), m = number(name.substr(11, 2)),
              s = number(name.substr(13, 2));
    if (!date.ok() || date.year() < year(1) || h > 23 || m > 59 || s > 59) return {true, {}};
    return {true, LocalTime(local_days(date) + hours(h) + minutes(m) + seconds(s))};
}

// The file's modification time on the local clock; none when it cannot be read.
std::optional<LocalTime> modified(const fs::path& path) {
    std::error_code ec;
    const auto written = fs::last_write_time(path, ec);
    if (ec) return std::nullopt;
    const auto sys = time_point_cast<microseconds>(file_clock::to_sys(written));
    const auto secs = floor<seconds>(sys);
    const std::tm local = util::clock::local_time(secs);
    const year_month_day date{year(local.tm_year + 1900), month(unsigned(local.tm_mon + 1)),
                              day(unsigned(local.tm_mday))};
    return LocalTime(local_days(date) + hours(local.tm_hour) + minutes(local.tm_min) +
                     seconds(local.tm_sec) + (sys - secs));
}

std::string quoted(const Json* v) {
    std::string text = v && truthy(*v) ? util::json::to_text(*v) : std::string();
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const auto first = std::find_if_not(text.begin(), text.end(), blank);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    text = first < last ? std::string(first, last) : std::string();
    return text.empty() ? std::string("(sem nome)") : "\"" + text + "\"";
}

const Json* member(const Json& doc, std::string_view key) {
    const auto it = doc.find(key);
    return it == doc.end() ? nullptr : &*it;
}

// The slots of a levelling backup as labels: six at most, then how many more.
// None when a key is no whole number, so that the file is left out of a list
// rather than failing the whole list.
std::optional<std::string> slots_text(const Json& raw) {
    std::vector<std::int64_t> slots;
    for (auto it = raw.begin(); it != raw.end(); ++it) {
        const auto n = detail::decimal_text(it.key());
        if (!n) return std::nullopt;
        slots.push_back(*n);
    }
    std::sort(slots.begin(), slots.end());
    std::string out;
    for (std::size_t i = 0; i < slots.size() && i < SHOWN_SLOTS; ++i) {
        if (i) out += ", ";
        out += params::address::slot_name(slots[i]);
    }
    if (slots.size() > SHOWN_SLOTS) out += " e mais " + std::to_string(slots.size() - SHOWN_SLOTS);
    return out;
}

struct TitleDetail {
    std::string title;
    std::string detail;
};

// The title and detail of a program backup, by the first kind it matches.
std::optional<TitleDetail> json_kind(const Json& doc) {
    const Json* kind = member(doc, "kind");
    const Json* raw = member(doc, "raw");
    if (kind && *kind == "nivelar_volume" && raw && raw->is_object()) {
        const auto slots = slots_text(*raw);
        if (!slots) return std::nullopt;
        return TitleDetail{"NIVELAR VOLUME",
                           std::to_string(raw->size()) + " patch(es) antes do ajuste: " + *slots};
    }
    if (const Json* flag = member(doc, "pedalboard"); flag && truthy(*flag))
        return TitleDetail{"PEDALBOARD", "Patch do PEDALBOARD " + quoted(member(doc, "name"))};
    if (const Json* slot = member(doc, "slot")) {
        const auto n = detail::whole_number(*slot);
        if (!n) return std::nullopt;
        return TitleDetail{"Patch antes do WRITE",
                           params::address::slot_name(*n) + " " + quoted(member(doc, "name"))};
    }
    if (const Json* slots = member(doc, "slots"); slots && slots->is_object())
        return TitleDetail{"BACKUP COMPLETO", std::to_string(slots->size()) + " patches USER"};
    return std::nullopt;
}

}  // namespace

std::optional<BackupDescription> describe(const fs::path& path) {
    try {
        const std::string kind = detail::extension(path);
        const NameStamp stamped = name_stamp(path.filename().string());
        const std::optional<LocalTime> when = stamped.present ? stamped.when : modified(path);
        if (!when) return std::nullopt;

        TitleDetail shown;
        if (kind == ALB) {
            shown = {"ALL DATA BACKUP", "Sistema, 250 patches USER, STOMPBOX e PEDALBOARD"};
        } else if (kind == STX) {
            shown = {"STOMPBOX DATA BACKUP", "Os 10 STOMPBOX de cada bloco e os nomes"};
        } else if (kind == "json") {
            const auto found = json_kind(_load(path));
            if (!found) return std::nullopt;
            shown = *found;
        } else {
            return std::nullopt;
        }
        return BackupDescription{path, kind, *when, std::move(shown.title),
                                 std::move(shown.detail)};
    } catch (const std::exception&) {
        // An unreadable or malformed file is simply no backup to list.
        return std::nullopt;
    }
}

std::vector<BackupDescription> list_backups(const fs::path& folder) {
    std::vector<BackupDescription> out;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return out;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        std::error_code file_ec;
        if (!entry.is_regular_file(file_ec)) continue;
        if (auto d = describe(entry.path())) out.push_back(std::move(*d));
    }
    std::sort(out.begin(), out.end(), [](const BackupDescription& a, const BackupDescription& b) {
        if (a.when != b.when) return a.when > b.when;
        return a.path.string() > b.path.string();
    });
    return out;
}

util::OrderedMap<std::string, std::string> stompbox_names(const Json& doc, std::size_t row) {
    util::OrderedMap<std::string, std::string> out;
    const Json* rows = doc.is_object() ? member(doc, "stompBoxCommon") : nullptr;
    if (!rows || !truthy(*rows)) return out;
    if (!rows->is_array()) throw BackupError(detail::invalid_at("stompBoxCommon"));
    if (row >= rows->size()) return out;
    const Json& names = (*rows)[row];
    if (!names.is_object()) throw BackupError(detail::invalid_at("stompBoxCommon", row));
    for (auto it = names.begin(); it != names.end(); ++it)
        out.insert_or_assign(it.key(), device::gt1000::name_text(_bytes(*it)));
    return out;
}

}  // namespace zelvane::files::backup
