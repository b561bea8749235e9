#pragma once

// Which parameters of a block panel are shown greyed out, decided by the
// current raw value of another parameter (the trigger), as the rules of
// disable_rules.json say; and the address index every screen table of the
// interface resolves its parameter addresses with.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ui/logic/panels.h"
#include "util/json.h"
#include "util/ordered_map.h"

namespace zelvane::ui {
class ValueSource;
}

namespace zelvane::ui::disable_rules {

using Address = std::int64_t;

// ParamLoc -> flag, as the rules file gives it (a flag counts by its truth).
using TargetFlags = util::OrderedMap<ParamLoc, Json>;

struct DisableRule {
    ParamLoc trigger;
    util::OrderedMap<std::int64_t, TargetFlags> by_value;  // trigger's raw value -> targets
    TargetFlags dflt;                                      // for any other raw value
};

// Address -> the parameter whose first byte lies there: the session's own
// index, built once and shared by every thread.
const std::map<Address, ParamLoc>& _by_address();

// The address a parameter reference ("blockkey|offset", split at the last
// "|") names in the parsed rules file: its block's hexadecimal bytes read in
// base 128, plus the decimal offset. KeyError for an unknown block key;
// ValueError for a reference without "|", bytes that are not hexadecimal or
// an offset that is not decimal.
Address _addr(const Json& doc, const std::string& ref);

// The rules of the DATA folder's disable_rules.json, in file order, without
// those whose trigger has no parameter; targets without a parameter are
// dropped. Read on first use and kept; a failed read (missing file, bad JSON,
// a missing member, a bad reference) keeps nothing and the next call reads
// again.
const std::vector<DisableRule>& rules();

// The rules of any parsed rules file, resolved the same way, not kept.
std::vector<DisableRule> read_rules(const Json& doc);

// The names of those items whose (block, inst, name) holds a true flag after
// every rule has been applied to the current values, in rule order (a later
// rule overrides an earlier one). A rule whose trigger cannot be read or
// converted is skipped whole. The source is not read; values come through
// `value_of`.
std::set<std::string> disabled_items(const ValueSource& source, const std::vector<PanelItem>& items,
                                     const ValueReader& value_of);

// True for the failures the panel logic takes as "nothing known": a missing
// key, a bad value, a value of the wrong type.
bool ordinary_failure(const std::exception& e);

// The raw value the patch holds for a parameter: its database entry (block,
// then name), the display value from `value_of`, converted. Ordinary
// failures give none; any other failure passes to the caller.
std::optional<std::int64_t> current_raw(const ParamLoc& loc, const ValueReader& value_of);

namespace testing {
// Forget the rules so that the next call reads the file again.
void reset();
}  // namespace testing

}  // namespace zelvane::ui::disable_rules
