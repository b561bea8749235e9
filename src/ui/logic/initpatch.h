#pragma once

// The values a freshly initialised patch holds (the unit's INIT PATCH), for
// the parameters whose initial setting the program knows. One set of values
// serves every instance of a block.

#include <array>
#include <optional>
#include <string>

#include "util/json.h"
#include "util/ordered_map.h"

namespace zelvane::ui::initpatch {

// Parameter name -> display value (a label text, a whole number, or 120.0).
using Values = util::OrderedMap<std::string, Json>;
// Block name (no instance number) -> its values.
using Table = util::OrderedMap<std::string, Values>;

// Every block of the INIT patch except SysControl, whose PREFERENCE entries
// come from the parameter database (see _prefs) and are served by init_value.
const Table& INIT();

// The INIT display value of a parameter, or nothing. Names are compared
// exactly; pass the plain block name.
std::optional<Json> init_value(const std::string& block, const std::string& name);

// Builders of the table.
Values _efct();
// PatchCommon, SysControl2, PatchLed, PatchAssign, in that order.
std::array<Values, 4> _ctl_exp();
// Every " PREFERENCE" parameter of SysControl set to "PATCH"; built from the
// database on first use and kept (an empty result too).
const Values& _prefs();

namespace testing {
// Forget the PREFERENCE map so that the next SysControl request builds it.
void reset_prefs();
}  // namespace testing

}  // namespace zelvane::ui::initpatch
