#pragma once

// The value side of the edited patch: how a parameter is edited (its control
// description) and the value adapter that turns a control position into the
// display value the patch stores, and back. Widget-free: the device session
// decodes raw values through the same adapters.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/json.h"
#include "util/ordered_map.h"

namespace zelvane::params::spec {
struct ParamEntry;
}

namespace zelvane::params {

// Which kind of control edits a parameter, and what that control needs.
struct ControlDesc {
    enum class Kind {
        switch_,  // OFF / ON
        int_,     // whole numbers min..max
        choice,   // one of the options
        steps,    // one of the options, which are quantities
        mixed,    // numbers min..max by step, then the options
        range,    // numbers min..max by step
    };
    // None: not worked out yet; whoever takes the description then asks
    // control_for.
    std::optional<Kind> kind;
    double min = 0;  // int_, mixed, range
    double max = 0;
    double step = 0;                   // mixed, range
    std::string unit;                  // mixed, range
    std::vector<std::string> options;  // labels in raw order
    friend bool operator==(const ControlDesc&, const ControlDesc&) = default;
};

// The position model of a control: positions 0 .. count - 1.
class Adapter {
public:
    Adapter(int count, std::function<Json(int)> value_at, std::function<std::string(int)> text_at,
            std::function<int(const Json&)> index_of)
        : count(count),
          value_at(std::move(value_at)),
          text_at(std::move(text_at)),
          index_of(std::move(index_of)) {}

    int count;
    std::function<Json(int)> value_at;         // the display value the patch stores
    std::function<std::string(int)> text_at;   // the text the control shows
    std::function<int(const Json&)> index_of;  // the position showing a value (0 if none)
    // Value texts the unit's screen shows on two lines: text -> characters on
    // the first line. None until the screen layouts set it.
    std::optional<util::OrderedMap<std::string, std::int64_t>> two_line;
};

namespace model {

// The kind's name: "switch", "int", "choice", "steps", "mixed" or "range";
// empty for none.
std::string_view kind_text(std::optional<ControlDesc::Kind> kind);

// The control kind of a parameter from its labels, range labels and hint.
// KeyError for an entry without a value range.
ControlDesc control_for(const spec::ParamEntry& param);

// An option text that reads as a whole decimal number becomes that integer;
// anything else stays the text.
Json as_patch_value(const std::string& text);

// (display value, text) pairs in the control's order.
std::vector<std::pair<Json, std::string>> _entries(const spec::ParamEntry& param,
                                                   const ControlDesc& desc);

// Every value the control offers that the parameter accepts, ordered by raw
// value (equal raw values keep the control's order). Without a description,
// or with one of no kind, control_for's. The adapter refers to `param`, which must outlive it (the
// database's entries live as long as the program).
Adapter adapter_for(const spec::ParamEntry& param,
                    const std::optional<ControlDesc>& desc = std::nullopt);

}  // namespace model
}  // namespace zelvane::params
