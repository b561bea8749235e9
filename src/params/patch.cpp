#include "params/patch.h"

#include <climits>

#include "util/errors.h"

namespace zelvane::params::patch {

namespace {

BlockValues block_values(const Json& obj) {
    BlockValues out;
    out.reserve(obj.size());
    for (auto it = obj.begin(); it != obj.end(); ++it) out.insert_or_assign(it.key(), *it);
    return out;
}

PatchBlocks blocks_of(const Json& blocks) {
    PatchBlocks out;
    if (blocks.is_null()) return out;
    if (!blocks.is_object()) throw ValueError("blocks do patch nao sao um mapa");
    out.reserve(blocks.size());
    for (auto it = blocks.begin(); it != blocks.end(); ++it) {
        const std::string& key = it.key();
        if (it->is_object()) {
            out.insert_or_assign(key, block_values(*it));
        } else if (!key.starts_with("Sys")) {
            // System settings belong to the unit and are never written; any
            // other block must be a map.
            throw ValueError("bloco " + key + " do patch nao e um mapa");
        }
    }
    return out;
}

bool fits_int(const Json& v) {
    if (!v.is_number_integer()) return false;
    if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= std::uint64_t(INT_MAX);
    const std::int64_t n = v.get<std::int64_t>();
    return n >= INT_MIN && n <= INT_MAX;
}

}  // namespace

Json to_json(const Patch& patch) {
    Json out = Json::object();
    out["name"] = patch.name;
    Json blocks = Json::object();
    for (const auto& [key, values] : patch.blocks) {
        Json block = Json::object();
        for (const auto& [name, value] : values) block[name] = value;
        blocks[key] = std::move(block);
    }
    out["blocks"] = std::move(blocks);
    if (patch.stompbox) {
        Json use = Json::object();
        for (const auto& [nid, number] : *patch.stompbox) use[nid] = number;
        out["stompbox"] = std::move(use);
    }
    if (patch.pending) {
        Json pending = Json::array();
        for (const auto& [block, inst] : *patch.pending)
            pending.push_back(Json::array({block, inst}));
        out["pending"] = std::move(pending);
    }
    if (patch.tsl) out["tsl"] = param_set_to_json(*patch.tsl);
    if (patch.memo) out["memo"] = *patch.memo;
    return out;
}

Patch from_json(const Json& json) {
    Patch out;
    if (!json.is_object()) return out;
    if (auto name = json.find("name"); name != json.end() && name->is_string())
        out.name = name->get<std::string>();
    if (auto blocks = json.find("blocks"); blocks != json.end()) out.blocks = blocks_of(*blocks);
    if (auto use = json.find("stompbox"); use != json.end() && use->is_object()) {
        StompboxUse& kept = out.stompbox.emplace();
        for (auto it = use->begin(); it != use->end(); ++it)
            if (fits_int(*it)) kept.insert_or_assign(it.key(), it->get<int>());
    }
    if (auto pending = json.find("pending"); pending != json.end() && pending->is_array()) {
        auto& kept = out.pending.emplace();
        for (const Json& item : *pending)
            if (item.is_array() && item.size() == 2 && item[0].is_string() && fits_int(item[1]))
                kept.emplace_back(item[0].get<std::string>(), item[1].get<int>());
    }
    if (auto tsl = json.find("tsl"); tsl != json.end() && tsl->is_object())
        out.tsl = param_set_from_json(*tsl);
    if (auto memo = json.find("memo"); memo != json.end()) out.memo = *memo;
    return out;
}

Json param_set_to_json(const ParamSet& ps) {
    Json out = Json::object();
    for (const auto& [name, values] : ps) out[name] = values;
    return out;
}

ParamSet param_set_from_json(const Json& obj) {
    ParamSet ps;
    if (!obj.is_object()) return ps;
    ps.reserve(obj.size());
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        if (!it->is_array()) continue;
        std::vector<std::string> values;
        values.reserve(it->size());
        for (const Json& v : *it)
            if (v.is_string()) values.push_back(v.get<std::string>());
        ps.insert_or_assign(it.key(), std::move(values));
    }
    return ps;
}

}  // namespace zelvane::params::patch
