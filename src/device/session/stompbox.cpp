#include "device/session/stompbox.h"

#include <span>

#include "device/protocol/name_codes.h"
#include "util/errors.h"

namespace zelvane::device::stompbox {

namespace {

std::optional<int> find(std::span<const NodeValue> table, std::string_view nid) {
    for (const NodeValue& row : table)
        if (row.nid == nid) return row.value;
    return std::nullopt;
}

int lookup(std::span<const NodeValue> table, std::string_view nid) {
    if (auto v = find(table, nid)) return *v;
    throw KeyError(std::string(nid));
}

bool is_fx(std::string_view nid) {
    return find(FX_NUM, nid).has_value();
}

// The FX type of an FX block, refused when it has no memories: the address
// arithmetic would otherwise land on another block's byte or name.
int fx_type_of(std::string_view nid, std::optional<int> fx_type) {
    if (!fx_type) throw ValueError(std::string(nid) + " sem tipo de FX para o STOMPBOX");
    if (*fx_type < 0 || *fx_type > DIST)
        throw ValueError(std::string(nid) + " nao tem memorias STOMPBOX para o tipo " +
                         std::to_string(*fx_type));
    return *fx_type;
}

constexpr int NAME_BYTES = 16;

}  // namespace

std::string range_message(int first) {
    return "STOMPBOX deve ser de " + std::to_string(first) + " a " + std::to_string(COUNT);
}

bool has_stompbox(std::string_view nid, std::optional<int> fx_type) {
    if (!find(NAME_KEY, nid)) return false;
    if (!is_fx(nid)) return true;
    return fx_type && *fx_type >= 0 && *fx_type <= DIST;
}

int raw_id(std::string_view nid, std::optional<int> fx_type) {
    if (is_fx(nid)) {
        const int t = fx_type_of(nid, fx_type);
        if (nid != "FX4" && t >= BASS_FIRST && t <= BASS_LAST)
            return lookup(FX_BASS, nid) + t - BASS_FIRST;
        if (t == DIST) return lookup(FX_DIST, nid);
        return lookup(FX_BASE, nid) + t;
    }
    const int k = lookup(KEY, nid);
    // The families after CHO follow the 78 ids of FX1..FX3.
    return k >= 20 ? k + 75 : k;
}

int name_key(std::string_view nid, std::optional<int> fx_type) {
    const int key = lookup(NAME_KEY, nid);
    if (!is_fx(nid)) return key;
    const int t = fx_type_of(nid, fx_type);
    if (t == DIST) return 44;
    if (t >= BASS_FIRST) return 37 + t - BASS_FIRST;
    return key + t;
}

std::array<std::int64_t, COUNT> names_address(int key) {
    int per_memory = 2, start = 7040, position = key - 44;
    if (key < 37) {
        per_memory = 37, start = 0, position = key;
    } else if (key < 44) {
        per_memory = 7, start = 5920, position = key - 37;
    }
    std::array<std::int64_t, COUNT> out{};
    for (int i = 0; i < COUNT; ++i)
        out[std::size_t(i)] =
            NAMES + start + std::int64_t(i) * per_memory * NAME_BYTES + position * NAME_BYTES;
    return out;
}

std::int64_t select_address(std::string_view nid, std::optional<int> fx_type) {
    if (is_fx(nid)) {
        const int n = lookup(FX_NUM, nid);
        const int t = fx_type_of(nid, fx_type);
        if (t == DIST) return TEMP_STOMP_3 + DIST + n;
        if (nid == "FX4") return TEMP_STOMP_3 + t;
        // FX1 keeps its first four bass types in the first area.
        if (t >= BASS_FIRST && t <= BASS_LAST && (nid != "FX1" || t >= 30)) {
            const int shift = n == 1 ? -4 : n == 2 ? 2 : 8;
            return TEMP_STOMP_2 + t + shift - BASS_FIRST;
        }
    }
    return TEMP_STOMP + raw_id(nid, fx_type);
}

std::pair<std::vector<std::uint8_t>, bool> _id_bytes(std::string_view nid,
                                                     std::optional<int> fx_type, int rid) {
    if (nid == "FX4" || fx_type == DIST) {
        if (rid < 128) return {{0, std::uint8_t(rid)}, true};
        return {{1, std::uint8_t(rid - 128)}, true};
    }
    return {{std::uint8_t(rid)}, false};
}

int _index(int number) {
    if (number < 1 || number > COUNT) throw ValueError(range_message(1));
    return number - 1;
}

std::array<Message, 2> write_messages(std::string_view nid, std::optional<int> fx_type, int number,
                                      const std::optional<std::string>& name) {
    const int rid = raw_id(nid, fx_type);
    auto [id, long_form] = _id_bytes(nid, fx_type, rid);
    std::vector<std::uint8_t> name_data = gt1000::name_bytes(name);
    id.push_back(std::uint8_t(_index(number)));
    return {Message{WRITE_NAME, std::move(name_data)},
            Message{long_form ? WRITE_CMD_2 : WRITE_CMD, std::move(id)}};
}

Message copy_message(std::string_view nid, std::optional<int> fx_type, int number) {
    const int rid = raw_id(nid, fx_type);
    auto [id, long_form] = _id_bytes(nid, fx_type, rid);
    id.push_back(std::uint8_t(_index(number)));
    return {long_form ? COPY_CMD_2 : COPY_CMD, std::move(id)};
}

}  // namespace zelvane::device::stompbox
