#include <algorithm>
#include <cmath>
#include <memory>

#include "params/display.h"
#include "params/spec.h"
#include "params/validate.h"
#include "ui/logic/assign_model.h"
#include "ui/logic/model.h"
#include "ui/logic/screen_layout.h"
#include "util/errors.h"

namespace zelvane::ui::ctl_exp {
namespace {

const params::spec::ParamEntry* entry(const std::string& block, const std::string& name) {
    const auto* b = params::spec::load_spec().get(block);
    return b != nullptr ? b->get(name) : nullptr;
}

const params::spec::ParamEntry& need_entry(const std::string& block, const std::string& name) {
    const auto* p = entry(block, name);
    if (p == nullptr) throw KeyError(block + "." + name);
    return *p;
}

params::Adapter scale_128(int lo, int hi) {
    return params::Adapter(
        hi - lo + 1, [lo](int k) { return Json(std::int64_t(lo + k) * 128); },
        [lo](int k) { return std::to_string(lo + k); },
        [lo, hi](const Json& v) {
            const double x = v.is_number() ? v.get<double>() : 0.0;
            // Exact halves go to the even neighbour.
            const double n = std::nearbyint(x / 128.0) - lo;
            return static_cast<int>(std::clamp(n, 0.0, double(hi - lo)));
        });
}

}  // namespace

PanelItem assign_item(int inst, const std::string& name, const std::optional<std::string>& label) {
    const bool labelled = label && !label->empty();
    if (name == INPUT_SENS.name)
        return {labelled ? *label : std::string(INPUT_SENS.label), std::string(INPUT_SENS.block),
                INPUT_SENS.inst, name};
    return {labelled ? *label : name, ASSIGN, inst, name};
}

Json assign_value(const ValueSource& model, const std::string& block, int inst,
                  const std::string& name) {
    if (const std::optional<Json> v = model.get(block, inst, name)) return *v;
    return model::shown_default(block, name);
}

std::int64_t assign_raw(const ValueSource& model, const std::string& block, int inst,
                        const std::string& name) {
    const auto* p = entry(block, name);
    if (p == nullptr) return 0;
    try {
        return params::validate::to_raw(*p, assign_value(model, block, inst, name));
    } catch (const ValueError&) {
        return 0;
    } catch (const KeyError&) {
        return 0;
    }
}

params::Adapter assign_adapter(const ValueSource& model, const std::string& block, int inst,
                               const std::string& name) {
    if (block == ASSIGN) {
        if (name == "TARGET MIN" || name == "TARGET MAX") {
            const AssignTargetCatalogue& cat = assign_data();
            if (const AssignTarget* t = cat.targets.get(assign_raw(model, ASSIGN, inst, "TARGET")))
                return target_adapter(*t, cat.vof, &model);
        }
        for (const auto& s : params::display::SCALE_128)
            if (name == s.name) return scale_128(s.first, s.last);
    }
    const params::spec::ParamEntry& p = need_entry(block, name);
    params::Adapter ad = model::model_adapter(
        screen_layout::ts_adapter(params::model::adapter_for(p, params::model::control_for(p)), p,
                                  block, inst, name),
        p, block, name);
    if (block == ASSIGN && name == "MIDI PC#") {
        const auto value_at = ad.value_at;
        ad.text_at = [value_at, &p](int k) {
            return std::to_string(params::validate::to_raw(p, value_at(k)) + 1);
        };
    }
    return ad;
}

std::string assign_text(const ValueSource& model, const std::string& block, int inst,
                        const std::string& name) {
    const params::Adapter ad = assign_adapter(model, block, inst, name);
    return ad.text_at(ad.index_of(assign_value(model, block, inst, name)));
}

}  // namespace zelvane::ui::ctl_exp
