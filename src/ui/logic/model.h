#pragma once

// The edited patch's side of the interface: where panels and queries read
// parameter values from, and the value shown for a parameter that the patch
// does not hold.

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "params/value_adapter.h"
#include "util/json.h"

namespace zelvane::params::spec {
struct ParamEntry;
}

namespace zelvane::ui {

// Anything that answers parameter values by block, instance and name: the
// edited patch, or a source that joins it with the system values.
class ValueSource {
public:
    virtual ~ValueSource() = default;
    // The display value held for parameter `name` of instance `inst` (from 1)
    // of `block`, or none when the source does not hold it. Changes nothing.
    virtual std::optional<Json> get(const std::string& block, int inst,
                                    const std::string& name) const = 0;
    // Block keys whose values are still being read from the unit; a source
    // that never reads in the background has none.
    virtual const std::set<std::string>& pending() const;
};

}  // namespace zelvane::ui

namespace zelvane::ui::model {

// The raw knob targets the six assignable knobs of the system start with.
struct SystemInitValue {
    std::string_view block;
    std::string_view name;
    int value;
};
inline constexpr std::array<SystemInitValue, 6> SYSTEM_INIT = {{
    {"SysCommon", "KNOB1 SETTING", 992},
    {"SysCommon", "KNOB2 SETTING", 28},
    {"SysCommon", "KNOB3 SETTING", 31},
    {"SysCommon", "KNOB4 SETTING", 33},
    {"SysCommon", "KNOB5 SETTING", 987},
    {"SysCommon", "KNOB6 SETTING", 986},
}};

// The neutral value of a parameter for its control (control_for's when `ctl`
// is absent or has no kind): "OFF" for a switch, the middle of a range, the
// first choice, the middle step.
Json default_value(const params::spec::ParamEntry& param,
                   const std::optional<params::ControlDesc>& ctl = std::nullopt);

// The value the interface shows for a parameter the patch does not hold: the
// knob table above (raw, as it stands), else the INIT patch, else the neutral
// value of the parameter database's entry. `block` is a plain block name.
// KeyError when none of these knows the block or the parameter.
Json shown_default(const std::string& block, const std::string& name);

// The adapter without the values the connected model hides. The models known
// so far hide none of the values an adapter offers, so it comes back as given.
params::Adapter model_adapter(params::Adapter ad, const params::spec::ParamEntry& param,
                              const std::string& block, const std::string& name);

}  // namespace zelvane::ui::model
