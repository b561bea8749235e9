#include "params/display.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "util/arith.h"
#include "util/text.h"

namespace zelvane::params::display {
namespace {

using util::text::q;
using util::text::u8;

QString pattern(std::initializer_list<std::string_view> parts) {
    QString out;
    for (auto p : parts) out += q(p);
    return out;
}

// True when the decimal number `number` (as matched by NUM) in a unit of
// factor `k` is a whole number of milliseconds. Judged on the written digits,
// not on a floating-point product that may carry a tiny remainder.
bool whole_milliseconds(const QString& number, double k) {
    const QString n = util::text::ascii_digits(number);
    const int dot = n.indexOf(u'.');
    if (dot < 0) return true;
    const QString frac = n.mid(dot + 1);
    // Seconds carry three decimals of milliseconds; milliseconds none.
    const int keep = k == 1.0 ? 3 : 0;
    for (int i = keep; i < frac.size(); ++i)
        if (frac[i] != u'0') return false;
    return true;
}

}  // namespace

const QRegularExpression& QTY_RE() {
    static const QRegularExpression re =
        util::text::unicode_regex(pattern({R"(^\s*()", NUM, R"()\s*()", UNIT, R"()\s*$)"}), true);
    return re;
}

const QRegularExpression& RANGE_RE() {
    static const QRegularExpression re =
        util::text::unicode_regex(pattern({R"(^\s*()", NUM, R"()\s*()", UNIT, R"()\s*-\s*()", NUM,
                                           R"()\s*()", UNIT, R"()\s*$)"}),
                                  true);
    return re;
}

Scale SCALE(const std::string& unit) {
    if (unit == "khz") return {"hz", 1000.0};
    if (unit == "hz") return {"hz", 1.0};
    if (unit == "ms") return {"s", 0.001};
    if (unit == "s") return {"s", 1.0};
    return {unit, 1.0};
}

namespace {

bool ascii_blank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

// QTY_RE for plain ASCII text without building a QString: values typed in a
// patch are nearly always ASCII, and this is the hot path of every check.
// Returns nothing when the text must go to the regular expression (any other
// character) and an empty optional inside when it surely does not match.
std::optional<std::optional<Quantity>> ascii_qty(std::string_view t) {
    for (char c : t) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x7f || (u < 0x20 && !ascii_blank(c))) return std::nullopt;
    }
    std::size_t i = 0;
    const auto skip_blanks = [&] {
        while (i < t.size() && ascii_blank(t[i])) ++i;
    };
    skip_blanks();
    const std::size_t start = i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    const std::size_t digits = i;
    while (i < t.size() && ascii_digit(t[i])) ++i;
    if (i == digits) return std::optional<Quantity>{};
    if (i + 1 < t.size() && t[i] == '.' && ascii_digit(t[i + 1])) {
        ++i;
        while (i < t.size() && ascii_digit(t[i])) ++i;
    }
    const std::string_view number = t.substr(start, i - start);
    skip_blanks();
    const std::size_t unit_start = i;
    while (i < t.size() && !ascii_blank(t[i])) ++i;
    std::string unit(t.substr(unit_start, i - unit_start));
    skip_blanks();
    if (i != t.size()) return std::optional<Quantity>{};
    for (char& c : unit)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    static constexpr std::string_view units[] = {"",   "khz", "hz", "dbu", "db",
                                                 "ms", "s",   "cm", "%"};
    if (std::find(std::begin(units), std::end(units), unit) == std::end(units))
        return std::optional<Quantity>{};
    const Scale s = SCALE(unit);
    const char* first = number.data() + (number[0] == '+' ? 1 : 0);
    double v = 0.0;
    std::from_chars(first, number.data() + number.size(), v);
    return std::optional<Quantity>{Quantity{v * s.factor, s.base}};
}

}  // namespace

std::optional<Quantity> parse_qty(std::string_view text) {
    if (auto fast = ascii_qty(text)) return *fast;
    const auto m = QTY_RE().match(q(text));
    if (!m.hasMatch()) return std::nullopt;
    const Scale s = SCALE(u8(m.captured(2).toLower()));
    return Quantity{util::text::to_double(m.captured(1)) * s.factor, s.base};
}

std::optional<Quantity> parse_qty(const Json& value) {
    return parse_qty(util::json::to_text(value));
}

namespace {

struct RangeMatch {
    Range range;
    QString low_number;
};

std::optional<RangeMatch> match_range(std::string_view text) {
    const auto m = RANGE_RE().match(q(text));
    if (!m.hasMatch()) return std::nullopt;
    const QString g2 = m.captured(2), g4 = m.captured(4);
    const std::string u1 = u8(g2.toLower()), u2 = u8(g4.toLower());
    const Scale s1 = SCALE(u1), s2 = SCALE(u2);
    if (!u1.empty() && !u2.empty() && s1.base != s2.base) return std::nullopt;
    const std::string base = !s1.base.empty() ? s1.base : s2.base;
    const double k = !u1.empty() ? s1.factor : s2.factor;
    const std::string unit_text = u8(!g2.isEmpty() ? g2 : g4);
    return RangeMatch{Range{util::text::to_double(m.captured(1)) * k,
                            util::text::to_double(m.captured(3)) * k, base, k, unit_text},
                      m.captured(1)};
}

}  // namespace

std::optional<Range> parse_range(std::string_view text) {
    auto m = match_range(text);
    if (!m) return std::nullopt;
    return m->range;
}

std::optional<Range> parse_range(const Json& value) {
    return parse_range(util::json::to_text(value));
}

namespace {

// A cheap necessary condition for RANGE_RE: a number first (ASCII digit or
// sign, or any non-ASCII byte, which may be a digit or blank of another
// script) and a hyphen after it. Most labels ("OFF", "HALL") fail it, which
// spares the regular expression on the database's many plain labels.
bool may_be_range(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
    if (i >= s.size()) return false;
    const auto c = static_cast<unsigned char>(s[i]);
    if (!(std::isdigit(c) || c == '+' || c == '-' || c >= 0x80)) return false;
    return s.find('-', i + 1) != std::string_view::npos;
}

}  // namespace

int _count(std::string_view label) {
    if (!may_be_range(label)) return 1;
    const auto m = match_range(label);
    if (!m) return 1;
    const Range& r = m->range;
    double step = 1.0;
    if (r.base == "s") step = whole_milliseconds(m->low_number, r.k) ? 0.001 : 0.0005;
    return int(util::arith::round_half_even_int((r.b - r.a) / step)) + 1;
}

bool repair_sequence(spec::ParamEntry& param) {
    spec::ValueMap& values = param.values;
    if (values.empty() || !param.value_range) return false;
    const std::int64_t hi = param.value_range->hi;
    spec::ValueMap expected;
    expected.reserve(values.size());
    std::int64_t r = values.front().second;
    for (const auto& [label, raw] : values) {
        expected.insert_or_assign(label, r);
        r += _count(label);
    }
    if (r - 1 != hi) return false;
    if (expected == values) return false;
    values = std::move(expected);
    return true;
}

}  // namespace zelvane::params::display
