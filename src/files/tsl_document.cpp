// Liveset documents: loading the text in whichever encoding the file was
// saved, the document and row checks with their exact messages, the cut of
// older format revisions, and the compact text every liveset is written in.

#include <cerrno>
#include <cmath>
#include <fstream>
#include <limits>
#include <system_error>

#include "files/tsl.h"
#include "files/tsl_shape.h"
#include "params/spec.h"
#include "util/cp1252.h"

namespace zelvane::files::tsl {
namespace {

constexpr std::string_view INVALID = "Arquivo .tsl inválido: ";
constexpr std::string_view MSTDELAY = "User_patch%mstDelay";
constexpr std::size_t OLD_MSTDELAY_SIZE = 48;
constexpr int CURRENT_REV = 8;

[[noreturn]] void invalid(const std::string& what) {
    throw TslError(std::string(INVALID) + what);
}

std::string read_bytes(const fs::path& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec))
        throw fs::filesystem_error("nao foi possivel ler", path,
                                   std::make_error_code(std::errc::is_a_directory));
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        const int err = errno ? errno : ENOENT;
        throw fs::filesystem_error("nao foi possivel abrir", path,
                                   std::error_code(err, std::generic_category()));
    }
    std::string bytes;
    in.seekg(0, std::ios::end);
    const auto size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size > 0) bytes.resize(std::size_t(size));
    in.read(bytes.data(), std::streamsize(bytes.size()));
    if (in.bad() || std::size_t(in.gcount()) != bytes.size())
        throw fs::filesystem_error("falha ao ler", path, std::make_error_code(std::errc::io_error));
    return bytes;
}

// The file's text: UTF-8 when its bytes are valid UTF-8, else Windows-1252,
// else ISO-8859-1, which every byte sequence is.
std::string load_text(const fs::path& path) {
    std::string text = read_bytes(path);
    if (!util::cp1252::is_strict_utf8(text)) {
        if (auto cp = util::cp1252::decode(text))
            text = std::move(*cp);
        else
            text = util::cp1252::decode_latin1(text);
    }
    // The unit's editor never writes a byte-order mark, and the JSON grammar
    // has no place for one.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        invalid("o texto começa com uma marca BOM (U+FEFF), que não é JSON.");
    return text;
}

// The values the liveset format treats as "nothing there": null, false, zero
// and empty texts, lists and objects.
bool counts_as_empty(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null:
            return true;
        case Json::value_t::boolean:
            return !v.get<bool>();
        case Json::value_t::number_integer:
            return v.get<std::int64_t>() == 0;
        case Json::value_t::number_unsigned:
            return v.get<std::uint64_t>() == 0;
        case Json::value_t::number_float:
            return v.get<double>() == 0.0;
        case Json::value_t::string:
            return v.get_ref<const std::string&>().empty();
        case Json::value_t::array:
        case Json::value_t::object:
            return v.empty();
        default:
            return false;
    }
}

