#include "params/value_adapter.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

#include <QString>

#include "params/display.h"
#include "params/spec.h"
#include "params/validate.h"
#include "util/arith.h"
#include "util/errors.h"
#include "util/numtext.h"
#include "util/text.h"

namespace zelvane::params::model {

namespace {

std::string upper(const std::string& s) {
    return util::text::u8(util::text::q(s).toUpper());
}

bool is_range(const std::string& label) {
    return display::parse_range(label).has_value();
}

// The (label, raw) pairs sorted by raw value; equal raws keep their order.
std::vector<std::pair<std::string, std::int64_t>> by_raw(const spec::ParamEntry& param) {
    std::vector<std::pair<std::string, std::int64_t>> out(param.values.begin(), param.values.end());
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    return out;
}

// A decimal number rounded the way a correctly rounded decimal text does it.
double rounded(double x, int decimals) {
    const std::string text = util::numtext::fixed(x, decimals);
    double out = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), out);
    return out;
}

using Kind = ControlDesc::Kind;

ControlDesc make_desc(Kind kind, double min = 0, double max = 0, double step = 0,
                      std::string unit = {}, std::vector<std::string> options = {}) {
    ControlDesc d;
    d.kind = kind;
    d.min = min;
    d.max = max;
    d.step = step;
    d.unit = std::move(unit);
    d.options = std::move(options);
    return d;
}

bool whole(double x) {
    return std::isfinite(x) && x == std::floor(x);
}

}  // namespace

std::string_view kind_text(std::optional<ControlDesc::Kind> kind) {
    if (!kind) return "";
    switch (*kind) {
        case Kind::switch_:
            return "switch";
        case Kind::int_:
            return "int";
        case Kind::choice:
            return "choice";
        case Kind::steps:
            return "steps";
        case Kind::mixed:
            return "mixed";
        case Kind::range:
            return "range";
    }
    return "switch";
}

ControlDesc control_for(const spec::ParamEntry& param) {
    if (!param.value_range) throw KeyError("value_range");
    const std::int64_t lo = param.value_range->lo, hi = param.value_range->hi;

    std::set<std::string> folded;
    for (const auto& [label, raw] : param.values) folded.insert(upper(label));
    if (folded == std::set<std::string>{"OFF", "ON"}) return make_desc(Kind::switch_);

    const display::ValuePlan& plan = display::_plan(param);
    const auto sorted = by_raw(param);
    std::vector<std::string> all;
    for (const auto& [label, raw] : sorted) all.push_back(label);
    const bool hint = param.hint && !param.hint->empty();

    if (param.values.empty() && !hint) return make_desc(Kind::int_, double(lo), double(hi));
    if (!hint && plan.ranges.empty()) {
        const auto quantities = std::count_if(all.begin(), all.end(), [](const std::string& l) {
            return display::parse_qty(l).has_value();
        });
        return make_desc(quantities >= 3 ? Kind::steps : Kind::choice, 0, 0, 0, "", all);
    }
    if (!plan.ranges.empty()) {
        for (const auto& [label, raw] : param.values) {
            if (!is_range(label)) continue;
            const QRegularExpressionMatch m = display::RANGE_RE().match(util::text::q(label));
            if (!m.hasMatch()) continue;
            ControlDesc d = make_desc(Kind::range);
            d.min = util::text::to_double(m.captured(1));
            d.max = util::text::to_double(m.captured(3));
            d.unit = util::text::u8(!m.captured(2).isEmpty() ? m.captured(2) : m.captured(4));
            const display::PlanRange& r = plan.ranges.front();
            d.step = (d.max - d.min) / double(r.r1 - r.r0);
            for (const std::string& l : all)
                if (!is_range(l)) d.options.push_back(l);
            if (!d.options.empty()) d.kind = Kind::mixed;
            return d;
        }
    }
    std::int64_t first = hi + 1;
    if (!sorted.empty()) first = sorted.front().second;
    return make_desc(Kind::mixed, double(lo), double(first - 1), 1, "ms", all);
}

