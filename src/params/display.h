#pragma once

// Display values: value labels with numbers and units, the repair of a
// parameter's raw numbering, value plans, the texts the unit's own screen
// shows, and the conversion of a display value to its raw value.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QRegularExpression>

#include "params/spec.h"
#include "util/json.h"

namespace zelvane::params::display {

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
inline std::optional<Quantity> parse_qty(const std::string& text) {
    return parse_qty(std::string_view(text));
}
inline std::optional<Quantity> parse_qty(const char* text) {
    return parse_qty(std::string_view(text));
}
std::optional<Range> parse_range(const Json& value);
std::optional<Range> parse_range(std::string_view text);
inline std::optional<Range> parse_range(const std::string& text) {
    return parse_range(std::string_view(text));
}
inline std::optional<Range> parse_range(const char* text) {
    return parse_range(std::string_view(text));
}

// How many raw values a label stands for.
int _count(std::string_view label);

// Renumbers the entry's labels so that each starts right after the run of the
// one before, when together they end exactly at the top of value_range.
// Returns true when `values` was replaced.
bool repair_sequence(spec::ParamEntry& param);

// ------------------------------------------------------------ value plans ----

// A label that is one quantity ("400Hz", "3"), in its base unit.
struct Single {
    double sv;         // the label's number in the base unit
    std::string su;    // the base unit, lower case, empty without a unit
    std::int64_t raw;  // the label's raw value
};

// A range label whose run of raw values has a regular step.
struct PlanRange {
    double a;               // low end, base unit
    double b;               // high end, base unit
    std::string base;       // base unit, lower case
    std::int64_t r0;        // raw value of the label (shows a)
    std::int64_t r1;        // last raw value of the run (shows b)
    double step;            // change of the shown value per raw step, base unit
    double k;               // factor of the label's unit
    std::string unit_text;  // the label's unit as written
};

// The forms in which a parameter's values can be written, built once from its
// labels and kept in the entry.
struct ValuePlan {
    std::vector<Single> singles;
    std::vector<PlanRange> ranges;
    util::OrderedMap<std::string, std::int64_t> enums;  // upper-cased label -> raw
    bool numeric = false;
    std::vector<std::string> single_labels;
};

// The entry's plan: built on first use (from any thread) and the same object
// afterwards, even if the entry's labels change later.
const ValuePlan& _plan(const spec::ParamEntry& param);

// A short Portuguese hint of the values the parameter takes, or nothing.
std::optional<std::string> display_hint(const spec::ParamEntry& param);

// ---------------------------------------------------------- screen texts ----

// Normalised screen text -> raw value; the first raw value added for a text
// wins.
struct ScreenTexts {
    util::OrderedMap<std::string, std::int64_t> texts;
    // Why the build failed (the map is then empty); reported once.
    std::optional<std::string> error;
    mutable std::atomic<bool> reported{false};

    ScreenTexts() = default;
    ScreenTexts(ScreenTexts&& other) noexcept
        : texts(std::move(other.texts)), error(std::move(other.error)) {}
};

// The contents of value_texts.json (address -> raw -> text, in file order) and
// the knob ranges of screens.json (address -> low, high).
struct ScreenData {
    std::unordered_map<std::int64_t, util::OrderedMap<std::int64_t, std::string>> texts;
    std::unordered_map<std::int64_t, std::pair<std::int64_t, std::int64_t>> ranges;
};

// Assign parameters whose screen number n stands for the raw value n * 128.
struct Scale128 {
    std::string_view name;
    int first;
    int last;
};
inline constexpr std::array<Scale128, 4> SCALE_128 = {{
    {"ACT RANGE LO", 0, 126},
    {"ACT RANGE HI", 1, 127},
    {"MIDI CC VALUE MIN", 0, 127},
    {"MIDI CC VALUE MAX", 0, 127},
}};

// The parameter's screen text map; never fails (a failed build gives an empty
// map, kept like any other and reported once through the log hook).
const ScreenTexts& screen_texts(const spec::ParamEntry& param);

// Both screen files, read once per run; a failure keeps nothing.
const ScreenData& _screen_data();

// A fresh screen text map for the entry; fails on any data problem.
ScreenTexts _build_screen(const spec::ParamEntry& param, const std::string& block,
                          const std::string& name);

// The database entry of a block's parameter; KeyError when absent.
const spec::ParamEntry& _spec_param(const std::string& block, const std::string& name);

// Text with every white space removed, upper-cased ("1 ms" -> "1MS").
std::string _norm_text(std::string_view text);
inline std::string _norm_text(const char* text) {
    return _norm_text(std::string_view(text));
}
inline std::string _norm_text(const std::string& text) {
    return _norm_text(std::string_view(text));
}
std::string _norm_text(const Json& value);

// Receives one line for each parameter whose screen texts could not be built.
// The default writes to standard error; an empty function keeps quiet.
using ScreenLogHook = std::function<void(const std::string&)>;
void set_screen_log_hook(ScreenLogHook hook);

// ------------------------------------------------------------ conversion ----

// The raw value of a display value (a text or a number), or ValueError with
// the Portuguese reason.
std::int64_t to_raw_value(const spec::ParamEntry& param, const Json& value);

// Unicode upper case, with a quick path for ASCII text.
std::string upper(std::string_view text);

namespace testing {
// Forget the screen files read so far, so that the next use reads them again.
void reset_screen_data();
}  // namespace testing

}  // namespace zelvane::params::display
