#pragma once

#include <string>
#include <string_view>

#include <QRegularExpression>
#include <QString>

namespace zelvane::util::text {

inline QString q(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
inline std::string u8(const QString& s) {
    return s.toStdString();
}

// A regular expression with Unicode classes: \d, \w, \s and \b follow Unicode,
// as the value rules expect ("٣" is a digit, "é" a word character).
QRegularExpression unicode_regex(const QString& pattern, bool case_insensitive = false);

// Replaces every Unicode decimal digit by its ASCII digit, so that a number
// matched with \d can be read by the C library.
QString ascii_digits(const QString& s);

// Parses a number matched by [-+]?\d+(?:\.\d+)? (any script's digits).
double to_double(const QString& number);

}  // namespace zelvane::util::text
