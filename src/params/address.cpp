#include "params/address.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>

#include <QRegularExpression>

#include "params/models.h"
#include "util/errors.h"
#include "util/json.h"
#include "util/once.h"
#include "util/text.h"

namespace zelvane::params::address {

namespace fs = std::filesystem;

namespace {

bool is_comment_key(const std::string& key) {
    return !key.empty() && key[0] == '_';
}

std::optional<SectionStart> find_start(const std::array<SectionStart, 3>& table,
                                       std::string_view section) {
    for (const SectionStart& s : table)
        if (s.section == section) return s;
    return std::nullopt;
}

// The instance a section-table key names: preampA/preampB, else the first
// run of decimal digits (any script), else 1.
int instance_of_key(const std::string& key) {
    if (key == "preampA" || key == "preampB") return key.back() == 'A' ? 1 : 2;
    static const QRegularExpression digits = util::text::unicode_regex(QStringLiteral("\\d+"));
    const QRegularExpressionMatch m = digits.match(util::text::q(key));
    if (!m.hasMatch()) return 1;
    const double v = util::text::to_double(m.captured(0));
    if (v > 1e9) throw ValueError("instancia invalida: " + key);
    return int(v);
}

Address address_member(const Json& v, const std::string& where) {
    if (!v.is_array()) throw ValueError(where + ": address deve ser uma lista de inteiros");
    std::vector<int> bytes;
    bytes.reserve(v.size());
    for (const Json& b : v) {
        if (!b.is_number_integer())
            throw ValueError(where + ": address deve ser uma lista de inteiros");
        bytes.push_back(b.get<int>());
    }
    return to_int(bytes);
}

util::BuildOnce<LocationTable>& locations_slot() {
    static util::BuildOnce<LocationTable> slot;
    return slot;
}

util::BuildOnce<SystemBlockTable>& system_slot() {
    static util::BuildOnce<SystemBlockTable> slot;
    return slot;
}

}  // namespace

const std::vector<std::pair<BlockInstance, Location>>& EXTRA_LOCATIONS() {
    static const std::vector<std::pair<BlockInstance, Location>> table = [] {
        std::vector<std::pair<BlockInstance, Location>> t;
        t.push_back({{"PatchMstDelay2", 1}, {"Patch2", 1408}});
        for (int n = 1; n <= 16; ++n)
            t.push_back({{"PatchAssign", n}, {"Patch", 384 + 64 * Address(n - 1)}});
        return t;
    }();
    return table;
}

std::unique_ptr<SystemBlockTable> build_system_blocks(const fs::path& data_dir) {
    auto table = std::make_unique<SystemBlockTable>();
    const fs::path path = data_dir / "system_blocks.json";
    if (!fs::exists(path)) return table;
    const Json doc = util::json::read_file(path);
    if (!doc.is_object()) throw ValueError("system_blocks.json: deve ser um objeto");
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (is_comment_key(it.key())) continue;
        const Json& v = it.value();
        // Base and stride must be addresses and the count a plain int, so that
        // placing the instances cannot overflow.
        auto within = [](const Json& x, std::int64_t lo, std::int64_t hi) {
            if (!x.is_number_integer()) return false;
            if (x.is_number_unsigned()) return x.get<std::uint64_t>() <= std::uint64_t(hi);
            const auto n = x.get<std::int64_t>();
            return lo <= n && n <= hi;
        };
        constexpr std::int64_t kTop = std::int64_t(128) * 128 * 128 * 128 - 1;
        const bool ok = v.is_array() && v.size() == 3 && within(v[0], 0, kTop) &&
                        within(v[1], INT32_MIN, INT32_MAX) && within(v[2], 0, kTop);
        if (!ok)
            throw ValueError("system_blocks.json: " + it.key() +
                             " deve ser uma lista [base, count, stride]");
        table->insert_or_assign(
            it.key(), SystemBlock{v[0].get<Address>(), v[1].get<int>(), v[2].get<Address>()});
    }
    return table;
}

std::unique_ptr<LocationTable> build_locations(const fs::path& data_dir,
                                               const SystemBlockTable& systems) {
    auto table = std::make_unique<LocationTable>();
    auto add = [&](BlockInstance key, Location loc) {
        if (!table->contains(key)) table->insert_or_assign(std::move(key), loc);
    };

    // The first location met wins: earlier in a file, and Patch before Patch2
    // before Patch3.
    for (std::string_view section : SECTIONS) {
        const std::string file = std::string(section) + ".json";
        const Json doc = util::json::read_file(data_dir / "specs" / file);
        if (!doc.is_object()) throw ValueError(file + ": deve ser um objeto");
        for (auto it = doc.begin(); it != doc.end(); ++it) {
            if (is_comment_key(it.key())) continue;
            const std::string where = file + ": " + it.key();
            const Json& entry = it.value();
            if (!entry.is_object()) throw ValueError(where + " deve ser um objeto");
            for (const char* member : {"table", "address"})
                if (!entry.contains(member)) throw KeyError(where + ": falta \"" + member + "\"");
            if (!entry["table"].is_string()) throw ValueError(where + ": table deve ser um texto");
            const Address offset = address_member(entry["address"], where);
            add({entry["table"].get<std::string>(), instance_of_key(it.key())}, {section, offset});
        }
    }

    // An alias takes each instance of its base block that is placed by now.
    for (const SameBlock& same : SAME_BLOCK_AS) {
        std::vector<std::pair<BlockInstance, Location>> found;
        for (const auto& [key, loc] : *table)
            if (key.block == same.base) found.push_back({{std::string(same.alias), key.inst}, loc});
        for (auto& [key, loc] : found) add(std::move(key), loc);
    }

    for (const auto& [key, loc] : EXTRA_LOCATIONS()) add(key, loc);

    for (const auto& [name, sys] : systems)
        for (int i = 1; i <= sys.count; ++i)
            add({name, i}, {SYSTEM, sys.base + Address(i - 1) * sys.stride});
    return table;
}

