// The JSON reader of liveset files. A full liveset holds about a million
// two-digit texts; a general JSON tree spends a heap block on each of them and
// reads such a file a hundred times slower than the patch lists need. This
// reader follows the JSON grammar strictly, like the general one, but puts the
// block lists of every patch straight into paramSets, leaving a marker in the
// tree where each one stood. A paramSet of any other shape stays JSON, for the
// checks to describe.

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_map>

#include "files/tsl.h"
#include "files/tsl_shape.h"
#include "util/cp1252.h"

namespace zelvane::files::tsl {
namespace {

// Deeper nesting than any liveset has; it keeps a hostile file from
// exhausting the stack here and in the recursive copy and writer.
constexpr int MAX_DEPTH = 512;

// Where a value stands in the document, as far as the paramSets need it.
enum class Place { other, data, patch_list, patch, param_set };

// True when a name stands between quotes as it is, with no escape.
bool plain_name(std::string_view name) {
    return std::all_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && c != '"' && c != '\\';
    });
}

// The table's blocks, for a reader that builds paramSets in table shape.
struct Shape {
    static constexpr std::size_t npos = std::size_t(-1);

    explicit Shape(const LivesetBlockTable& table) : empty(shape::empty_table_shape()) {
        names.reserve(table.size());
        sizes.reserve(table.size());
        index.reserve(table.size());
        for (const auto& [name, block] : table) {
            index.emplace(name, names.size());
            names.push_back(name);
            sizes.push_back(block.init.size());
            plain.push_back(plain_name(name));
        }
    }

    // The table position of a block; `expected` is tried first, since files
    // keep the table's order.
    std::size_t find(std::string_view key, std::size_t expected) const {
        if (expected < names.size() && names[expected] == key) return expected;
        const auto it = index.find(key);
        return it == index.end() ? npos : it->second;
    }

    ParamSet empty;
    std::vector<std::string_view> names;  // views of the table's own names
    std::vector<std::size_t> sizes;
    std::vector<bool> plain;  // a name that reads as itself between quotes
    std::unordered_map<std::string_view, std::size_t> index;
};

struct SyntaxError {
    const char* at;
    std::string what;
};

class Parser {
public:
    Parser(std::string_view text, std::vector<ParamSet>* typed, const Shape* shape = nullptr)
        : begin_(text.data()),
          p_(text.data()),
          end_(text.data() + text.size()),
          typed_(typed),
          shape_(shape) {}

    Json document() {
        try {
            skip_blanks();
            Json doc = value(Place::other, 0, true);
            skip_blanks();
            if (p_ != end_) fail("texto depois do fim do documento");
            return doc;
        } catch (const SyntaxError& e) {
            throw TslError("Arquivo .tsl inválido: " + e.what + " " + where(e.at) + ".");
        }
    }

private:
    const char* begin_;
    const char* p_;
    const char* end_;
    std::vector<ParamSet>* typed_;
    const Shape* shape_;
    // Every patch of a liveset has the same blocks at the same lengths: the
    // block last seen at a member's position is expected there again, and
    // its length sizes the list.
    struct SizeHint {
        std::string name;
        bool plain = false;  // `name` reads as itself between quotes
        std::size_t size = 0;
    };
    std::vector<SizeHint> size_hints_;
    std::size_t block_count_hint_ = 0;
    std::vector<std::string> unknown_block_;  // the lists of blocks a shaped read leaves out
    std::string escaped_name_;

    [[noreturn]] void fail(std::string what) const { throw SyntaxError{p_, std::move(what)}; }

    std::string where(const char* at) const {
        std::size_t line = 1, column = 1;
        for (const char* q = begin_; q < at && q < end_; ++q) {
            if (*q == '\n') {
                ++line;
                column = 1;
            } else if ((static_cast<unsigned char>(*q) & 0xC0) != 0x80) {
                ++column;
            }
        }
        return "(linha " + std::to_string(line) + ", coluna " + std::to_string(column) + ")";
    }

    void skip_blanks() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    bool take(char c) {
        if (p_ < end_ && *p_ == c) {
            ++p_;
            return true;
        }
        return false;
    }

