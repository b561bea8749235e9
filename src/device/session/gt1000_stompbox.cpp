// The session's STOMPBOX operations: memory names, the select byte of a
// block, WRITE and COPY TO PATCH, the load report, and which blocks of the
// temporary patch take their settings from a memory.

#include <array>
#include <climits>
#include <span>

#include "device/session/gt1000.h"
#include "device/session/gt1000_session_detail.h"
#include "device/session/stompbox.h"
#include "params/spec.h"
#include "params/validate.h"
#include "util/errors.h"

namespace zelvane::device {

namespace sb = stompbox;

std::vector<std::string> GT1000::stompbox_names(std::string_view nid, std::optional<int> fx_type) {
    std::vector<std::string> out;
    out.reserve(sb::COUNT);
    for (std::int64_t at : sb::names_address(sb::name_key(nid, fx_type)))
        out.push_back(gt1000::name_text(request(at, 16)));
    return out;
}

int GT1000::stompbox_current(std::string_view nid, std::optional<int> fx_type) {
    return request(sb::select_address(nid, fx_type), 1).at(0);
}

void GT1000::stompbox_select(std::string_view nid, std::optional<int> fx_type, int number) {
    // Any other number would make the unit load a memory that does not exist.
    if (number < 0 || number > sb::COUNT) throw ValueError(sb::range_message(0));
    const std::uint8_t data[] = {std::uint8_t(number)};
    send_data(sb::select_address(nid, fx_type), data);
}

void GT1000::stompbox_write(std::string_view nid, std::optional<int> fx_type, int number,
                            std::string_view name) {
    // Both are built first, so that a refusal leaves nothing half sent.
    const auto messages = sb::write_messages(nid, fx_type, number, std::string(name));
    for (const auto& [at, data] : messages) send_data(at, data);
}

void GT1000::stompbox_copy(std::string_view nid, std::optional<int> fx_type, int number) {
    const auto [at, data] = sb::copy_message(nid, fx_type, number);
    send_data(at, data);
}

bool GT1000::wait_stompbox_loaded(std::optional<double> wait) {
    return wait_dt1(std::span<const std::int64_t>(gt1000::STOMPBOX_LOADED), wait);
}

namespace {

// The raw FX TYPE of FX block n in a block map, or none when the map lacks it
// or the value does not convert.
std::optional<int> fx_type_in(const PatchBlocks* blocks, int n) {
    if (blocks == nullptr) return std::nullopt;
    const std::string key = n == 1 ? "PatchFx" : "PatchFx[" + std::to_string(n) + "]";
    const BlockValues* block = blocks->get(key);
    if (block == nullptr) return std::nullopt;
    const Json* value = block->get("TYPE");
    if (value == nullptr) return std::nullopt;
    try {
        const params::spec::Block* fx = params::spec::load_spec().get("PatchFx");
        const params::spec::ParamEntry* type = fx ? fx->get("TYPE") : nullptr;
        if (type == nullptr) return std::nullopt;
        const std::int64_t raw = params::validate::to_raw(*type, *value);
        if (raw < INT_MIN || raw > INT_MAX) return std::nullopt;
        return int(raw);
    } catch (const ValueError&) {
    } catch (const KeyError&) {
    } catch (const Json::exception&) {
    }
    return std::nullopt;
}

}  // namespace

StompboxUse GT1000::read_stompbox_use(const PatchBlocks* blocks) {
    struct Area {
        std::int64_t base;
        int size;
        Bytes bytes;
    };
    std::array<Area, 3> areas = {{{sb::TEMP_STOMP, sb::TEMP_STOMP_SIZE, {}},
                                  {sb::TEMP_STOMP_2, sb::TEMP_STOMP_2_SIZE, {}},
                                  {sb::TEMP_STOMP_3, sb::TEMP_STOMP_3_SIZE, {}}}};
    try {
        for (Area& a : areas) a.bytes = request(a.base, a.size);
    } catch (const PatchChanged&) {
        // A patch change ends the whole patch read; the use of a patch that
        // is no longer there must not pass for this one's.
        throw;
    } catch (const DeviceError&) {
        return {};
    }
    const auto byte_at = [&](std::int64_t at) -> int {
        for (const Area& a : areas)
            if (at >= a.base && at - a.base < std::int64_t(a.bytes.size()))
                return a.bytes[std::size_t(at - a.base)];
        return 0;
    };

    std::array<std::optional<int>, 4> fx_types;
    for (int n = 1; n <= 4; ++n) fx_types[std::size_t(n - 1)] = fx_type_in(blocks, n);

    StompboxUse out;
    for (const sb::NodeValue& row : sb::NAME_KEY) {
        std::optional<int> fx_type;
        for (std::size_t i = 0; i < sb::FX_NUM.size(); ++i)
            if (sb::FX_NUM[i].nid == row.nid) fx_type = fx_types[i];
        if (!sb::has_stompbox(row.nid, fx_type)) continue;
        if (const int b = byte_at(sb::select_address(row.nid, fx_type)); b != 0)
            out.insert_or_assign(std::string(row.nid), b);
    }
    return out;
}

}  // namespace zelvane::device
