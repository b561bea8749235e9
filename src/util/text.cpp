#include "util/text.h"

#include <charconv>

#include "util/errors.h"

namespace zelvane::util::text {

QRegularExpression unicode_regex(const QString& pattern, bool case_insensitive) {
    QRegularExpression::PatternOptions opts = QRegularExpression::UseUnicodePropertiesOption;
    if (case_insensitive) opts |= QRegularExpression::CaseInsensitiveOption;
    QRegularExpression re(pattern, opts);
    if (!re.isValid()) throw ValueError("expressao regular invalida: " + u8(pattern));
    return re;
}

QString ascii_digits(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        const int d = c.digitValue();
        if (d >= 0 && c.category() == QChar::Number_DecimalDigit)
            out.append(QChar(u'0' + d));
        else
            out.append(c);
    }
    return out;
}

double to_double(const QString& number) {
    std::string s = u8(ascii_digits(number));
    // from_chars takes no leading '+' and ignores the locale.
    const char* first = s.c_str();
    if (!s.empty() && s[0] == '+') ++first;
    double v = 0.0;
    const auto res = std::from_chars(first, s.c_str() + s.size(), v);
    if (res.ec != std::errc() || res.ptr != s.c_str() + s.size())
        throw ValueError("numero invalido: " + s);
    return v;
}

}  // namespace zelvane::util::text