    Json value(Place place, int depth, bool root = false) {
        if (p_ == end_) fail(root ? "documento vazio" : "fim do texto onde se esperava um valor");
        switch (*p_) {
            case '{':
                return object(place, depth + 1);
            case '[':
                return array(place, depth + 1);
            case '"':
                return Json(string());
            case 't':
                return literal("true", Json(true));
            case 'f':
                return literal("false", Json(false));
            case 'n':
                return literal("null", Json(nullptr));
            default:
                if (*p_ == '-' || (*p_ >= '0' && *p_ <= '9')) return number();
                fail("esperava um valor");
        }
    }

    Json literal(std::string_view word, Json v) {
        if (std::size_t(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0)
            fail("esperava um valor");
        p_ += word.size();
        return v;
    }

    void check_depth(int depth) const {
        if (depth > MAX_DEPTH)
            fail("listas e objetos aninhados em mais de " + std::to_string(MAX_DEPTH) + " níveis");
    }

    Json object(Place place, int depth) {
        check_depth(depth);
        if (place == Place::param_set && typed_) {
            const char* start = p_;
            ParamSet ps;
            if (typed_param_set(ps)) {
                typed_->push_back(std::move(ps));
                return Json::binary(Json::binary_t::container_type{}, typed_->size() - 1);
            }
            p_ = start;
        }
        ++p_;  // '{'
        Json obj = Json::object();
        skip_blanks();
        if (take('}')) return obj;
        for (;;) {
            if (p_ == end_ || *p_ != '"') fail("esperava o nome de um membro entre aspas");
            std::string key = string();
            skip_blanks();
            if (!take(':')) fail("esperava ':' depois do nome do membro");
            skip_blanks();
            Place inner = Place::other;
            if (place == Place::patch && key == "paramSet") inner = Place::param_set;
            if (depth == 1 && key == "data") inner = Place::data;
            // A repeated name keeps its first place and takes the last value.
            obj[key] = value(inner, depth);
            skip_blanks();
            if (take(',')) {
                skip_blanks();
                continue;
            }
            if (take('}')) return obj;
            fail("esperava ',' ou '}' no objeto");
        }
    }

    Json array(Place place, int depth) {
        check_depth(depth);
        ++p_;  // '['
        Json arr = Json::array();
        skip_blanks();
        if (take(']')) return arr;
        for (std::size_t i = 0;; ++i) {
            Place inner = Place::other;
            if (place == Place::data && i == 0) inner = Place::patch_list;
            if (place == Place::patch_list) inner = Place::patch;
            arr.push_back(value(inner, depth));
            skip_blanks();
            if (take(',')) {
                skip_blanks();
                continue;
            }
            if (take(']')) return arr;
            fail("esperava ',' ou ']' na lista");
        }
    }

    // A paramSet object whose every value is a list of hexadecimal texts;
    // false (and nothing taken) for any other shape or content, or for a
    // fault, which the general path then reports.
    bool typed_param_set(ParamSet& ps) {
        ++p_;  // '{'
        if (shape_)
            ps = shape_->empty;
        else
            ps.reserve(block_count_hint_);
        skip_blanks();
        if (take('}')) return true;
        std::size_t next = 0;  // the table position expected next
        for (std::size_t position = 0;; ++position) {
            if (p_ == end_ || *p_ != '"') return false;
            // Files keep one order of blocks: the name expected here is
            // tried first, which spares the scan of the name and its lookup.
            std::size_t at = Shape::npos;  // a shaped read: the table position
            SizeHint* hint = nullptr;      // a plain read: the list's expected size
            if (shape_) {
                if (next < shape_->names.size() &&
                    take_name(shape_->names[next], shape_->plain[next]))
                    at = next;
                else
                    at = shape_->find(member_name(), next);
            } else {
                if (position >= size_hints_.size()) size_hints_.resize(position + 1);
                hint = &size_hints_[position];
                if (!take_name(hint->name, hint->plain)) {
                    const std::string_view key = member_name();
                    if (hint->name != key) {
                        hint->name.assign(key);
                        hint->plain = plain_name(key);
                        hint->size = 0;
                    }
                }
            }
            skip_blanks();
            if (!take(':')) return false;
            skip_blanks();
            if (!take('[')) return false;
            if (shape_) {
                // A repeated block takes its last list, as in the general tree.
                std::vector<std::string>* values = &unknown_block_;
                if (at != Shape::npos) {
                    values = &(ps.begin() + std::ptrdiff_t(at))->second;
                    values->reserve(shape_->sizes[at]);
                    next = at + 1;
                }
                values->clear();
                if (!hex_list(*values)) return false;
            } else {
                std::vector<std::string> values;
                values.reserve(hint->size);
                if (!hex_list(values)) return false;
                hint->size = values.size();
                ps.insert_or_assign(std::string(hint->name), std::move(values));
            }
            skip_blanks();
            if (take(',')) {
                skip_blanks();
                continue;
            }
            if (!take('}')) return false;
            block_count_hint_ = ps.size();
            return true;
        }
    }

    // The texts of a list whose '[' is taken, up to and with its ']'; false
    // at anything but a hexadecimal text.
    bool hex_list(std::vector<std::string>& values) {
        skip_blanks();
        if (take(']')) return true;
        for (;;) {
            // The usual run: two-digit texts, each followed by a comma. The
            // place is kept in locals, which the character stores into the
            // texts would otherwise force back to memory.
            const char* p = p_;
            const char* const end = end_;
            while (end - p >= 5 && p[0] == '"' && p[3] == '"' && p[4] == ',' && is_hex(p[1]) &&
                   is_hex(p[2])) {
                // Two characters fit the string itself: filled in place,
                // they cost no call.
                const char hi = p[1], lo = p[2];
                std::string& text = values.emplace_back();
                text += hi;
                text += lo;
                p += 5;
            }
            p_ = p;
            skip_blanks();
            if (end_ - p_ >= 4 && p_[0] == '"' && p_[3] == '"' && is_hex(p_[1]) && is_hex(p_[2])) {
                std::string& text = values.emplace_back();
                text += p_[1];
                text += p_[2];
                p_ += 4;
            } else {
                if (p_ == end_ || *p_ != '"') return false;
                std::string text = string();
                if (!read_hex(text)) return false;
                values.push_back(std::move(text));
            }
            skip_blanks();
            if (take(',')) {
                skip_blanks();
                continue;
            }
            return take(']');
        }
    }

    // Takes the member name whose '"' is next when it is `name` written
    // plainly; a name that needs an escape never matches.
    bool take_name(std::string_view name, bool plain) {
        if (!plain) return false;
        const char* const start = p_ + 1;
        if (std::size_t(end_ - start) <= name.size() ||
            std::memcmp(start, name.data(), name.size()) != 0 || start[name.size()] != '"')
            return false;
        p_ = start + name.size() + 1;
        return true;
    }

    // A member name whose '"' is next: a view of the text itself when it
    // holds no escape, else the unescaped name, valid until the next one.
    std::string_view member_name() {
        const char* const start = p_ + 1;
        const char* q = start;
        while (q < end_ && *q != '"' && *q != '\\' && static_cast<unsigned char>(*q) >= 0x20) ++q;
        if (q < end_ && *q == '"') {
            p_ = q + 1;
            return {start, std::size_t(q - start)};
        }
        escaped_name_ = string();
        return escaped_name_;
    }

    static bool is_hex(char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }

    std::string string() {
        ++p_;  // '"'
        // Most texts hold nothing to unescape: take them in one piece.
        const char* start = p_;
        while (p_ < end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20)
            ++p_;
        std::string out(start, p_);
        for (;;) {
            if (p_ == end_) fail("texto sem aspas de fechamento");
            const char c = *p_;
            if (c == '"') {
                ++p_;
                return out;
            }
            if (static_cast<unsigned char>(c) < 0x20)
                fail("caractere de controle dentro de um texto");
            if (c != '\\') {
                out += c;
                ++p_;
                continue;
            }
            ++p_;
            if (p_ == end_) fail("texto sem aspas de fechamento");
            switch (*p_++) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u':
                    unicode_escape(out);
                    break;
                default:
                    --p_;
                    fail("escape inválido dentro de um texto");
            }
        }
    }

