// The PEDALBOARD patch backed up and written, and the program's own backup
// files restored to the unit: volume levelling, PEDALBOARD, one slot and all
// slots.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "device/protocol/name_codes.h"
#include "device/session/gt1000.h"
#include "files/backup.h"
#include "files/backup_detail.h"
#include "files/tsl.h"
#include "params/models.h"
#include "params/spec.h"
#include "services/branding.h"
#include "util/clock.h"

namespace zelvane::files::backup {

namespace {

constexpr std::string_view COMMON_BLOCK = "User_patch%common";
constexpr std::string_view PEDALBOARD = "PEDALBOARD";
constexpr std::string_view LEVELLING_KIND = "nivelar_volume";
constexpr std::string_view NO_PEDALBOARD =
    "A ZI-1000VUVI não tem PEDALBOARD: este backup é de uma GT-1000.";
constexpr std::size_t NAME_BYTES = 16;

struct SlotImage {
    int slot;
    RawPatchImage image;
};

// Every slot of a levelling backup, checked whole, in ascending slot order.
// Each image is the one under its own key: "03" restores slot 3 from "03".
std::vector<SlotImage> levelling_items(const Json& doc) {
    const auto raw = doc.find("raw");
    if (raw == doc.end() || !detail::truthy(*raw)) return {};
    if (!raw->is_object()) throw BackupError(detail::invalid_at("raw"));
    std::vector<SlotImage> items;
    items.reserve(raw->size());
    for (auto it = raw->begin(); it != raw->end(); ++it) {
        const int slot = detail::slot_of_key(it.key());
        items.push_back({slot, detail::image_of(*it, std::to_string(slot))});
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const SlotImage& a, const SlotImage& b) { return a.slot < b.slot; });
    return items;
}

}  // namespace

// ------------------------------------------------------ shared helpers ----

int detail::slot_of_key(std::string_view key) {
    const std::optional<std::int64_t> n = decimal_text(key);
    if (!n) throw ValueError("numero de patch invalido: " + util::json::dump(Json(key)));
    // Refuses 0, 251 and the like with the address module's own message.
    params::address::area_base(params::address::SECTIONS[0], params::address::Area(*n));
    return int(*n);
}

// ----------------------------------------------------------- PEDALBOARD ----

void write_pedalboard(device::GT1000& dev, const RawPatchImage& image) {
    const std::vector<std::string> order = patch_order();
    const BackupTable table = pedalboard_table();
    const std::size_t n = std::min(order.size(), table.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::vector<std::uint8_t>* bytes = image.get(order[i]);
        if (!bytes || bytes->empty()) continue;
        dev.send_data(table[i].addr,
                      std::span(*bytes).first(std::min(bytes->size(), std::size_t(table[i].size))));
    }
}

fs::path backup_pedalboard(device::GT1000& dev, const fs::path& folder) {
    fs::create_directories(folder);
    const RawPatchImage image = dev.read_area("pedalboard");
    std::string name;
    if (const auto* common = image.get(std::string(COMMON_BLOCK)))
        name = device::gt1000::name_text(
            std::span(*common).first(std::min(common->size(), NAME_BYTES)));
    Json doc = Json::object();
    doc["pedalboard"] = true;
    doc["name"] = name;
    doc["blocks"] = detail::image_json(image);
    return params::spec::atomic_write_text(folder / (util::clock::stamp() + "_PEDALBOARD.json"),
                                           util::json::dump(doc));
}

// -------------------------------------------------------------- restore ----

std::vector<Json> restore_json(device::GT1000& dev, const fs::path& path,
                               const Progress& progress) {
    const Json doc = _load(path);

    if (const auto kind = doc.find("kind"); kind != doc.end() && *kind == LEVELLING_KIND) {
        const std::vector<SlotImage> items = levelling_items(doc);
        std::vector<Json> written;
        written.reserve(items.size());
        for (const SlotImage& item : items) {
            dev.write_slot_raw(item.slot, item.image);
            written.emplace_back(item.slot);
            if (progress) progress(int(written.size()), int(items.size()));
        }
        return written;
    }

    if (const auto flag = doc.find("pedalboard"); flag != doc.end() && detail::truthy(*flag)) {
        if (params::models::is_core()) throw BackupError(std::string(NO_PEDALBOARD));
        const auto blocks = doc.find("blocks");
        if (blocks == doc.end()) throw KeyError("blocks");
        write_pedalboard(dev, detail::image_of(*blocks, PEDALBOARD));
        if (progress) progress(1, 1);
        return {Json(PEDALBOARD)};
    }

    if (!doc.contains("slot") && !doc.contains("slots"))
        throw BackupError("Este arquivo não é um backup do " +
                          std::string(services::branding::APP_NAME) + ".");
    std::vector<Json> written;
    for (int slot : dev.restore(path, progress)) written.emplace_back(slot);
    return written;
}

}  // namespace zelvane::files::backup
