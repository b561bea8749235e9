#pragma once

// A parameter database entry made by hand, for tests of the value rules that
// need one outside any database.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "params/spec.h"

namespace zelvane::testsupport {

// An entry with the raw range lo..hi and these labels, and optionally a unit
// and a hint.
inline params::spec::ParamEntry param_entry(params::spec::ValueMap values, std::int64_t lo,
                                            std::int64_t hi,
                                            std::optional<std::string> unit = std::nullopt,
                                            std::optional<std::string> hint = std::nullopt) {
    params::spec::ParamEntry e;
    e.values = std::move(values);
    e.value_range = params::spec::ValueRange{lo, hi};
    e.unit = std::move(unit);
    e.hint = std::move(hint);
    return e;
}

}  // namespace zelvane::testsupport
