#pragma once

// Display values: value labels with numbers and units, the repair of a
// parameter's raw numbering, and (later) value plans and conversions.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <QRegularExpression>

#include "spec.h"
#include "util/json.h"

namespace zelvane::display {

// Pattern texts of a number and an optional unit.
inline constexpr std::string_view NUM = R"([-+]?\d+(?:\.\d+)?)";
inline constexpr std::string_view UNIT = "(?:kHz|Hz|dBu|dB|ms|s|cm|%)?";

// Whole-text matchers, case-insensitive, Unicode digits and blanks.
// QTY_RE: group 1 number, group 2 unit. RANGE_RE: groups 1 low number,
// 2 low unit, 3 high number, 4 high unit.
const QRegularExpression& QTY_RE();
const QRegularExpression& RANGE_RE();

struct Scale {
    std::string base;
    double factor;
};
// Unit in lower case -> (base unit, factor); other units are their own base.
Scale SCALE(const std::string& unit_lower);

struct Quantity {
    double value;      // in the base unit
    std::string base;  // lower case, empty without a unit
    friend bool operator==(const Quantity&, const Quantity&) = default;
};

struct Range {
    double a;               // low end in the base unit
    double b;               // high end in the base unit
    std::string base;       // lower case
    double k;               // factor of the label's unit
    std::string unit_text;  // the unit as written
    friend bool operator==(const Range&, const Range&) = default;
};

std::optional<Quantity> parse_qty(const Json& value);
std::optional<Quantity> parse_qty(std::string_view text);
inline std::optional<Quantity> parse_qty(const std::string& text) { return parse_qty(std::string_view(text)); }
inline std::optional<Quantity> parse_qty(const char* text) { return parse_qty(std::string_view(text)); }
std::optional<Range> parse_range(const Json& value);
std::optional<Range> parse_range(std::string_view text);
inline std::optional<Range> parse_range(const std::string& text) { return parse_range(std::string_view(text)); }
inline std::optional<Range> parse_range(const char* text) { return parse_range(std::string_view(text)); }

// How many raw values a label stands for.
int _count(std::string_view label);

// Renumbers the entry's labels so that each starts right after the run of the
// one before, when together they end exactly at the top of value_range.
// Returns true when `values` was replaced.
bool repair_sequence(spec::ParamEntry& param);

}  // namespace zelvane::display
