#pragma once

// What the panels of the chain nodes share. For now: the unit's system
// parameter values as last read from it.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "util/json.h"

namespace zelvane::ui {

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
