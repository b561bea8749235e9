// Writes to the unit's patch memory: single parameters (MASTER DELAY TIME in
// the form its delay type needs, assigns as whole blocks), the effect chain,
// the patch name, whole patches, and the selection of a patch.

#include <algorithm>
#include <exception>

#include "device/session/gt1000.h"
#include "device/session/gt1000_session_detail.h"
#include "params/mdly_time.h"
#include "params/spec.h"
#include "params/validate.h"
#include "util/errors.h"

namespace zelvane::device {

namespace {

constexpr std::string_view MDLY = "PatchMstDelay";
constexpr std::string_view MDLY2 = "PatchMstDelay2";
constexpr std::string_view ASSIGN = "PatchAssign";

// The chain positions are node numbers; nothing beyond the last node exists.
constexpr int CHAIN_MAX = 48;

// How long the unit's echo of a selection is taken for the echo and not for
// a change made on the unit.
constexpr double SELECT_ECHO_WINDOW = 2.0;

constexpr std::string_view MODE_SWITCH_SILENT =
    "MODE SWITCH = MEMORY: a pedaleira nao mandou nada; trocando de patch assim mesmo";

std::string type_label(const std::optional<Json>& type) {
    return type && type->is_string() ? type->get<std::string>() : std::string();
}

}  // namespace

// ------------------------------------------------------------- parameters ----

bool GT1000::write_param(std::string_view block, int inst, std::string_view name, const Json& value,
                         const Area& area) {
    const std::string block_s(block);
    const std::string name_s(name);
    const params::spec::ParamEntry& p = params::spec::load_spec().at(block_s).at(name_s);

    if (!gt1000::has_address(block, inst) || !has_param(block, inst, name)) {
        skipped_.push_back(block_s + "[" + std::to_string(inst) + "]." + name_s);
        return false;
    }

    std::int64_t raw = params::validate::to_raw(p, value);
    const bool is_time = block == MDLY && name == "TIME";
    if (is_time) {
        const auto [type, timex2] = _mdly(area);
        raw = params::mdly_time::to_device(raw, type_label(type), timex2);
    }

    if (block == ASSIGN) {
        if (!_assign_defer) {
            _write_assign(inst, area, {AssignEdit{&p, raw}});
        } else {
            auto& pending = *_assign_defer;
            const std::pair<int, Area> key{inst, area};
            auto it = std::find_if(pending.begin(), pending.end(),
                                   [&](const auto& entry) { return entry.first == key; });
            if (it == pending.end())
                it = pending.emplace(pending.end(), key, std::vector<AssignEdit>{});
            it->second.emplace_back(&p, raw);
        }
        // The value is remembered once it is on its way: sent, or queued for
        // the assign flush of the whole-patch write.
        ctx[area][{block_s, name_s}] = value;
        return true;
    }

    const std::int64_t at = gt1000::block_address(block, inst, area) + gt1000::param_offset(p);
    const Bytes data = gt1000::encode(p, raw);
    send_data(at, data);
    // Only a value the unit was sent is remembered: a refused or failed write
    // must not change how a later TIME is converted.
    auto& known = ctx[area];
    known[{block_s, name_s}] = value;

    const bool moves_time =
        (block == MDLY && name == "TYPE") || (block == MDLY2 && name == "TIMEx2");
    if (moves_time) {
        auto time = known.find({std::string(MDLY), "TIME"});
        if (time != known.end()) {
            // A copy: the nested write stores the same key again.
            const Json held = time->second;
            write_param(MDLY, 1, "TIME", held, area);
        }
    }
    return true;
}

void GT1000::write_chain(std::span<const int> order, const Area& area) {
    Bytes data;
    data.reserve(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i] < 0 || order[i] > CHAIN_MAX)
            throw ValueError("valor de CHAIN ELEMENT" + std::to_string(i + 1) + " fora de 0.." +
                             std::to_string(CHAIN_MAX) + ": " + std::to_string(order[i]));
        data.push_back(std::uint8_t(order[i]));
    }
    const params::spec::ParamEntry& p =
        params::spec::load_spec().at("PatchEfct").at("CHAIN ELEMENT1");
    send_data(gt1000::block_address("PatchEfct", 1, area) + gt1000::param_offset(p), data);
}

void GT1000::write_name(const std::optional<std::string>& name, const Area& area) {
    send_data(gt1000::block_address("PatchCommon", 1, area), gt1000::name_bytes(name));
}

