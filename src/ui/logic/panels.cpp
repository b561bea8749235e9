#include "ui/logic/panels.h"

namespace zelvane::ui {

std::optional<Json> SystemValues::get(const std::string& block, const std::string& name) const {
    std::lock_guard lock(mutex_);
    const auto it = values_.find({block, name});
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void SystemValues::set(const std::string& block, const std::string& name, Json value) {
    std::lock_guard lock(mutex_);
    values_.insert_or_assign({block, name}, std::move(value));
}

void SystemValues::clear() {
    std::lock_guard lock(mutex_);
    values_.clear();
}

}  // namespace zelvane::ui

namespace zelvane::ui::panels {

SystemValues& SYSTEM() {
    static SystemValues values;
    return values;
}

}  // namespace zelvane::ui::panels