std::string Area::printed() const {
    if (is_text_) return "'" + text_ + "'";
    return std::to_string(slot_);
}

// Unsigned arithmetic: a run longer than any address wraps instead of
// overflowing; the unit's addresses have four bytes.
template <class T>
Address base128(std::span<const T> b) {
    std::uint64_t v = 0;
    for (T x : b) v = v * 128 + (std::uint64_t(x) & 127u);
    return Address(v);
}

Address to_int(std::span<const std::uint8_t> b) {
    return base128(b);
}

Address to_int(std::span<const int> b) {
    return base128(b);
}

std::vector<std::uint8_t> to_bytes(Address v, int n) {
    std::vector<std::uint8_t> out(std::size_t(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        const int shift = 7 * (n - 1 - i);
        // Bits above the lowest 7·n are dropped, as on the wire.
        out[std::size_t(i)] = shift >= 63 ? 0 : std::uint8_t((v >> shift) & 127);
    }
    return out;
}

const LocationTable& block_locations() {
    return locations_slot().get([] { return build_locations(spec::DATA(), system_blocks()); });
}

const SystemBlockTable& system_blocks() {
    return system_slot().get([] { return build_system_blocks(spec::DATA()); });
}

Address area_base(std::string_view section, const Area& area) {
    if (section == SYSTEM) return 0;
    if (area.is_temp()) {
        const auto start = find_start(TEMP_BASE, section);
        if (!start) throw KeyError(std::string(section));
        return to_int({start->hi, start->lo, 0, 0});
    }
    if (!area.is_text() && area.slot() >= 1 && area.slot() <= USER_SLOTS) {
        const auto start = find_start(USER_FIRST, section);
        if (!start) throw KeyError(std::string(section));
        const Address k = Address(start->hi) * 128 + start->lo + (area.slot() - 1);
        return k * 128 * 128;
    }
    throw ValueError("patch do usuario invalido: " + area.printed());
}

bool has_address(std::string_view block, int inst) {
    return block_locations().contains(BlockInstance{std::string(block), inst});
}

Address block_address(std::string_view block, int inst, const Area& area) {
    const Location* loc = block_locations().get(BlockInstance{std::string(block), inst});
    if (loc == nullptr)
        throw KeyError(std::string(block) + "[" + std::to_string(inst) +
                       "] nao tem endereco publicado no MIDI Implementation");
    return area_base(loc->section, area) + loc->offset;
}

int width(const spec::ParamEntry& param) {
    return param.width();
}

Address param_offset(const spec::ParamEntry& param) {
    if (!param.offset) throw KeyError("offset");
    return to_int(*param.offset);
}

int block_size(std::string_view block, std::string_view model) {
    const spec::Block& params = spec::load_spec().at(std::string(block));
    std::optional<Address> end;
    for (const auto& [name, entry] : params) {
        if (!entry.offset || !models::available(block, name, model)) continue;
        end = std::max(end.value_or(0), param_offset(entry) + width(entry));
    }
    // A block that has nothing on this model is measured over everything.
    if (!end) {
        for (const auto& [name, entry] : params)
            if (entry.offset) end = std::max(end.value_or(0), param_offset(entry) + width(entry));
    }
    if (!end) throw ValueError("bloco sem parametros enderecados: " + std::string(block));
    return int(*end);
}

int section_size(std::string_view section) {
    const spec::ParamDatabase& db = spec::load_spec();
    Address end = 0;
    for (const auto& [key, loc] : block_locations()) {
        if (loc.section != section || !db.contains(key.block)) continue;
        end = std::max(end, loc.offset + block_size(key.block));
    }
    return int(end);
}

std::vector<std::uint8_t> encode(const spec::ParamEntry& param, std::int64_t raw) {
    const int n = width(param);
    if (n == 1) {
        if (raw < 0 || raw > 127)
            throw ValueError("valor " + std::to_string(raw) + " nao cabe em 1 byte");
        return {std::uint8_t(raw)};
    }
    std::vector<std::uint8_t> out(std::size_t(std::max(n, 0)));
    const auto bits = std::uint64_t(raw);  // a negative value travels as two's complement
    for (int i = 0; i < n; ++i) {
        const int shift = 4 * (n - 1 - i);
        out[std::size_t(i)] = shift >= 64 ? 0 : std::uint8_t((bits >> shift) & 15);
    }
    return out;
}

std::int64_t decode(const spec::ParamEntry& param, std::span<const std::uint8_t> data) {
    const int n = width(param);
    if (n == 1) {
        if (data.empty()) throw ValueError("nenhum byte para decodificar");
        return data[0];
    }
    std::uint64_t v = 0;
    const std::size_t take = std::min(data.size(), std::size_t(std::max(n, 0)));
    for (std::size_t i = 0; i < take; ++i) v = (v << 4) | (data[i] & 15u);
    return std::int64_t(v);
}

std::string slot_name(std::int64_t slot, std::string_view model) {
    return models::slot_label(slot, model);
}

std::string preset_name(std::int64_t n, std::string_view model) {
    return models::preset_label(n, model);
}

namespace testing {
void reset() {
    locations_slot().reset_for_tests();
    system_slot().reset_for_tests();
}
}  // namespace testing

}  // namespace zelvane::params::address