// ---------------------------------------------------------------- assigns ----

void GT1000::_write_assign(int inst, const Area& area, const std::vector<AssignEdit>& edits) {
    const std::int64_t at = gt1000::block_address(ASSIGN, inst, area);
    const std::pair<int, Area> key{inst, area};

    Bytes image;
    if (auto cached = _assign_blocks.find(key); cached != _assign_blocks.end()) {
        image = cached->second;
    } else {
        const int size = gt1000::block_size(ASSIGN, model());
        constexpr int TRIES = 2;
        for (int attempt = 1;; ++attempt) {
            try {
                image = request(at, size);
                break;
            } catch (const PatchChanged&) {
                // The patch the edits were meant for is gone: reading again
                // would lay them over another patch's assign.
                throw;
            } catch (const DeviceError& e) {
                if (attempt >= TRIES)
                    std::throw_with_nested(
                        CommunicationError(gt1000::msg_assign_write_failed(inst, e.what())));
            }
        }
    }

    for (const auto& [p, raw] : edits) {
        const Bytes data = gt1000::encode(*p, raw);
        const std::size_t offset = std::size_t(gt1000::param_offset(*p));
        if (image.size() < offset + data.size()) image.resize(offset + data.size(), 0);
        std::copy(data.begin(), data.end(), image.begin() + std::ptrdiff_t(offset));
    }

    send_data(at, image);
    // Kept once sent, so that the cache never holds an image the unit lacks.
    _assign_blocks[key] = std::move(image);
}

// ---------------------------------------------------------- whole patches ----

int GT1000::write_patch(const Patch& patch, const Area& area) {
    skipped_.clear();
    if (!patch.name.empty()) write_name(patch.name, area);

    _assign_defer.emplace();
    int count = 0;
    std::exception_ptr failure;
    try {
        count = _write_patch(patch, area);
    } catch (...) {
        failure = std::current_exception();
    }

    auto collected = std::move(*_assign_defer);
    _assign_defer.reset();
    for (const auto& [where, edits] : collected) {
        try {
            _write_assign(where.first, where.second, edits);
        } catch (const PatchChanged&) {
            throw;
        } catch (const DeviceError&) {
            skipped_.push_back("PatchAssign[" + std::to_string(where.first) + "]");
        }
    }

    if (failure) std::rethrow_exception(failure);
    return count;
}

int GT1000::_write_patch(const Patch& patch, const Area& area) {
    int count = 0;
    const PatchBlocks& blocks = patch.blocks;
    if (blocks.empty()) return count;

    // This patch's own delay type and TIMEx2 govern its TIME, wherever TIME
    // stands among the blocks.
    auto& known = ctx[area];
    for (std::string_view block : {MDLY, MDLY2}) {
        const std::string param = block == MDLY ? "TYPE" : "TIMEx2";
        const BlockValues* values = blocks.get(std::string(block));
        if (values == nullptr) continue;
        if (const Json* v = values->get(param)) known[{std::string(block), param}] = *v;
    }

    for (const auto& [key, values] : blocks) {
        const auto [block, inst] = gt1000::_split_key(key);
        if (block.starts_with("Sys")) {
            // System settings belong to the unit, not to the patch.
            for (const auto& [name, value] : values) skipped_.push_back(key + "." + name);
            continue;
        }
        for (const auto& [name, value] : values)
            if (write_param(block, inst, name, value, area)) ++count;
    }
    return count;
}

// -------------------------------------------------------------- selection ----

void GT1000::select_patch(int slot, bool leave_pedalboard) {
    if (slot < 1) throw ValueError("numero de patch invalido: " + std::to_string(slot));
    if (leave_pedalboard) {
        _keep_unsolicited();
        pedalboard(false);
        if (!wait_dt1(std::nullopt, write_timeout)) note(MODE_SWITCH_SILENT);
    }
    const params::spec::ParamEntry& entry =
        params::spec::load_spec().at("SystemCommon").at("Patch Number");
    const Bytes data = gt1000::encode(entry, slot - 1);
    std::array<std::uint8_t, 4> mark{};
    std::copy_n(data.begin(), std::min(data.size(), mark.size()), mark.begin());
    _sent_number = {{mark, session_detail::after(SELECT_ECHO_WINDOW)}};
    send_data(gt1000::SYSTEM_COMMON + gt1000::param_offset(entry), data);
}

}  // namespace zelvane::device
