// The map from the unit's memory to the rows of a backup: which block lies
// where and how long it is, the initial bytes of the STOMPBOX blocks, and the
// hex lists a document holds bytes in.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "device/protocol/liveset_blocks.h"
#include "device/session/gt1000_layout.h"
#include "files/backup.h"
#include "files/backup_detail.h"
#include "files/tsl.h"

namespace zelvane::files::backup {

namespace {

constexpr std::string_view USER_HEAD = "User_patch";
constexpr std::string_view STOMPBOX_HEAD = "StompBox_patch";
constexpr std::string_view PEDALBOARD_HEAD = "PdlBd_patch";
constexpr std::string_view EFCT2 = "User_patch2%efct";
constexpr std::string_view MST_DELAY2 = "User_patch2%mstDelay";
constexpr std::string_view NAME_MARK = "%name(";

Address stompbox_delta(const std::string& part) {
    for (const SectionDelta& d : STOMPBOX_DELTA)
        if (d.part == part) return d.delta;
    throw KeyError(part);
}

// The blocks of patch_order moved by `delta` (and by `row` STOMPBOX rows for
// the STOMPBOX part), under `head` in place of "User_patch".
BackupTable moved_patch_table(std::string_view head, Address delta, int row, bool by_part) {
    const tsl::LivesetBlockTable& table = tsl::blocks();
    BackupTable out;
    for (const std::string& name : patch_order()) {
        const NamePrefix p = _prefix(name);
        const tsl::LivesetBlock* block = table.get(name);
        if (!block) throw KeyError(name);
        const Address moved = by_part ? stompbox_delta(p.part) + row * ROW : delta;
        out.push_back(
            {std::string(head) + p.part + p.tail, block->address + moved, int(block->init.size())});
    }
    return out;
}

}  // namespace

// ------------------------------------------------------------ hex lists ----

std::vector<std::string> _hex(std::span<const std::uint8_t> data) {
    std::vector<std::string> out;
    out.reserve(data.size());
    for (std::uint8_t b : data) out.push_back(tsl::hex_byte(b));
    return out;
}

Json detail::hex_json(std::span<const std::uint8_t> data) {
    Json out = Json::array();
    auto& list = out.get_ref<Json::array_t&>();
    list.reserve(data.size());
    for (std::uint8_t b : data) list.emplace_back(tsl::hex_byte(b));
    return out;
}

std::vector<std::uint8_t> detail::hex_entries(const Json& data, std::size_t limit) {
    if (!data.is_array()) throw ValueError("lista hexadecimal esperada: " + util::json::dump(data));
    const std::size_t n = std::min(limit, data.size());
    std::vector<std::uint8_t> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Json& e = data[i];
        std::optional<tsl::HexNumber> number;
        if (e.is_string())
            number = tsl::read_hex(e.get_ref<const std::string&>());
        else if (e.is_number_unsigned())
            number = tsl::read_hex(std::to_string(e.get<std::uint64_t>()));
        else if (e.is_number_integer())
            number = tsl::read_hex(std::to_string(e.get<std::int64_t>()));
        if (!number) throw ValueError("valor hexadecimal inválido: " + util::json::dump(e));
        out.push_back(std::uint8_t(number->low7()));
    }
    return out;
}

std::vector<std::uint8_t> _bytes(const Json& data) {
    return detail::hex_entries(data, std::numeric_limits<std::size_t>::max());
}

// --------------------------------------------------------------- tables ----

NamePrefix _prefix(std::string_view name) {
    const std::size_t cut = name.find('%');
    const std::string_view head = cut == std::string_view::npos ? name : name.substr(0, cut);
    NamePrefix out;
    out.part = std::string(head.substr(std::min(head.size(), USER_HEAD.size())));
    out.tail = cut == std::string_view::npos ? std::string("%") : std::string(name.substr(cut));
    return out;
}

std::vector<std::string> patch_order() {
    std::vector<std::string> out;
    out.reserve(tsl::blocks().size());
    for (const auto& [name, block] : tsl::blocks())
        if (name != EFCT2) out.push_back(name);
    const auto at = std::find(out.begin(), out.end(), MST_DELAY2);
    if (at == out.end())
        throw ValueError("a lista de blocos não tem " + std::string(MST_DELAY2) + ".");
    out.insert(at, std::string(EFCT2));
    return out;
}