    unsigned hex4() {
        if (end_ - p_ < 4) fail("escape \\u incompleto");
        unsigned v = 0;
        for (int i = 0; i < 4; ++i, ++p_) {
            const char c = *p_;
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= unsigned(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= unsigned(c - 'A' + 10);
            else
                fail("escape \\u incompleto");
        }
        return v;
    }

    void unicode_escape(std::string& out) {
        unsigned cp = hex4();
        if (cp >= 0xDC00 && cp <= 0xDFFF) fail("escape \\u de um substituto sem par");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (end_ - p_ < 6 || p_[0] != '\\' || p_[1] != 'u')
                fail("escape \\u de um substituto sem par");
            p_ += 2;
            const unsigned low = hex4();
            if (low < 0xDC00 || low > 0xDFFF) fail("escape \\u de um substituto sem par");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        util::cp1252::append_utf8(out, cp);
    }

    static bool digit(char c) { return c >= '0' && c <= '9'; }

    Json number() {
        const char* start = p_;
        take('-');
        if (take('0')) {
        } else if (p_ < end_ && digit(*p_)) {
            while (p_ < end_ && digit(*p_)) ++p_;
        } else {
            fail("número inválido");
        }
        bool integral = true;
        if (take('.')) {
            integral = false;
            if (p_ == end_ || !digit(*p_)) fail("número inválido");
            while (p_ < end_ && digit(*p_)) ++p_;
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            integral = false;
            ++p_;
            if (!take('+')) take('-');
            if (p_ == end_ || !digit(*p_)) fail("número inválido");
            while (p_ < end_ && digit(*p_)) ++p_;
        }
        if (integral) {
            // Whole numbers stay whole as far as 64 bits reach, like the
            // program's other JSON reader; beyond that they become floats.
            if (*start == '-') {
                std::int64_t v = 0;
                if (std::from_chars(start, p_, v).ec == std::errc()) return Json(v);
            } else {
                std::uint64_t v = 0;
                if (std::from_chars(start, p_, v).ec == std::errc()) {
                    if (v <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
                        return Json(std::int64_t(v));
                    return Json(v);
                }
            }
        }
        double d = 0;
        const auto res = std::from_chars(start, p_, d);
        if (res.ec == std::errc::result_out_of_range) {
            if (!tiny(start, p_)) {
                p_ = start;
                fail("número grande demais");
            }
            d = *start == '-' ? -0.0 : 0.0;
        } else if (res.ec != std::errc()) {
            p_ = start;
            fail("número inválido");
        }
        return Json(d);
    }

    // True when an out-of-range number is too small rather than too large:
    // its decimal exponent, counted from its first significant digit, is
    // negative.
    static bool tiny(const char* s, const char* e) {
        long long exponent = 0;
        const char* q = s;
        if (*q == '-') ++q;
        long long lead = 0;  // position of the first significant digit against the point
        bool seen = false, after_point = false;
        long long int_digits = 0, zeros_after_point = 0;
        for (; q < e && *q != 'e' && *q != 'E'; ++q) {
            if (*q == '.') {
                after_point = true;
                continue;
            }
            if (!after_point) {
                if (seen || *q != '0') {
                    seen = true;
                    ++int_digits;
                }
            } else if (!seen) {
                if (*q == '0')
                    ++zeros_after_point;
                else
                    seen = true;
            }
        }
        lead = int_digits > 0 ? int_digits : -zeros_after_point;
        if (q < e) {
            ++q;
            bool neg = false;
            if (*q == '+' || *q == '-') neg = *q++ == '-';
            for (; q < e; ++q)
                if (exponent < 1'000'000'000) exponent = exponent * 10 + (*q - '0');
            if (neg) exponent = -exponent;
        }
        return lead + exponent <= 0;
    }
};

}  // namespace

Json _parse_json(std::string_view text) {
    return Parser(text, nullptr).document();
}

ParsedText _parse_liveset_text(std::string_view text) {
    ParsedText out;
    out.doc = Parser(text, &out.param_sets).document();
    return out;
}

ParsedText shape::parse_liveset_text_in_table_shape(std::string_view text) {
    std::optional<Shape> shape;
    try {
        shape.emplace(blocks());
    } catch (const std::exception&) {
        // A table that cannot be read fails the read where the rows are
        // completed, after the checks of the document, as it would without
        // the shape.
    }
    ParsedText out;
    out.doc = Parser(text, &out.param_sets, shape ? &*shape : nullptr).document();
    return out;
}

}  // namespace zelvane::files::tsl
