#pragma once

// Text decoding for files written by other programs on Windows: a strict
// UTF-8 check and the Windows-1252 and ISO-8859-1 code pages, each turned into
// the program's UTF-8. Qt 6 offers Windows-1252 only through ICU, which the
// build does not rely on, so the code page lives here.

#include <optional>
#include <string>
#include <string_view>

namespace zelvane::util::cp1252 {

// True when `bytes` are well-formed UTF-8: no stray continuation bytes, no
// truncated sequences, no overlong forms, no surrogates, nothing above
// U+10FFFF.
bool is_strict_utf8(std::string_view bytes);

// Windows-1252 to UTF-8. Nothing when a byte is one of the five values the
// code page leaves without a character (81, 8D, 8F, 90, 9D).
std::optional<std::string> decode(std::string_view bytes);

// Appends one code point (at most U+10FFFF, not a surrogate) as UTF-8.
void append_utf8(std::string& out, char32_t cp);

// ISO-8859-1 to UTF-8: every byte is the character of the same number.
std::string decode_latin1(std::string_view bytes);

}  // namespace zelvane::util::cp1252
