#include "source_scan.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "util/cp1252.h"

namespace i18n_check {
namespace {

bool ident(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes the escapes of an ordinary literal's body.
std::string unescape(const std::string& body) {
    std::string out;
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] != '\\' || i + 1 == body.size()) {
            out += body[i];
            continue;
        }
        const char e = body[++i];
        switch (e) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'v':
                out += '\v';
                break;
            case 'f':
                out += '\f';
                break;
            case 'a':
                out += '\a';
                break;
            case 'b':
                out += '\b';
                break;
            case 'x': {
                unsigned v = 0;
                while (i + 1 < body.size() && hex_value(body[i + 1]) >= 0)
                    v = v * 16 + unsigned(hex_value(body[++i]));
                out += char(v & 0xFF);
                break;
            }
            case 'u':
            case 'U': {
                const int digits = e == 'u' ? 4 : 8;
                char32_t cp = 0;
                for (int k = 0; k < digits && i + 1 < body.size() && hex_value(body[i + 1]) >= 0;
                     ++k)
                    cp = cp * 16 + char32_t(hex_value(body[++i]));
                zelvane::util::cp1252::append_utf8(out, cp);
                break;
            }
            default:
                if (e >= '0' && e <= '7') {
                    unsigned v = unsigned(e - '0');
                    for (int k = 0;
                         k < 2 && i + 1 < body.size() && body[i + 1] >= '0' && body[i + 1] <= '7';
                         ++k)
                        v = v * 8 + unsigned(body[++i] - '0');
                    out += char(v & 0xFF);
                } else {
                    out += e;  // \" \' \\ \?
                }
        }
    }
    return out;
}

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

}  // namespace

int Source::line_of(std::size_t pos) const {
    return 1 + int(std::count(raw.begin(), raw.begin() + std::ptrdiff_t(std::min(pos, raw.size())),
                              '\n'));
}

Source scan(std::string text) {
    Source src;
    src.raw = std::move(text);
    const std::string& s = src.raw;
    std::string& code = src.code;
    code = s;
    const auto blank = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to && k < code.size(); ++k)
            if (code[k] != '\n') code[k] = ' ';
    };
    std::size_t i = 0;
    while (i < s.size()) {
        if (s.compare(i, 2, "//") == 0) {
            const std::size_t end = std::min(s.find('\n', i), s.size());
            blank(i, end);
            i = end;
        } else if (s.compare(i, 2, "/*") == 0) {
            const std::size_t close = s.find("*/", i + 2);
            const std::size_t end = close == std::string::npos ? s.size() : close + 2;
            blank(i, end);
            i = end;
        } else if (s[i] == '\'' &&
                   !(i > 0 && std::isxdigit(static_cast<unsigned char>(s[i - 1])) &&
                     i + 1 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])))) {
            // A character literal (a digit separator such as 1'000 is not one).
            std::size_t k = i + 1;
            while (k < s.size() && s[k] != '\'' && s[k] != '\n') k += s[k] == '\\' ? 2 : 1;
            blank(i + 1, k);
            i = std::min(k + 1, s.size());
        } else if (s[i] == '"') {
            // The literal's prefix (u8, u, U, L, R) sits just before the quote.
            std::size_t start = i;
            while (start > 0 && ident(s[start - 1])) --start;
            const std::string prefix = s.substr(start, i - start);
            const bool known_prefix = prefix.empty() || prefix == "u8" || prefix == "u" ||
                                      prefix == "U" || prefix == "L" || prefix == "R" ||
                                      prefix == "u8R" || prefix == "uR" || prefix == "UR" ||
                                      prefix == "LR";
            if (!known_prefix) start = i;
            const bool raw_literal = known_prefix && !prefix.empty() && prefix.back() == 'R';
            Literal lit;
            lit.begin = start;
            if (raw_literal) {
                const std::size_t paren = s.find('(', i + 1);
                const std::string delim = s.substr(i + 1, paren - i - 1);
                const std::string closer = ")" + delim + "\"";
                const std::size_t close = s.find(closer, paren);
                const std::size_t body_end = close == std::string::npos ? s.size() : close;
                lit.value = s.substr(paren + 1, body_end - paren - 1);
                lit.end = std::min(body_end + closer.size(), s.size());
            } else {
                std::size_t k = i + 1;
                while (k < s.size() && s[k] != '"' && s[k] != '\n') k += s[k] == '\\' ? 2 : 1;
                lit.value = unescape(s.substr(i + 1, k - i - 1));
                lit.end = std::min(k + 1, s.size());
            }
            blank(i + 1, lit.end - 1);
            src.literals.push_back(std::move(lit));
            i = src.literals.back().end;
        } else {
            ++i;
        }
    }
    return src;
}

std::size_t closing(const std::string& code, std::size_t open) {
    int depth = 0;
    for (std::size_t k = open; k < code.size(); ++k) {
        if (code[k] == '(' || code[k] == '{' || code[k] == '[') ++depth;
        if (code[k] == ')' || code[k] == '}' || code[k] == ']') {
            if (--depth == 0) return k;
        }
    }
    return std::string::npos;
}

std::vector<std::pair<std::size_t, std::size_t>> arguments(const std::string& code,
                                                           std::size_t open, std::size_t close) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    int depth = 0;
    std::size_t from = open + 1;
    const auto push = [&](std::size_t to) {
        std::size_t b = from, e = to;
        while (b < e && std::isspace(static_cast<unsigned char>(code[b]))) ++b;
        while (e > b && std::isspace(static_cast<unsigned char>(code[e - 1]))) --e;
        if (b < e) out.emplace_back(b, e);
    };
    for (std::size_t k = open + 1; k < close; ++k) {
        const char c = code[k];
        if (c == '(' || c == '{' || c == '[') ++depth;
        if (c == ')' || c == '}' || c == ']') --depth;
        if (c == ',' && depth == 0) {
            push(k);
            from = k + 1;
        }
    }
    push(close);
    return out;
}

std::vector<std::string> literal_texts(const Source& src, std::size_t begin, std::size_t end) {
    const std::string& code = src.code;
    if (begin < end && code[begin] == '{' && closing(code, begin) == end - 1) {
        std::vector<std::string> all;
        for (const auto& [b, e] : arguments(code, begin, end - 1)) {
            auto texts = literal_texts(src, b, e);
            all.insert(all.end(), texts.begin(), texts.end());
        }
        return all;
    }
    // Unwrap one QString-making call around the literals.
    const std::string head = code.substr(begin, end - begin);
    for (const std::string_view maker :
         {"QStringLiteral", "QString::fromUtf8", "QString", "QLatin1StringView", "QLatin1String"}) {
        if (head.compare(0, maker.size(), maker) != 0) continue;
        std::size_t open = begin + maker.size();
        while (open < end && std::isspace(static_cast<unsigned char>(code[open]))) ++open;
        if (open < end && code[open] == '(' && closing(code, open) == end - 1)
            return literal_texts(src, open + 1, end - 1);
    }

    std::string rest = head;
    std::string value;
    bool any = false;
    for (const Literal& lit : src.literals) {
        if (lit.begin < begin || lit.end > end) continue;
        any = true;
        value += lit.value;
        for (std::size_t k = lit.begin; k < lit.end; ++k) rest[k - begin] = ' ';
        // The QString literal suffix.
        if (lit.end + 1 < end && code.compare(lit.end, 2, "_s") == 0) {
            rest[lit.end - begin] = ' ';
            rest[lit.end - begin + 1] = ' ';
        }
    }
    if (!any || !trim(rest).empty()) return {};
    return {value};
}

}  // namespace i18n_check