BackupTable system_table() {
    BackupTable out;
    out.reserve(SYSTEM_BLOCKS.size());
    for (const SystemBlock& b : SYSTEM_BLOCKS)
        out.push_back({std::string(b.name), params::address::to_int(b.at), b.size});
    return out;
}

BackupTable user_table(int slot) {
    // Each section's base once; area_base refuses a slot outside 1..250.
    std::array<Address, params::address::SECTIONS.size()> base{};
    for (std::size_t i = 0; i < base.size(); ++i)
        base[i] =
            params::address::area_base(params::address::SECTIONS[i], params::address::Area(slot));
    BackupTable out;
    for (const device::RawBlock& b : device::gt1000::raw_blocks()) {
        const auto s = std::find(params::address::SECTIONS.begin(), params::address::SECTIONS.end(),
                                 b.section);
        out.push_back({b.name, base[std::size_t(s - params::address::SECTIONS.begin())] + b.offset,
                       int(b.length)});
    }
    return out;
}

BackupTable stompbox_table(int row) {
    return moved_patch_table(STOMPBOX_HEAD, 0, row, true);
}

BackupTable pedalboard_table() {
    return moved_patch_table(PEDALBOARD_HEAD, PEDALBOARD_DELTA, 0, false);
}

BackupTable names_table(int row) {
    BackupTable out;
    for (const NameListSpec& list : NAME_LISTS)
        for (int n = 1; n <= list.count; ++n)
            out.push_back({std::string(list.prefix) + "%name(" + std::to_string(n) + ")",
                           params::address::to_int({list.row0[0], list.row0[1] + row, n - 1, 0}),
                           NAME_SIZE});
    return out;
}

std::vector<std::uint8_t> stompbox_init(std::string_view name) {
    if (name.find(NAME_MARK) != std::string_view::npos)
        return std::vector<std::uint8_t>(NAME_SIZE, ' ');
    const std::size_t cut = name.find('%');
    const std::string_view head = cut == std::string_view::npos ? name : name.substr(0, cut);
    const std::string_view rest =
        cut == std::string_view::npos ? std::string_view() : name.substr(cut + 1);
    const std::string key = std::string(USER_HEAD) +
                            std::string(head.substr(std::min(head.size(), STOMPBOX_HEAD.size()))) +
                            "%" + std::string(rest);
    const tsl::LivesetBlock* block = tsl::blocks().get(key);
    if (!block) throw KeyError(key);
    return block->init;
}

// ------------------------------------------------------ shared helpers ----

std::optional<std::int64_t> detail::decimal_text(std::string_view t) {
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!t.empty() && blank(t.front())) t.remove_prefix(1);
    while (!t.empty() && blank(t.back())) t.remove_suffix(1);
    const bool negative = !t.empty() && t.front() == '-';
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) t.remove_prefix(1);
    if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), magnitude);
    constexpr auto MAX = std::uint64_t(std::numeric_limits<std::int64_t>::max());
    if (r.ec == std::errc::result_out_of_range || magnitude > MAX)
        return negative ? std::numeric_limits<std::int64_t>::min()
                        : std::numeric_limits<std::int64_t>::max();
    return negative ? -std::int64_t(magnitude) : std::int64_t(magnitude);
}

std::optional<std::int64_t> detail::whole_number(const Json& v) {
    constexpr auto MAX = std::numeric_limits<std::int64_t>::max();
    switch (v.type()) {
        case Json::value_t::boolean:
            return v.get<bool>() ? 1 : 0;
        case Json::value_t::number_integer:
            return v.get<std::int64_t>();
        case Json::value_t::number_unsigned:
            return std::int64_t(std::min(v.get<std::uint64_t>(), std::uint64_t(MAX)));
        case Json::value_t::number_float: {
            const double d = std::trunc(v.get<double>());
            if (std::abs(d) < 9.2e18) return std::int64_t(d);
            return d < 0 ? std::numeric_limits<std::int64_t>::min() : MAX;
        }
        case Json::value_t::string:
            return decimal_text(v.get_ref<const std::string&>());
        default:
            return std::nullopt;
    }
}

}  // namespace zelvane::files::backup
