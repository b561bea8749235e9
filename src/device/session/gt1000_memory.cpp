// Whole patch areas as raw images: the temporary patch, the user slots and
// the pedalboard area, block by block in the liveset layout; the MODE SWITCH;
// and the liveset preview, which loads a liveset patch into the temporary
// patch in the order the unit needs.

#include <algorithm>

#include "device/session/gt1000.h"
#include "device/session/gt1000_session_detail.h"
#include "params/spec.h"
#include "util/errors.h"

namespace zelvane::device {

namespace {

bool is_section(std::string_view key) {
    return std::find(gt1000::SECTIONS.begin(), gt1000::SECTIONS.end(), key) !=
           gt1000::SECTIONS.end();
}

// A section image holds whole sections from offset 0 instead of blocks.
bool is_section_image(const tsl::RawPatchImage& raw) {
    if (raw.empty()) return false;
    return std::all_of(raw.begin(), raw.end(), [](const auto& kv) { return is_section(kv.first); });
}

// The bytes of `raw` that write_area sends for each layout entry.
std::span<const std::uint8_t> sent_part(const RawBlock& b, const std::vector<std::uint8_t>& v) {
    return std::span(v).first(std::min(v.size(), b.length));
}

}  // namespace

void GT1000::pedalboard(bool on) {
    const std::uint8_t value[] = {std::uint8_t(on ? 2 : 0)};
    send_data(gt1000::MODE_SWITCH, value);
}

std::int64_t GT1000::_area_address(std::string_view section, std::int64_t offset,
                                   const Area& area) const {
    if (area == Area("pedalboard")) {
        for (const auto& [name, base] : gt1000::PDLBD_BASE)
            if (name == section) return base + offset;
        throw KeyError(std::string(section));
    }
    return gt1000::area_base(section, area) + offset;
}

tsl::RawPatchImage GT1000::read_area(const Area& area, const Progress& progress) {
    const std::vector<RawBlock> layout = gt1000::raw_blocks();
    const int total = int(layout.size());
    tsl::RawPatchImage image;
    int k = 0;
    for (const RawBlock& b : layout) {
        const std::int64_t at = _area_address(b.section, b.offset, area);
        image.insert_or_assign(b.name, request(at, std::int64_t(b.length)));
        ++k;
        if (progress) progress(k, total);
    }
    return image;
}

void GT1000::write_area(const Area& area, const tsl::RawPatchImage& data) {
    if (data.empty()) return;
    const std::vector<RawBlock> layout = gt1000::raw_blocks();
    // Every byte is checked before the first send: a bad byte in a late block
    // must not leave the area half overwritten.
    for (const RawBlock& b : layout) {
        const auto* v = data.get(b.name);
        if (v == nullptr) continue;
        for (std::uint8_t x : sent_part(b, *v))
            if (x > 0x7F)
                throw ValueError("byte invalido para a pedaleira: " + std::to_string(x) +
                                 " (bloco " + b.name + ")");
    }
    for (const RawBlock& b : layout) {
        const auto* v = data.get(b.name);
        if (v == nullptr) continue;
        send_data(_area_address(b.section, b.offset, area), sent_part(b, *v));
    }
}

tsl::RawPatchImage GT1000::read_slot_raw(int slot) {
    return read_area(slot);
}

void GT1000::write_slot_raw(int slot, const tsl::RawPatchImage& raw) {
    if (!is_section_image(raw)) {
        write_area(slot, raw);
        return;
    }
    tsl::RawPatchImage image;
    for (const RawBlock& b : gt1000::raw_blocks()) {
        const auto* section = raw.get(b.section);
        if (section == nullptr) continue;
        const std::size_t from = std::min(section->size(), std::size_t(b.offset));
        const std::size_t to = std::min(section->size(), std::size_t(b.offset) + b.length);
        image.insert_or_assign(b.name,
                               std::vector<std::uint8_t>(section->begin() + std::ptrdiff_t(from),
                                                         section->begin() + std::ptrdiff_t(to)));
    }
    write_area(slot, image);
}

// ------------------------------------------------------- liveset preview ----

std::optional<std::int64_t> GT1000::send_param_set_to_temp(const tsl::ParamSet& param_set,
                                                           std::optional<double> wait,
                                                           const std::function<bool()>& cancelled) {
    const tsl::LivesetBlockTable& table = tsl::blocks();
    const tsl::RawPatchImage image = tsl::raw_from_param_set(param_set);
    const auto stop = [&] { return cancelled && cancelled(); };

    // One block's bytes first..last (inclusive, cut to the block).
    const auto send_range = [&](const std::string& name, int first, int last) {
        const std::vector<std::uint8_t>& bytes = image.at(name);
        const std::size_t from = std::min(bytes.size(), std::size_t(first));
        const std::size_t to = std::min(bytes.size(), std::size_t(last) + 1);
        if (from >= to) return;
        send_data(table.at(name).address + std::int64_t(from),
                  std::span(bytes).subspan(from, to - from));
    };
    const auto named_in = [](const auto& ranges, std::string_view name) {
        return std::any_of(ranges.begin(), ranges.end(),
                           [&](const auto& entry) { return entry.first == name; });
    };
    const auto is_stompbox = [](std::string_view name) {
        return std::find(gt1000::PREVIEW_STOMPBOX.begin(), gt1000::PREVIEW_STOMPBOX.end(), name) !=
               gt1000::PREVIEW_STOMPBOX.end();
    };

    for (const auto& [name, ranges] : gt1000::PREVIEW_FIRST())
        for (const auto& [first, last] : ranges) {
            if (stop()) return std::nullopt;
            send_range(name, first, last);
        }
    for (const auto& [name, block] : table) {
        if (named_in(gt1000::PREVIEW_FIRST(), name) || named_in(gt1000::PREVIEW_LAST(), name))
            continue;
        if (stop()) return std::nullopt;
        // The stompbox blocks go in as their initial bytes now and byte by
        // byte at the end, after the unit has taken the rest of the patch.
        send_data(block.address, is_stompbox(name) ? block.init : image.at(name));
    }
    for (const auto& [name, ranges] : gt1000::PREVIEW_LAST())
        for (const auto& [first, last] : ranges) {
            if (stop()) return std::nullopt;
            send_range(name, first, last);
        }
    if (wait && *wait > 0) session_detail::sleep_seconds(*wait);
    for (std::string_view name : gt1000::PREVIEW_STOMPBOX) {
        const std::string key(name);
        const auto* block = table.get(key);
        if (block == nullptr) continue;
        if (stop()) return std::nullopt;
        const std::vector<std::uint8_t>& bytes = image.at(key);
        for (std::size_t k = 0; k < bytes.size(); ++k)
            send_data(block->address + std::int64_t(k), std::span(bytes).subspan(k, 1));
    }
    const params::spec::ParamEntry& number =
        params::spec::load_spec().at("SystemCommon").at("Patch Number");
    return gt1000::decode(number, request(gt1000::SYSTEM_COMMON, 4));
}

}  // namespace zelvane::device
