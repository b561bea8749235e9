#pragma once

// What the screen layout's topic files share; not for other modules.

#include <cstdint>
#include <exception>
#include <string>

#include "params/spec.h"
#include "ui/logic/panels.h"

namespace zelvane::ui::screen_layout_detail {

// A block, parameter or instance the tables do not know: a missing key or a
// value of the wrong type while the address is worked out.
bool lookup_failure(const std::exception& e);

// A table key that must be a decimal address; ValueError naming `file`
// otherwise.
std::int64_t decimal_key(const std::string& text, const std::string& file);

// The parameter's database entry; KeyError for an unknown block or name.
const params::spec::ParamEntry& entry_of(const std::string& block, const std::string& name);

// The parameter's address in the temporary patch; KeyError when the block,
// the parameter or the instance has none.
std::int64_t address_of(const std::string& block, int inst, const std::string& name);

// Forget the screens table (cases topic) and the optional tables (texts topic).
void reset_screens();
void reset_tables();

}  // namespace zelvane::ui::screen_layout_detail
