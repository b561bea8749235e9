// From a display value (a label, a screen text, a number with or without a
// unit) to the raw value the unit stores.

#include <cmath>

#include "params/display.h"
#include "util/arith.h"
#include "util/errors.h"
#include "util/numtext.h"

namespace zelvane::params::display {
namespace {

constexpr double MATCH_TOL = 1e-09;  // base units
constexpr double STEP_TOL = 1e-06;   // raw steps

[[noreturn]] void unrecognised(const Json& value) {
    throw ValueError("valor '" + util::json::to_text(value) + "' desconhecido");
}

// The quantity of a value: a number has no unit at all (it is read in each
// label's own unit), a text has its parsed base unit, possibly empty.
struct Qty {
    double num;
    std::optional<std::string> unit;
};

std::optional<Qty> quantity(const Json& value) {
    if (value.is_number()) return Qty{value.get<double>(), std::nullopt};
    if (value.is_string()) {
        if (auto q = parse_qty(std::string_view(value.get_ref<const std::string&>())))
            return Qty{q->value, q->base};
    }
    return std::nullopt;
}

std::string integer_text(double whole) {
    if (std::abs(whole) < 9.2e18) return util::numtext::integer(std::int64_t(whole));
    return util::numtext::fixed(whole, 0);
}

// Most parameters have a handful of labels: a scan of the contiguous entries
// beats hashing the text.
const std::int64_t* find_label(const util::OrderedMap<std::string, std::int64_t>& enums,
                               const std::string& key) {
    if (enums.size() > 16) return enums.get(key);
    for (const auto& [label, raw] : enums)
        if (label == key) return &raw;
    return nullptr;
}

}  // namespace

std::int64_t to_raw_value(const spec::ParamEntry& param, const Json& value) {
    if (!param.value_range) throw KeyError("value_range");
    const auto [lo, hi] = *param.value_range;
    const ValuePlan& plan = _plan(param);

    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        if (const auto* raw = find_label(plan.enums, upper(text))) return *raw;
        const auto& screen = screen_texts(param).texts;
        if (!screen.empty()) {
            const std::string key = _norm_text(std::string_view(text));
            if (const auto* raw = screen.get(key)) return *raw;
            // The unit shows positive values without their sign.
            if (!key.empty() && key[0] == '+')
                if (const auto* raw = screen.get(key.substr(1))) return *raw;
        }
    }

    const auto qty = quantity(value);
    if (!qty) unrecognised(value);
    const double num = qty->num;
    const auto& unit = qty->unit;

    for (const Single& s : plan.singles)
        if (std::abs(s.sv - num) < MATCH_TOL && (!unit || *unit == s.su)) return s.raw;

    for (const PlanRange& r : plan.ranges) {
        // A bare number is read in the range label's own unit.
        const double n = unit ? num : num * r.k;
        if (unit && *unit != r.base) continue;
        if (n < r.a - MATCH_TOL || n > r.b + MATCH_TOL) continue;
        const double pos = (n - r.a) / r.step;
        const double j = util::arith::round_half_even(pos);
        if (std::abs(pos - j) > STEP_TOL)
            throw ValueError(util::json::to_text(value) + " nao cai num passo valido (" +
                             util::numtext::g(r.a / r.k, 6) + " a " +
                             util::numtext::g(r.b / r.k, 6) + r.unit_text + ")");
        return r.r0 + std::int64_t(j);
    }

    if (plan.numeric) throw ValueError(util::json::to_text(value) + " fora dos valores da tela");

    if ((!unit || unit->empty()) && std::floor(num) == num) {
        if (num >= double(lo) && num <= double(hi)) return std::int64_t(num);
        throw ValueError(integer_text(num) + " fora da faixa " + util::numtext::integer(lo) + "-" +
                         util::numtext::integer(hi));
    }
    unrecognised(value);
}

}  // namespace zelvane::params::display
