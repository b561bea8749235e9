#pragma once

// A light reading of C++ sources: enough to find calls, their arguments and
// the string literals in them, without being misled by comments or by
// parentheses inside literals.

#include <cstddef>
#include <string>
#include <vector>

namespace i18n_check {

struct Literal {
    std::size_t begin = 0;  // the prefix or opening quote
    std::size_t end = 0;    // just past the closing quote
    std::string value;      // escapes decoded, UTF-8
};

struct Source {
    std::string raw;
    // `raw` with comments and the insides of literals blanked (line breaks
    // and the quotes of string literals kept), so that code can be matched.
    std::string code;
    std::vector<Literal> literals;  // string literals, in order

    int line_of(std::size_t pos) const;
};

Source scan(std::string text);

// The position of the parenthesis closing the one at `open`, or npos.
std::size_t closing(const std::string& code, std::size_t open);

// The top-level arguments of a call between `open` (its "(") and `close`,
// as [begin, end) ranges with blanks trimmed.
std::vector<std::pair<std::size_t, std::size_t>> arguments(const std::string& code,
                                                           std::size_t open, std::size_t close);

// The text an argument spells out when it is made of string literals alone
// (adjacent ones joined; QStringLiteral, QString, QString::fromUtf8 and the
// _s suffix allowed around them); brace lists give each element. Empty when
// the argument is an expression.
std::vector<std::string> literal_texts(const Source& src, std::size_t begin, std::size_t end);

}  // namespace i18n_check
