#pragma once

// Display value -> raw value for the data tools: the parameter's labels, its
// quantity labels and ranges, or a plain raw number, in the order the program
// tries them. Screen texts are not consulted. (The tools use it until the
// program's own conversion is available to them.)

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "display.h"
#include "spec.h"
#include "util/arith.h"

namespace zelvane::datagen {

inline std::string ascii_upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// The step of range label `label` (raw value `raw`) over the run of raw values
// it stands for, as the value plan works it out; nothing when the run is
// empty, runs backwards or has an irregular step (the label is then no range).
inline std::optional<double> range_step(const spec::ParamEntry& e, const std::string& label,
                                        std::int64_t raw) {
    const auto r = display::parse_range(label);
    if (!r || !e.value_range) return std::nullopt;
    std::optional<std::int64_t> next;
    for (const auto& [l, x] : e.values)
        if (x > raw && (!next || x < *next)) next = x;
    const std::int64_t r1 = next ? *next - 1 : e.value_range->hi;
    const std::int64_t span = r1 - raw;
    if (span <= 0 || !(r->b > r->a)) return std::nullopt;
    const double step = (r->b - r->a) / double(span);
    const bool regular = std::fabs(step * 2 - std::round(step * 2)) < 1e-9 ||
                         (step < 1 && std::fabs(1 / step - std::round(1 / step)) < 1e-9) ||
                         r->k != 1.0;
    if (!regular) return std::nullopt;
    return step;
}

inline std::optional<std::int64_t> to_raw(const spec::ParamEntry& e, const Json& value) {
    if (!e.value_range) return std::nullopt;
    const std::int64_t lo = e.value_range->lo, hi = e.value_range->hi;
    if (value.is_string()) {
        const std::string up = ascii_upper(value.get<std::string>());
        for (const auto& [label, raw] : e.values)
            if (ascii_upper(label) == up) return raw;
    }
    double num = 0;
    std::optional<std::string> unit;  // none for a plain number
    if (value.is_number() && !value.is_boolean()) {
        num = value.get<double>();
    } else if (value.is_string()) {
        const auto q = display::parse_qty(value.get<std::string>());
        if (!q) return std::nullopt;
        num = q->value;
        unit = q->base;
    } else {
        return std::nullopt;
    }
    bool numeric = false;
    for (const auto& [label, raw] : e.values) {
        if (display::parse_range(label)) continue;
        const auto q = display::parse_qty(label);
        if (!q) continue;
        numeric = true;
        if (std::fabs(q->value - num) < 1e-9 && (!unit || *unit == q->base)) return raw;
    }
    for (const auto& [label, raw] : e.values) {
        const auto step_of = range_step(e, label, raw);
        if (!step_of) continue;
        const auto r = display::parse_range(label);
        const double step = *step_of;
        numeric = true;
        const double n = unit ? num : num * r->k;
        if (unit && *unit != r->base) continue;
        if (n < r->a - 1e-9 || n > r->b + 1e-9) continue;
        const double pos = (n - r->a) / step;
        const double j = util::arith::round_half_even(pos);
        if (std::fabs(pos - j) > 1e-6) return std::nullopt;
        return raw + std::int64_t(j);
    }
    if (numeric) return std::nullopt;
    if ((!unit || unit->empty()) && num == std::floor(num)) {
        const auto n = std::int64_t(num);
        if (n >= lo && n <= hi) return n;
    }
    return std::nullopt;
}

}  // namespace zelvane::datagen
