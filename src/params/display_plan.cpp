// Value plans: the labels of a parameter sorted into quantities, ranges with a
// regular step and names, and the hint built from them.

#include <algorithm>
#include <cmath>

#include "params/display.h"
#include "util/numtext.h"
#include "util/text.h"

namespace zelvane::params::display {
namespace {

bool near_integer(double x) {
    return std::abs(x - std::nearbyint(x)) <= 1e-09;
}

// A step is regular when it is a multiple of one half, one n-th of a unit, or
// the label is written in milliseconds or kilohertz (whose steps are whole in
// the written unit even when they are not in the base unit).
bool regular_step(double step, double k) {
    if (near_integer(step * 2)) return true;
    if (step < 1 && near_integer(1 / step)) return true;
    return k != 1.0;
}

ValuePlan build_plan(const spec::ParamEntry& param) {
    ValuePlan plan;
    const std::int64_t hi = param.value_range ? param.value_range->hi : 0;
    std::vector<std::int64_t> raws;
    raws.reserve(param.values.size());
    for (const auto& [label, raw] : param.values) raws.push_back(raw);
    std::sort(raws.begin(), raws.end());
    raws.erase(std::unique(raws.begin(), raws.end()), raws.end());

    for (const auto& [label, raw] : param.values) {
        plan.enums.insert_or_assign(upper(label), raw);
        if (const auto rng = parse_range(std::string_view(label))) {
            // The run ends where the next higher raw value of any label begins.
            const auto next = std::upper_bound(raws.begin(), raws.end(), raw);
            const std::int64_t r1 = next == raws.end() ? hi : *next - 1;
            const std::int64_t span = r1 - raw;
            if (span > 0 && rng->b > rng->a) {
                const double step = (rng->b - rng->a) / double(span);
                if (regular_step(step, rng->k))
                    plan.ranges.push_back(
                        {rng->a, rng->b, rng->base, raw, r1, step, rng->k, rng->unit_text});
            }
            continue;
        }
        if (const auto qty = parse_qty(std::string_view(label))) {
            plan.singles.push_back({qty->value, qty->base, raw});
            plan.single_labels.push_back(label);
        }
    }
    plan.numeric = !plan.singles.empty() || !plan.ranges.empty();
    return plan;
}

}  // namespace

std::string upper(std::string_view text) {
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) return util::text::u8(util::text::q(text).toUpper());
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

const ValuePlan& _plan(const spec::ParamEntry& param) {
    return param.plan_cache.get([&] { return build_plan(param); });
}

std::optional<std::string> display_hint(const spec::ParamEntry& param) {
    const ValuePlan& plan = _plan(param);
    const auto G = [](double x) { return util::numtext::g(x, 6); };
    if (!plan.ranges.empty()) {
        const PlanRange& r = plan.ranges.front();
        return "numero da tela " + G(r.a / r.k) + " a " + G(r.b / r.k) + r.unit_text;
    }
    const auto& labels = plan.single_labels;
    if (labels.size() < 3) return std::nullopt;
    // Every single label was a quantity, so its unit can be read from the plan.
    const bool unitless = std::all_of(plan.singles.begin(), plan.singles.end(),
                                      [](const Single& s) { return s.su.empty(); });
    if (unitless) return "numero da tela " + labels.front() + " a " + labels.back();
    return "texto com unidade, de " + labels.front() + " a " + labels.back() + " (ex.: \"" +
           labels[labels.size() / 2] + "\")";
}

}  // namespace zelvane::params::display