// 'text' for a text, the plain printed form for anything else.
std::string quoted(const Json& v) {
    if (v.is_string()) {
        const std::string& text = v.get_ref<const std::string&>();
        std::string out;
        out.reserve(text.size() + 2);
        out += '\'';
        out += text;
        out += '\'';
        return out;
    }
    return util::json::to_text(v);
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// "formatRev" as a whole number; nothing when it cannot be read as one.
std::optional<std::int64_t> format_rev_number(const Json& v) {
    if (counts_as_empty(v)) return 0;
    switch (v.type()) {
        case Json::value_t::boolean:
            return 1;
        case Json::value_t::number_integer:
            return v.get<std::int64_t>();
        case Json::value_t::number_unsigned: {
            const auto u = v.get<std::uint64_t>();
            return u > std::uint64_t(std::numeric_limits<std::int64_t>::max())
                       ? std::numeric_limits<std::int64_t>::max()
                       : std::int64_t(u);
        }
        case Json::value_t::number_float: {
            const double d = std::trunc(v.get<double>());
            if (!std::isfinite(d)) return std::nullopt;
            if (d >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
            if (d <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
            return std::int64_t(d);
        }
        case Json::value_t::string: {
            std::string_view s = v.get_ref<const std::string&>();
            while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
            while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
            bool negative = false;
            if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
                negative = s.front() == '-';
                s.remove_prefix(1);
            }
            if (s.empty()) return std::nullopt;
            std::int64_t n = 0;
            for (const char c : s) {
                if (c < '0' || c > '9') return std::nullopt;
                // Only "below the current revision" matters, so a huge
                // number may stop growing.
                if (n < 1'000'000'000'000'000) n = n * 10 + (c - '0');
            }
            return negative ? -n : n;
        }
        default:
            return std::nullopt;
    }
}

void cut_older_revision(ParamSet& ps, std::int64_t rev) {
    if (rev >= CURRENT_REV) return;
    if (auto* block = ps.get(std::string(MSTDELAY)); block && block->size() > OLD_MSTDELAY_SIZE)
        block->resize(OLD_MSTDELAY_SIZE);
}

// Steps shared by both readers: the document is an object with the four keys
// and is meant for this unit.
void check_document(const Json& doc) {
    if (!doc.is_object() || !doc.contains("name") || !doc.contains("formatRev") ||
        !doc.contains("device") || !doc.contains("data"))
        invalid("faltam name/formatRev/device/data.");
    const Json& device = doc["device"];
    if (!(device.is_string() && device.get_ref<const std::string&>() == DEVICE))
        throw TslError("Este .tsl é de outro aparelho (" + util::json::to_text(device) +
                       "), não da GT-1000.");
}

// The patch list of the document; empty when "data" is.
const Json* patch_list(const Json& doc) {
    const Json& data = doc["data"];
    if (!data.is_array()) invalid("'data' não é uma lista.");
    if (data.empty()) return nullptr;
    if (!data[0].is_array()) invalid("a lista de patches não é uma lista.");
    return &data[0];
}

// The rows of the patch list, checked in order. `typed` holds the paramSets
// the reader already took out of the tree (their places hold markers); they
// are moved into the rows.
std::vector<LivesetRow> rows_of(const Json& doc, std::vector<ParamSet>* typed) {
    std::vector<LivesetRow> rows;
    const Json* list = patch_list(doc);
    if (!list) return rows;
    rows.reserve(list->size());
    std::size_t n = 0;
    for (const Json& row : *list) {
        const std::string num = std::to_string(++n);
        if (!row.is_object()) invalid("o patch " + num + " não é um objeto.");
        LivesetRow out;
        if (auto memo = row.find("memo"); memo != row.end()) out.memo = *memo;
        auto ps = row.find("paramSet");
        if (ps != row.end() && ps->is_binary() && typed) {
            // The reader took it out only when every value was a list of
            // hexadecimal texts.
            out.param_set = std::move(typed->at(ps->get_binary().subtype()));
        } else if (ps != row.end() && !counts_as_empty(*ps)) {
            if (!ps->is_object()) invalid("paramSet do patch " + num + ".");
            out.param_set.reserve(ps->size());
            for (auto it = ps->begin(); it != ps->end(); ++it) {
                if (!it->is_array()) invalid(it.key() + " do patch " + num + " não é uma lista.");
                std::vector<std::string> values;
                values.reserve(it->size());
                for (const Json& v : *it) {
                    if (!v.is_string() || !read_hex(v.get_ref<const std::string&>()))
                        invalid(it.key() + " do patch " + num + " tem " + quoted(v) + ".");
                    values.push_back(v.get<std::string>());
                }
                out.param_set.insert_or_assign(it.key(), std::move(values));
            }
        }
        rows.push_back(std::move(out));
    }
    return rows;
}

bool plain_char(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x20 && b != '"' && b != '\\' && b < 0x80;
}

bool plain_text(std::string_view s) {
    for (const char c : s)
        if (!plain_char(c)) return false;
    return true;
}

// Appends the JSON form of a text; the common hexadecimal texts go straight
// in, anything else through the one writer.
void append_text(std::string& out, const std::string& s) {
    if (plain_text(s)) {
        out += '"';
        out += s;
        out += '"';
    } else {
        out += dumps(Json(s));
    }
}

// The texts of one block as a JSON list. Nearly every text of a liveset is
// two plain characters: those are written five bytes at a time ('"', the two
// characters, '"' and the comma) into room made for the whole list.
void append_list(std::string& out, const std::vector<std::string>& values) {
    out += '[';
    const std::size_t at = out.size();
    out.resize(at + values.size() * 5);
    char* p = out.data() + at;
    std::size_t i = 0;
    for (; i < values.size(); ++i) {
        const std::string& v = values[i];
        if (v.size() != 2 || !plain_char(v[0]) || !plain_char(v[1])) break;
        p[0] = '"';
        p[1] = v[0];
        p[2] = v[1];
        p[3] = '"';
        p[4] = ',';
        p += 5;
    }
    out.resize(std::size_t(p - out.data()));
    for (; i < values.size(); ++i) {
        append_text(out, values[i]);
        out += ',';
    }
    // The comma after the last text becomes the list's end.
    if (values.empty())
        out += ']';
    else
        out.back() = ']';
}

void append_param_set(std::string& out, const ParamSet& ps) {
    out += '{';
    bool first_block = true;
    for (const auto& [name, values] : ps) {
        if (!first_block) out += ',';
        first_block = false;
        append_text(out, name);
        out += ':';
        append_list(out, values);
    }
    out += '}';
}

// The length of the document text when every text is plain, which is
// nearly always the exact length.
std::size_t plain_document_size(const std::vector<LivesetRow>& rows) {
    std::size_t n = 256;
    for (const auto& row : rows) {
        n += 32;
        for (const auto& [name, values] : row.param_set) n += name.size() + 5 + values.size() * 5;
    }
    return n;
}

// The same text dumps() gives for the document object, written without
// building that object: a full liveset holds a million small texts.
std::string document_text(const Json& name, const std::vector<LivesetRow>& rows,
                          std::span<const Json> extra) {
    std::string out;
    out.reserve(plain_document_size(rows));
    out += "{\"name\":";
    out += dumps(name);
    out += ",\"formatRev\":\"";
    out += FORMAT_REV;
    out += "\",\"device\":\"";
    out += DEVICE;
    out += "\",\"data\":[[";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (r) out += ',';
        out += "{\"memo\":";
        out += dumps(rows[r].memo);
        out += ",\"paramSet\":";
        append_param_set(out, rows[r].param_set);
        out += '}';
    }
    out += ']';
    for (std::size_t i = 0; i + 1 < std::size_t(LISTS); ++i) {
        out += ',';
        out += i < extra.size() ? dumps(extra[i]) : std::string("[]");
    }
    out += "]}";
    return out;
}

}  // namespace

// ------------------------------------------------------------- reading ----

Json _load_json(const fs::path& path) {
    return _parse_json(load_text(path));
}

std::vector<LivesetRow> _rows_of(const Json& doc) {
    return rows_of(doc, nullptr);
}

Liveset _read_rows_for_patches(const fs::path& path) {
    ParsedText parsed = _parse_liveset_text(load_text(path));
    const Json& doc = parsed.doc;
    check_document(doc);
    Liveset out;
    out.name = doc["name"];
    out.rows = rows_of(doc, &parsed.param_sets);
    // The revision is read only once there is a patch to apply it to; a
    // file without patches reads whatever its "formatRev" holds.
    if (!out.rows.empty()) {
        const auto rev = format_rev_number(doc["formatRev"]);
        // Reported like every other fault of the file, as the library's
        // reader does.
        if (!rev) invalid("formatRev " + quoted(doc["formatRev"]) + ".");
        for (auto& row : out.rows) cut_older_revision(row.param_set, *rev);
    }
    return out;
}

Liveset read_liveset_full(const fs::path& path) {
    ParsedText parsed = shape::parse_liveset_text_in_table_shape(load_text(path));
    const Json& doc = parsed.doc;
    check_document(doc);
    const auto rev = format_rev_number(doc["formatRev"]);
    if (!rev) invalid("formatRev " + quoted(doc["formatRev"]) + ".");
    Liveset out;
    out.name = doc["name"];
    out.rows = rows_of(doc, &parsed.param_sets);
    for (auto& row : out.rows) {
        cut_older_revision(row.param_set, *rev);
        // The reader built every well-formed paramSet in table shape already;
        // completing it in place is full_param_set without the copies.
        if (shape::has_table_shape(row.param_set))
            shape::complete_table_shape(row.param_set);
        else
            row.param_set = full_param_set(row.param_set);
    }
    const Json& data = doc["data"];
    for (std::size_t i = 0; i < out.extra.size(); ++i) {
        const std::size_t at = i + 1;
        out.extra[i] = at < data.size() && data[at].is_array() ? data[at] : Json::array();
    }
    return out;
}

// ------------------------------------------------------------- writing ----

std::string dumps(const Json& doc) {
    return util::json::dump(doc, util::json::Style::compact(false));
}

fs::path _write_document(const fs::path& path, const Json& name,
                         const std::vector<LivesetRow>& rows, std::span<const Json> extra) {
    return params::spec::atomic_write_text(path, document_text(name, rows, extra));
}

fs::path write_liveset(const fs::path& path, const Json& name, const std::vector<LivesetRow>& rows,
                       std::span<const Json> extra) {
    return _write_document(path, name, rows, extra);
}

}  // namespace zelvane::files::tsl
