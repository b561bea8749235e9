#include <cmath>
#include <limits>
#include <map>
#include <memory>

#include "params/spec.h"
#include "params/validate.h"
#include "ui/logic/assign_model.h"
#include "ui/logic/model.h"
#include "ui/logic/screen_layout.h"
#include "util/errors.h"

namespace zelvane::ui::ctl_exp {
namespace {

std::int64_t need(const std::optional<std::int64_t>& v, const char* key) {
    if (!v) throw KeyError(key);
    return *v;
}

using Steps = std::vector<std::pair<std::int64_t, std::string>>;

Steps mdly_steps(const TargetVariant& var) {
    Steps steps;
    for (std::int64_t k = var.min; k <= var.max; ++k) {
        if (k <= var.ms) {
            steps.emplace_back(k, std::to_string(k) + "ms");
            continue;
        }
        const auto note = static_cast<std::size_t>(k - var.ms - 1);
        // A step the variant has no note for shows its step number.
        steps.emplace_back(k, note < var.notes.size() ? var.notes[note] : std::to_string(k));
    }
    return steps;
}

Steps param_steps(const AssignTarget& t) {
    std::map<std::int64_t, std::string> texts;
    if (t.loc) {
        for (const auto& [raw, text] :
             screen_layout::texts_for(t.loc->block, t.loc->inst, t.loc->name))
            texts.emplace(raw, text);
        const auto& db = params::spec::load_spec();
        const auto* block = texts.empty() ? db.get(t.loc->block) : nullptr;
        const auto* p = block != nullptr ? block->get(t.loc->name) : nullptr;
        if (p != nullptr) {
            const params::Adapter ad =
                params::model::adapter_for(*p, params::model::control_for(*p));
            for (int j = 0; j < ad.count; ++j) {
                try {
                    texts.emplace(params::validate::to_raw(*p, ad.value_at(j)), ad.text_at(j));
                } catch (const ValueError&) {
                    // A position that does not convert names no raw value.
                }
            }
        }
    }
    std::int64_t lo = need(t.min, "min");
    std::int64_t hi = need(t.max, "max");
    if (t.kind == "list" && !texts.empty()) {
        lo = 0;
        hi = texts.rbegin()->first - need(t.vofs, "vofs");
    }
    Steps steps;
    if (lo > hi) return steps;
    const std::int64_t vofs = need(t.vofs, "vofs");
    for (std::int64_t k = lo; k <= hi; ++k) {
        const auto it = texts.find(k + vofs);
        steps.emplace_back(k, it != texts.end() ? it->second : std::to_string(k));
    }
    return steps;
}

bool is_midi(const AssignTarget& t) {
    return t.id && std::find(MIDI_IDS.begin(), MIDI_IDS.end(), *t.id) != MIDI_IDS.end();
}

bool whole_number(double x) {
    return std::isfinite(x) && std::floor(x) == x && std::fabs(x) < 9.0e15;
}

// The adapter's own lists, shared by its four members.
struct Lists {
    std::vector<Json> values;
    std::vector<double> numbers;
    std::vector<std::string> texts;
    std::map<double, int> position;
};

}  // namespace

const TargetVariant* mdly_variant(const AssignTarget& target, const ValueSource* model) {
    if (!target.variants || target.variants->empty()) return nullptr;
    const std::pair<std::int64_t, std::int64_t> pair = {_raw_in(model, "PatchMstDelay", "TYPE"),
                                                        _raw_in(model, "PatchMstDelay2", "TIMEx2")};
    const auto holding = [&](std::pair<std::int64_t, std::int64_t> p) -> const TargetVariant* {
        for (const TargetVariant& v : *target.variants)
            if (std::find(v.when.begin(), v.when.end(), p) != v.when.end()) return &v;
        return nullptr;
    };
    if (const auto* v = holding(pair)) return v;
    if (const auto* v = holding({0, 0})) return v;
    return &target.variants->front();
}

std::int64_t _raw_in(const ValueSource* model, const std::string& block, const std::string& name) {
    if (model == nullptr) return 0;
    const auto& db = params::spec::load_spec();
    const auto* b = db.get(block);
    const auto* p = b != nullptr ? b->get(name) : nullptr;
    if (p == nullptr) return 0;
    try {
        const std::optional<Json> held = model->get(block, 1, name);
        const Json v = held ? *held : model::shown_default(block, name);
        return params::validate::to_raw(*p, v);
    } catch (const ValueError&) {
        return 0;
    } catch (const KeyError&) {
        return 0;
    }
}

params::Adapter target_adapter(const AssignTarget& target, std::int64_t vof,
                               const ValueSource* model) {
    const double factor = target.factor && *target.factor != 0 ? *target.factor : 1.0;
    const double extra = target.extra && *target.extra != 0 ? *target.extra : 0.0;
    if (!target.kind) throw KeyError("kind");
    Steps steps;
    if (*target.kind == "switch") {
        steps = {{0, "OFF"}, {1, "ON"}};
    } else if (is_midi(target)) {
        steps = {{0, "----"}, {1, "----"}};
    } else if (target.variants && !target.variants->empty()) {
        steps = mdly_steps(*mdly_variant(target, model));
    } else if (target.factor && *target.factor != 0) {
        for (std::int64_t k = need(target.min, "min"); k <= need(target.max, "max"); ++k)
            steps.emplace_back(k, std::to_string(k));
    } else {
        steps = param_steps(target);
    }
    auto lists = std::make_shared<Lists>();
    const bool whole = whole_number(factor) && whole_number(extra);
    for (const auto& [k, text] : steps) {
        const double n = static_cast<double>(k) * factor + static_cast<double>(vof) + extra;
        if (whole)
            lists->values.emplace_back(k * static_cast<std::int64_t>(factor) + vof +
                                       static_cast<std::int64_t>(extra));
        else
            lists->values.emplace_back(n);
        lists->numbers.push_back(n);
        lists->texts.push_back(text);
        lists->position.emplace(n, static_cast<int>(lists->numbers.size() - 1));
    }
    const int count = static_cast<int>(steps.size());
    return params::Adapter(
        count, [lists](int j) { return lists->values.at(static_cast<std::size_t>(j)); },
        [lists](int j) { return lists->texts.at(static_cast<std::size_t>(j)); },
        [lists](const Json& v) {
            const double x = v.is_number() ? v.get<double>() : 0.0;
            if (const auto it = lists->position.find(x); it != lists->position.end())
                return it->second;
            int best = 0;
            double gap = std::numeric_limits<double>::infinity();
            for (std::size_t j = 0; j < lists->numbers.size(); ++j) {
                const double d = std::fabs(lists->numbers[j] - x);
                if (d < gap) {
                    gap = d;
                    best = static_cast<int>(j);
                }
            }
            return best;
        });
}

}  // namespace zelvane::ui::ctl_exp