Json as_patch_value(const std::string& text) {
    std::size_t i = 0, j = text.size();
    while (i < j && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    while (j > i && std::isspace(static_cast<unsigned char>(text[j - 1]))) --j;
    std::size_t k = i;
    if (k < j && (text[k] == '+' || text[k] == '-')) ++k;
    if (k == j || !std::all_of(text.begin() + std::ptrdiff_t(k), text.begin() + std::ptrdiff_t(j),
                               [](char c) { return c >= '0' && c <= '9'; }))
        return text;
    std::int64_t v = 0;
    const char* begin = text.data() + (text[i] == '+' ? i + 1 : i);
    const auto res = std::from_chars(begin, text.data() + j, v);
    if (res.ec != std::errc()) return text;  // too long to be a patch value
    return v;
}

std::vector<std::pair<Json, std::string>> _entries(const spec::ParamEntry& param,
                                                   const ControlDesc& desc) {
    std::vector<std::pair<Json, std::string>> out;
    const std::string unit = param.unit.value_or("");
    if (desc.kind == Kind::switch_) return {{"OFF", "OFF"}, {"ON", "ON"}};
    if (desc.kind == Kind::choice) {
        for (const std::string& l : desc.options) out.emplace_back(l, l);
        return out;
    }
    if (desc.kind == Kind::steps) {
        for (const std::string& t : desc.options) out.emplace_back(as_patch_value(t), t);
        return out;
    }
    if (desc.kind == Kind::int_) {
        for (auto i = std::int64_t(desc.min); i <= std::int64_t(desc.max); ++i)
            out.emplace_back(i, std::to_string(i) + unit);
        return out;
    }
    if (desc.step == 0)
        throw std::domain_error("passo zero em " + param.loc.first + "." + param.loc.second);
    const double count = util::arith::round_half_even((desc.max - desc.min) / desc.step) + 1;
    const int decimals = whole(desc.step) ? 0 : desc.step < 0.1 ? 2 : 1;
    for (std::int64_t i = 0; i < std::int64_t(count); ++i) {
        const double v = desc.min + double(i) * desc.step;
        if (decimals == 0) {
            const std::int64_t n = util::arith::round_half_even_int(v);
            out.emplace_back(n, std::to_string(n) + unit);
            continue;
        }
        const double r = rounded(v, 3);
        std::string text = unit.empty() && whole(r) ? std::to_string(std::int64_t(r))
                                                    : util::numtext::fixed(r, decimals) + unit;
        out.emplace_back(r, std::move(text));
    }
    for (const std::string& l : desc.options) out.emplace_back(l, l);
    return out;
}

Adapter adapter_for(const spec::ParamEntry& param, const std::optional<ControlDesc>& given) {
    const ControlDesc desc = given && given->kind ? *given : control_for(param);
    struct Step {
        std::int64_t raw;
        Json value;
        std::string text;
    };
    auto steps = std::make_shared<std::vector<Step>>();
    for (auto& [value, text] : _entries(param, desc)) {
        try {
            const std::int64_t raw = validate::to_raw(param, value);
            steps->push_back({raw, std::move(value), std::move(text)});
        } catch (const ValueError&) {
        }
    }
    std::stable_sort(steps->begin(), steps->end(),
                     [](const Step& a, const Step& b) { return a.raw < b.raw; });
    auto positions = std::make_shared<std::map<std::int64_t, int>>();
    for (std::size_t i = 0; i < steps->size(); ++i) positions->emplace((*steps)[i].raw, int(i));
    const spec::ParamEntry* entry = &param;  // entries live as long as the database
    return Adapter(
        int(steps->size()), [steps](int i) { return (*steps)[std::size_t(i)].value; },
        [steps](int i) { return (*steps)[std::size_t(i)].text; },
        [positions, entry](const Json& value) {
            try {
                const auto it = positions->find(validate::to_raw(*entry, value));
                return it == positions->end() ? 0 : it->second;
            } catch (const ValueError&) {
                return 0;
            }
        });
}

}  // namespace zelvane::params::model
