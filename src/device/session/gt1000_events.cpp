// The unit's own messages turned into device events, and the decoding of a
// parameter change made on the unit into display values.

#include <algorithm>

#include "device/session/gt1000.h"
#include "device/session/gt1000_session_detail.h"
#include "params/address.h"
#include "params/mdly_time.h"
#include "params/spec.h"

namespace zelvane::device {

using session_detail::starts_with_any;

std::pair<std::optional<Json>, bool> GT1000::_mdly(const Area& area) const {
    auto known = ctx.find(area);
    if (known == ctx.end()) return {std::nullopt, false};
    const auto& values = known->second;
    std::optional<Json> type;
    if (auto it = values.find({"PatchMstDelay", "TYPE"}); it != values.end()) type = it->second;
    auto x2 = values.find({"PatchMstDelay2", "TIMEx2"});
    return {type, x2 != values.end() && x2->second == "ON"};
}

std::vector<ParamChange> GT1000::_decode_dt1(std::int64_t addr,
                                             std::span<const std::uint8_t> data) {
    const params::spec::ParamDatabase& db = params::spec::load_spec();
    const auto& index = gt1000::_by_address();
    std::vector<ParamChange> out;
    auto& temp = ctx[Area::temp()];
    for (std::size_t i = 0; i < data.size(); ++i) {
        auto found = index.find(addr + std::int64_t(i));
        if (found == index.end()) continue;
        const gt1000::AddressedParam& where = found->second;
        const params::spec::ParamEntry& entry = db.at(where.block).at(where.name);
        const std::size_t n = std::size_t(entry.width());
        if (i + n > data.size()) continue;
        std::int64_t raw = params::address::decode(entry, data.subspan(i, n));
        if (where.block == "PatchMstDelay" && where.name == "TIME") {
            const auto [type, timex2] = _mdly(Area::temp());
            const std::string label = type && type->is_string() ? type->get<std::string>() : "";
            raw = params::mdly_time::from_device(raw, label, timex2);
        }
        Json value = starts_with_any(where.name, gt1000::RAW_ONLY) ? Json(raw)
                                                                   : gt1000::_from_raw(entry, raw);
        temp[{where.block, where.name}] = value;
        out.push_back({where.block, where.inst, where.name, std::move(value)});
    }
    return out;
}

std::vector<DeviceEvent> GT1000::poll() {
    _keep_unsolicited();
    std::deque<sysex::ParsedSysex> taken;
    taken.swap(unsolicited);
    _patch_seen = false;

    std::vector<DeviceEvent> events;
    using Kind = DeviceEvent::Kind;
    auto event = [&](Kind kind) -> DeviceEvent& {
        DeviceEvent& e = events.emplace_back();
        e.kind = kind;
        return e;
    };
    const params::spec::ParamEntry* patch_number = nullptr;
    for (const sysex::ParsedSysex& m : taken) {
        const std::int64_t a = m.address;
        const auto& d = m.data;
        if (a == gt1000::CHAIN && d.size() == 49) {
            event(Kind::chain).chain = d;
        } else if (a == gt1000::TUNER_DATA) {
            event(Kind::tuner).tuner = gt1000::parse_tuner(d);
        } else if (a == gt1000::RUNNING_MODE && !d.empty()) {
            event(Kind::running).value = d[0];
        } else if (a == params::address::SYSTEM_COMMON && d.size() >= 4) {
            if (!patch_number)
                patch_number = &params::spec::load_spec().at("SystemCommon").at("Patch Number");
            const std::int64_t n =
                params::address::decode(*patch_number, std::span<const std::uint8_t>(d.data(), 4));
            DeviceEvent& e = event(Kind::patch);
            e.slot =
                n < params::address::USER_SLOTS ? Json(n + 1) : Json(std::string(gt1000::PRESET));
            e.value = n;
        } else if (a == gt1000::MODE_SWITCH && !d.empty()) {
            event(Kind::mode).value = d[0];
        } else if (a == gt1000::FACTORY_RESET) {
            event(Kind::names);
            event(Kind::factory_reset);
        } else if (gt1000::member(gt1000::NAME_COMMANDS, a)) {
            event(Kind::names);
        } else if (gt1000::member(gt1000::STOMPBOX_LOADED, a)) {
            event(Kind::stompbox);
        } else if (a == gt1000::DEVICE_ID_CHANGE && !d.empty()) {
            dev_ = d[0];
        } else if (a == gt1000::LOOPER_CONTROL && !d.empty()) {
            event(Kind::looper).value = d[0];
        } else if (a == gt1000::TUNER_TYPE && !d.empty()) {
            event(Kind::tuner_type).value = d[0];
        } else {
            for (ParamChange& change : _decode_dt1(a, d))
                event(Kind::param).param = std::move(change);
        }
    }
    return events;
}

std::string_view gt1000::kind_text(DeviceEvent::Kind kind) {
    using Kind = DeviceEvent::Kind;
    switch (kind) {
        case Kind::chain:
            return "chain";
        case Kind::tuner:
            return "tuner";
        case Kind::running:
            return "running";
        case Kind::patch:
            return "patch";
        case Kind::mode:
            return "mode";
        case Kind::names:
            return "names";
        case Kind::factory_reset:
            return "factory_reset";
        case Kind::stompbox:
            return "stompbox";
        case Kind::looper:
            return "looper";
        case Kind::tuner_type:
            return "tuner_type";
        case Kind::param:
            return "param";
    }
    return "param";
}

}  // namespace zelvane::device
