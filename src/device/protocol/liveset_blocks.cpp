#include "device/protocol/liveset_blocks.h"

#include <algorithm>
#include <cstdio>

#include "params/address.h"
#include "params/spec.h"
#include "util/json.h"
#include "util/once.h"

namespace zelvane::device::tsl {

namespace {

namespace address = params::address;

util::BuildOnce<LivesetBlockTable>& table_slot() {
    static util::BuildOnce<LivesetBlockTable> slot;
    return slot;
}

// A hexadecimal number as text (blanks around it, a sign and a 0x prefix
// allowed), reduced to its low 7 bits; `mask` false keeps the value whole,
// for the short pieces of the data file.
std::int64_t hex_value(std::string_view text, bool mask, std::string_view where) {
    const std::optional<HexNumber> h = read_hex(text);
    if (!h)
        throw ValueError("valor hexadecimal invalido em " + std::string(where) + ": '" +
                         std::string(text) + "'");
    if (mask) return h->low7();
    if (h->overflow || h->magnitude > 0xFFFFFFF)
        throw ValueError("valor hexadecimal grande demais em " + std::string(where));
    const auto v = std::int64_t(h->magnitude);
    return h->negative ? -v : v;
}

const Json& member(const Json& obj, const char* key, const std::string& where) {
    if (!obj.is_object() || !obj.contains(key)) throw KeyError(where + ": falta '" + key + "'");
    return obj[key];
}

const std::string& text_member(const Json& obj, const char* key, const std::string& where) {
    const Json& v = member(obj, key, where);
    if (!v.is_string()) throw ValueError(where + ": '" + key + "' deve ser texto");
    return v.get_ref<const std::string&>();
}

std::unique_ptr<LivesetBlockTable> read_table() {
    const Json doc = util::json::read_file(params::spec::DATA() / "tsl_blocks.json");
    const Json& entries = member(doc, "blocks", "tsl_blocks.json");
    if (!entries.is_object()) throw ValueError("tsl_blocks.json: 'blocks' deve ser um objeto");
    auto table = std::make_unique<LivesetBlockTable>();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        const std::string where = "tsl_blocks.json: " + it.key();
        std::vector<std::uint8_t> addr_bytes;
        const std::string& addr = text_member(it.value(), "addr", where);
        for (std::size_t i = 0; i < addr.size();) {
            const std::size_t end = addr.find(' ', i);
            const std::string_view piece(addr.data() + i,
                                         (end == std::string::npos ? addr.size() : end) - i);
            if (!piece.empty())
                addr_bytes.push_back(std::uint8_t(hex_value(piece, false, where) & 0x7F));
            i = end == std::string::npos ? addr.size() : end + 1;
        }
        const std::string& init = text_member(it.value(), "init", where);
        LivesetBlock block{address::to_int(addr_bytes), {}};
        block.init.reserve(init.size() / 2 + 1);
        for (std::size_t i = 0; i < init.size(); i += 2)
            block.init.push_back(
                std::uint8_t(hex_value(std::string_view(init).substr(i, 2), false, where)));
        table->insert_or_assign(it.key(), std::move(block));
    }
    return table;
}

}  // namespace

const LivesetBlockTable& blocks() {
    return table_slot().get(read_table);
}

std::pair<std::string, std::int64_t> _section_of(std::int64_t addr) {
    for (std::string_view section : address::SECTIONS) {
        const std::int64_t base = address::area_base(section, address::Area::temp());
        if (base <= addr && addr < base + 16384) return {std::string(section), addr - base};
    }
    throw TslError("Endereço fora do patch: " + std::to_string(addr) + ".");
}

RawPatchImage raw_from_param_set(const ParamSet* param_set) {
    RawPatchImage out;
    for (const auto& [name, block] : blocks()) {
        const std::vector<std::string>* given = param_set ? param_set->get(name) : nullptr;
        std::vector<std::uint8_t> bytes;
        if (!given || given->empty()) {
            bytes = block.init;
        } else {
            const std::size_t n = block.init.size();
            bytes.reserve(n);
            for (std::size_t i = 0; i < n && i < given->size(); ++i)
                bytes.push_back(std::uint8_t(hex_value((*given)[i], true, name)));
            if (bytes.size() < n)
                bytes.insert(bytes.end(), block.init.begin() + std::ptrdiff_t(bytes.size()),
                             block.init.end());
        }
        out.insert_or_assign(name, std::move(bytes));
    }
    return out;
}

