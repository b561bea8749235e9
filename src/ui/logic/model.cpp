#include "ui/logic/model.h"

#include <cmath>

#include "params/spec.h"
#include "ui/logic/initpatch.h"
#include "util/arith.h"
#include "util/errors.h"

namespace zelvane::ui {

const std::set<std::string>& ValueSource::pending() const {
    static const std::set<std::string> none;
    return none;
}

}  // namespace zelvane::ui

namespace zelvane::ui::model {

Json default_value(const params::spec::ParamEntry& param,
                   const std::optional<params::ControlDesc>& ctl) {
    const params::ControlDesc desc = ctl && ctl->kind ? *ctl : params::model::control_for(param);
    if (desc.kind == params::ControlDesc::Kind::switch_) return "OFF";
    if (desc.kind == params::ControlDesc::Kind::int_)
        return std::int64_t(std::floor((desc.min + desc.max) / 2));
    if (desc.kind == params::ControlDesc::Kind::choice) return desc.options.at(0);
    if (desc.kind == params::ControlDesc::Kind::steps)
        return desc.options.at(desc.options.size() / 2);
    // "mixed" and "range": the step nearest the middle. A whole step makes
    // whole values, as the control's own positions are.
    const double n = util::arith::round_half_even((desc.max - desc.min) / 2 / desc.step);
    const double v = desc.min + n * desc.step;
    if (desc.step == std::floor(desc.step)) return util::arith::round_half_even_int(v);
    return v;
}

Json shown_default(const std::string& block, const std::string& name) {
    for (const SystemInitValue& row : SYSTEM_INIT)
        if (row.block == block && row.name == name) return row.value;
    if (std::optional<Json> v = initpatch::init_value(block, name)) return std::move(*v);
    const params::spec::ParamDatabase& db = params::spec::load_spec();
    const auto b = db.find(block);
    if (b == db.end()) throw KeyError(block);
    const auto p = b->second.find(name);
    if (p == b->second.end()) throw KeyError(name);
    return default_value(p->second, params::model::control_for(p->second));
}

params::Adapter model_adapter(params::Adapter ad, const params::spec::ParamEntry&,
                              const std::string&, const std::string&) {
    return ad;
}

}  // namespace zelvane::ui::model
