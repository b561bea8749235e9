#include "util/json.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "util/errors.h"
#include "util/numtext.h"

namespace zelvane::util::json {
namespace {

void append_u_escape(std::string& out, unsigned cp) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "\\u%04x", cp);
    out += buf;
}

// Decodes one UTF-8 sequence at s[i]; advances i. Invalid bytes fail.
unsigned next_code_point(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    int len = b0 < 0x80           ? 1
              : (b0 >> 5) == 0x6  ? 2
              : (b0 >> 4) == 0xE  ? 3
              : (b0 >> 3) == 0x1E ? 4
                                  : 0;
    if (len == 0 || i + std::size_t(len) > s.size()) throw ValueError("texto UTF-8 invalido");
    unsigned cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + std::size_t(k)]);
        if ((b & 0xC0) != 0x80) throw ValueError("texto UTF-8 invalido");
        cp = (cp << 6) | (b & 0x3F);
    }
    i += std::size_t(len);
    return cp;
}

void write_string(std::string& out, std::string_view s, bool ascii) {
    out += '"';
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            switch (c) {
                case '"':
                    out += "\\\"";
                    break;
                case '\\':
                    out += "\\\\";
                    break;
                case '\n':
                    out += "\\n";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                case '\b':
                    out += "\\b";
                    break;
                case '\f':
                    out += "\\f";
                    break;
                default:
                    if (c < 0x20 || (ascii && c == 0x7F))
                        append_u_escape(out, c);
                    else
                        out += char(c);
            }
            continue;
        }
        const std::size_t start = i;
        const unsigned cp = next_code_point(s, i);
        if (!ascii) {
            out.append(s.substr(start, i - start));
        } else if (cp >= 0x10000) {
            const unsigned v = cp - 0x10000;
            append_u_escape(out, 0xD800 + (v >> 10));
            append_u_escape(out, 0xDC00 + (v & 0x3FF));
        } else {
            append_u_escape(out, cp);
        }
    }
    out += '"';
}

std::string float_text(double d) {
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d < 0 ? "-Infinity" : "Infinity";
    return numtext::shortest(d);
}

void newline(std::string& out, const Style& st, int level) {
    out += '\n';
    out.append(std::size_t(st.indent * level), ' ');
}

void write_value(std::string& out, const Json& v, const Style& st, int level) {
    switch (v.type()) {
        case Json::value_t::null:
            out += "null";
            return;
        case Json::value_t::boolean:
            out += v.get<bool>() ? "true" : "false";
            return;
        case Json::value_t::number_integer:
            out += std::to_string(v.get<std::int64_t>());
            return;
        case Json::value_t::number_unsigned:
            out += std::to_string(v.get<std::uint64_t>());
            return;
        case Json::value_t::number_float:
            out += float_text(v.get<double>());
            return;
        case Json::value_t::string:
            write_string(out, v.get_ref<const std::string&>(), st.ascii);
            return;
        case Json::value_t::array: {
            if (v.empty()) {
                out += "[]";
                return;
            }
            out += '[';
            bool first = true;
            for (const auto& item : v) {
                if (!first) out += st.item_sep;
                first = false;
                if (st.indent >= 0) newline(out, st, level + 1);
                write_value(out, item, st, level + 1);
            }
            if (st.indent >= 0) newline(out, st, level);
            out += ']';
            return;
        }
        case Json::value_t::object: {
            if (v.empty()) {
                out += "{}";
                return;
            }
            out += '{';
            bool first = true;
            for (auto it = v.begin(); it != v.end(); ++it) {
                if (!first) out += st.item_sep;
                first = false;
                if (st.indent >= 0) newline(out, st, level + 1);
                write_string(out, it.key(), st.ascii);
                out += st.key_sep;
                write_value(out, it.value(), st, level + 1);
            }
            if (st.indent >= 0) newline(out, st, level);
            out += '}';
            return;
        }
        case Json::value_t::binary:
        case Json::value_t::discarded:
            throw ValueError("valor JSON invalido");
    }
}

}  // namespace

std::string dump(const Json& value, const Style& style) {
    std::string out;
    write_value(out, value, style, 0);
    return out;
}

Json parse(std::string_view text, std::string_view what) {
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        // Syntax errors and numbers too large to hold both end here.
        throw ValueError(std::string(what) + ": JSON invalido (" + e.what() + ")");
    }
}

Json read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::filesystem::filesystem_error(
            "nao foi possivel abrir", path,
            std::make_error_code(std::errc::no_such_file_or_directory));
    std::ostringstream ss;
    ss << in.rdbuf();
    return parse(ss.str(), path.string());
}

std::string to_text(const Json& value) {
    switch (value.type()) {
        case Json::value_t::string:
            return value.get<std::string>();
        case Json::value_t::boolean:
            return value.get<bool>() ? "True" : "False";
        case Json::value_t::null:
            return "None";
        case Json::value_t::number_float:
            return numtext::shortest(value.get<double>());
        default:
            return dump(value, Style::one_line(false));
    }
}

bool truthy(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded:
            return false;
        case Json::value_t::boolean:
            return value.get<bool>();
        case Json::value_t::number_integer:
            return value.get<std::int64_t>() != 0;
        case Json::value_t::number_unsigned:
            return value.get<std::uint64_t>() != 0;
        case Json::value_t::number_float:
            return value.get<double>() != 0.0;
        case Json::value_t::string:
            return !value.get_ref<const std::string&>().empty();
        case Json::value_t::array:
        case Json::value_t::object:
        case Json::value_t::binary:
            return !value.empty();
    }
    return false;
}

}  // namespace zelvane::util::json