ParamSet param_set_from_raw(const RawPatchImage& raw) {
    ParamSet out;
    for (const auto& [name, block] : blocks()) {
        const std::vector<std::uint8_t>* given = raw.get(name);
        const std::size_t n = block.init.size();
        std::vector<std::string> texts;
        texts.reserve(n);
        char buf[4];
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t b = given && i < given->size() ? (*given)[i] : block.init[i];
            std::snprintf(buf, sizeof buf, "%02X", unsigned(b));
            texts.emplace_back(buf);
        }
        out.insert_or_assign(name, std::move(texts));
    }
    return out;
}

// ------------------------------------------------------------- numbers ----

namespace {
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::optional<HexNumber> read_hex(std::string_view text) {
    HexNumber h;
    // Nearly every text of a liveset is two plain digits.
    if (text.size() == 2) {
        const int hi = hex_digit(text[0]), lo = hex_digit(text[1]);
        if (hi >= 0 && lo >= 0) {
            h.magnitude = std::uint64_t(hi * 16 + lo);
            return h;
        }
    }
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        h.negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    if (text.empty()) return std::nullopt;
    for (const char c : text) {
        const int digit = hex_digit(c);
        if (digit < 0) return std::nullopt;
        if (h.magnitude >> 60) h.overflow = true;
        h.magnitude = (h.magnitude << 4) | std::uint64_t(digit);
    }
    return h;
}

int HexNumber::low7() const {
    // Unsigned arithmetic wraps modulo 2^64, which keeps the low bits exact.
    const std::uint64_t v = negative ? std::uint64_t(0) - magnitude : magnitude;
    return int(v & 127u);
}

std::int64_t HexNumber::clamped() const {
    constexpr auto max = std::uint64_t(std::numeric_limits<std::int64_t>::max());
    if (overflow || magnitude > max)
        return negative ? std::numeric_limits<std::int64_t>::min()
                        : std::numeric_limits<std::int64_t>::max();
    return negative ? -std::int64_t(magnitude) : std::int64_t(magnitude);
}

// ------------------------------------------------------- backup images ----

namespace {
bool known_key(const std::string& key) {
    return blocks().contains(key) || std::find(address::SECTIONS.begin(), address::SECTIONS.end(),
                                               key) != address::SECTIONS.end();
}
}  // namespace

Json image_json(const RawPatchImage& image) {
    Json out = Json::object();
    for (const auto& [name, bytes] : image) out[name] = bytes;
    return out;
}

RawPatchImage image_of(const Json& v, std::string_view whose) {
    const std::string of = "do patch " + std::string(whose);
    if (!v.is_object()) throw ValueError("imagem " + of + " nao e um objeto");
    RawPatchImage out;
    out.reserve(v.size());
    for (auto it = v.begin(); it != v.end(); ++it) {
        const std::string& key = it.key();
        if (!known_key(key)) throw ValueError("bloco desconhecido no backup " + of + ": " + key);
        if (!it->is_array())
            throw ValueError("bloco " + key + " " + of + " nao e uma lista de bytes");
        std::vector<std::uint8_t> bytes;
        bytes.reserve(it->size());
        for (const Json& b : *it) {
            const bool byte = b.is_number_unsigned()
                                  ? b.get<std::uint64_t>() <= 127
                                  : b.is_number_integer() && b.get<std::int64_t>() >= 0 &&
                                        b.get<std::int64_t>() <= 127;
            if (!byte)
                throw ValueError("byte invalido no bloco " + key + " " + of + ": " +
                                 util::json::dump(b));
            bytes.push_back(std::uint8_t(b.get<std::int64_t>()));
        }
        out.insert_or_assign(key, std::move(bytes));
    }
    return out;
}

namespace testing {
void reset_blocks() {
    table_slot().reset_for_tests();
}
}  // namespace testing

}  // namespace zelvane::device::tsl
