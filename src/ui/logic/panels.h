#pragma once

// What the panels of the chain nodes share: the panel record and its items,
// the parameter locations and value readers the panel logic speaks in, and
// the unit's system parameter values as last read from it.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "device/session/gt1000_index.h"
#include "util/json.h"
#include "util/ordered_map.h"

namespace zelvane::ui {

// One parameter of one block instance: (spec block name, instance from 1,
// parameter name). The same type keys the session's address index.
using ParamLoc = device::gt1000::AddressedParam;

// The current display value of one parameter of the edited patch (a label
// text such as "ON", or a number), by (block, instance, name). It may fail
// with KeyError, ValueError or a JSON type error, which the panel logic takes
// as "not known".
using ValueReader = std::function<Json(const std::string&, int, const std::string&)>;

// One drop-down or knob entry of a panel.
struct PanelItem {
    std::string label;  // as shown
    std::string block;
    int inst = 1;
    std::string name;  // as the parameter database names it ("MAIN:STEREO LINK")

    ParamLoc loc() const { return {block, inst, name}; }
    friend bool operator==(const PanelItem&, const PanelItem&) = default;
};

// The low and high end of a knob's raw range on the unit's own screen.
using ScreenRange = std::pair<std::int64_t, std::int64_t>;

// (label, system-menu page id) of a panel button.
using PageButton = std::pair<std::string, std::string>;

// What the panel of one chain node shows. Builders make a new one for every
// call; the screen layouts and the greying rules then rewrite some fields.
struct Panel {
    Panel(std::string title, std::string bar, std::string accent)
        : title(std::move(title)), bar(std::move(bar)), accent(std::move(accent)) {}

    std::string title;                                   // "FX 1", "DELAY 3", "COMPRESSOR"
    std::string bar;                                     // head bar colour, "#rrggbb"
    std::string accent;                                  // accent colour, "#rrggbb"
    std::optional<ParamLoc> power;                       // the on/off switch
    std::vector<PanelItem> types;                        // drop-downs and switches, in order
    std::vector<PanelItem> knobs;                        // knobs, in order
    std::set<std::string> disabled;                      // parameter names shown greyed out
    std::string note;                                    // shown in the panel
    util::OrderedMap<ParamLoc, ScreenRange> ranges;      // the screen's range of a knob
    std::optional<PageButton> button;                    // opens a system-menu page
    util::OrderedMap<ParamLoc, std::int64_t> rows;       // knob grid row
    util::OrderedMap<ParamLoc, std::string> dial_ids;    // number-pad dial of a knob
    std::optional<PanelItem> head_link;                  // STEREO LINK switch in the head
    std::optional<PageButton> head_button;               // output-select button in the head
    std::optional<std::pair<std::string, int>> loading;  // block still being read
};

// System parameter values keyed by (system block, parameter), e.g.
// (SysInOut, "SEND1 SETTING") -> "SUB OUT". The device worker fills it while
// the interface thread reads it, so every read, store and clear holds one
// lock, and readers get copies.
class SystemValues {
public:
    // The display value, or none while it has not been read from the unit.
    std::optional<Json> get(const std::string& block, const std::string& name) const;
    void set(const std::string& block, const std::string& name, Json value);
    // Forgets every value (the unit went away).
    void clear();

private:
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, Json> values_;
};

}  // namespace zelvane::ui

namespace zelvane::ui::panels {

// The one map of system values, empty at start and for the whole run.
SystemValues& SYSTEM();

}  // namespace zelvane::ui::panels
