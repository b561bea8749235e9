// The program's own backups of user slots: one slot to a file before it is
// overwritten, all slots to one file, the WRITE of the temporary patch into a
// slot, and a backup file written back into the slots it holds.

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>

#include "device/session/gt1000.h"
#include "device/session/gt1000_session_detail.h"
#include "params/spec.h"
#include "util/clock.h"
#include "util/errors.h"
#include "util/json.h"

namespace zelvane::device {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view COMMON_BLOCK = "User_patch%common";
constexpr std::string_view ALL_SLOTS_FILE = "_BACKUP_COMPLETO.json";

// ------------------------------------------------------- reading a file ----

// One slot of a backup file, checked and ready to write.
struct RestoreItem {
    int slot;
    tsl::RawPatchImage image;
};

// Python's truth of a JSON value: null, false, 0 and empty texts, lists and
// objects are false.

[[noreturn]] void bad_slot(const Json& v) {
    throw ValueError("numero de patch invalido: " + util::json::dump(v));
}

// A slot number given as a JSON number or as decimal text (blanks around it
// and a sign allowed), then checked against the user slots with the address
// module's own refusal.
int slot_number(const Json& v) {
    std::int64_t n = 0;
    if (v.is_number_integer()) {
        if (v.is_number_unsigned() && v.get<std::uint64_t>() > std::uint64_t(INT64_MAX))
            n = INT64_MAX;
        else
            n = v.get<std::int64_t>();
    } else if (v.is_number_float()) {
        const double d = v.get<double>();
        if (!std::isfinite(d) || d != std::floor(d)) bad_slot(v);
        n = std::abs(d) < 1e18 ? std::int64_t(d) : INT64_MAX;
    } else if (v.is_string()) {
        std::string_view t = v.get_ref<const std::string&>();
        const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
        while (!t.empty() && blank(t.front())) t.remove_prefix(1);
        while (!t.empty() && blank(t.back())) t.remove_suffix(1);
        if (!t.empty() && t.front() == '+') t.remove_prefix(1);
        const bool digits =
            !t.empty() && std::all_of(t.begin() + (t.front() == '-' ? 1 : 0), t.end(),
                                      [](char c) { return c >= '0' && c <= '9'; });
        if (!digits || t == "-") bad_slot(v);
        const auto r = std::from_chars(t.data(), t.data() + t.size(), n);
        if (r.ec == std::errc::result_out_of_range) n = t.front() == '-' ? INT64_MIN : INT64_MAX;
    } else {
        bad_slot(v);
    }
    gt1000::area_base(gt1000::SECTIONS[0], params::address::Area(n));  // refuses 0, 251 ...
    return int(n);
}

// Every slot of a parsed backup file, checked whole before anything is sent,
// in ascending slot order.
std::vector<RestoreItem> restore_items(const Json& doc) {
    std::vector<RestoreItem> items;
    if (doc.is_object() && doc.contains("slot")) {
        const int slot = slot_number(doc["slot"]);
        const Json* image = nullptr;
        if (auto it = doc.find("blocks"); it != doc.end() && util::json::truthy(*it)) {
            image = &*it;
        } else if (auto sec = doc.find("sections"); sec != doc.end()) {
            image = &*sec;
        } else {
            throw KeyError("sections");
        }
        items.push_back({slot, tsl::image_of(*image, std::to_string(slot))});
    } else {
        if (!doc.is_object() || !doc.contains("slots")) throw KeyError("slots");
        const Json& slots = doc["slots"];
        if (!slots.is_object()) throw ValueError("'slots' do backup nao e um objeto");
        items.reserve(slots.size());
        for (const auto& [key, image] : slots.items()) {
            const int slot = slot_number(Json(key));
            items.push_back({slot, tsl::image_of(image, std::to_string(slot))});
        }
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const RestoreItem& a, const RestoreItem& b) { return a.slot < b.slot; });
    return items;
}

}  // namespace

fs::path GT1000::backup_slot(int slot, const fs::path& folder) {
    fs::create_directories(folder);
    const tsl::RawPatchImage image = read_slot_raw(slot);
    std::string name;
    if (const auto* common = image.get(std::string(COMMON_BLOCK)))
        name =
            gt1000::name_text(std::span(*common).first(std::min<std::size_t>(common->size(), 16)));
    Json doc = Json::object();
    doc["slot"] = slot;
    doc["name"] = name;
    doc["blocks"] = tsl::image_json(image);
    const fs::path path =
        folder / (util::clock::stamp() + "_" + gt1000::slot_name(slot, model()) + ".json");
    return params::spec::atomic_write_text(path, util::json::dump(doc));
}

fs::path GT1000::backup_all(const fs::path& folder, const Progress& progress) {
    fs::create_directories(folder);
    Json slots = Json::object();
    for (int slot = 1; slot <= gt1000::USER_SLOTS; ++slot) {
        slots[std::to_string(slot)] = tsl::image_json(read_slot_raw(slot));
        if (progress) progress(slot, gt1000::USER_SLOTS);
    }
    Json doc = Json::object();
    doc["slots"] = std::move(slots);
    return params::spec::atomic_write_text(
        folder / (util::clock::stamp() + std::string(ALL_SLOTS_FILE)), util::json::dump(doc));
}

std::optional<fs::path> GT1000::write_temp_to_slot(int slot,
                                                   const std::optional<fs::path>& backup_dir) {
    // A WRITE to a slot outside the user slots would land somewhere else.
    gt1000::area_base(gt1000::SECTIONS[0], params::address::Area(slot));
    std::optional<fs::path> backup;
    if (backup_dir) backup = backup_slot(slot, *backup_dir);
    if (!write_command(slot))
        throw DeviceError(gt1000::msg_write_unconfirmed(gt1000::slot_name(slot, model())));
    return backup;
}

std::vector<int> GT1000::restore(const fs::path& path, const Progress& progress) {
    const std::vector<RestoreItem> items = restore_items(util::json::read_file(path));
    std::vector<int> written;
    written.reserve(items.size());
    const int total = int(items.size());
    for (const RestoreItem& item : items) {
        write_slot_raw(item.slot, item.image);
        written.push_back(item.slot);
        if (progress) progress(int(written.size()), total);
    }
    return written;
}

}  // namespace zelvane::device
