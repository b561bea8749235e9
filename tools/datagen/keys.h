#pragma once

#include <string>

namespace zelvane::datagen {

// The instance a section-table key places: "preampA"/"preampB" give 1/2,
// otherwise the first run of digits in the key, 1 when it has none.
inline int instance_of(const std::string& key) {
    if (key == "preampA") return 1;
    if (key == "preampB") return 2;
    const auto d = key.find_first_of("0123456789");
    if (d == std::string::npos) return 1;
    const auto e = key.find_first_not_of("0123456789", d);
    return std::stoi(key.substr(d, e == std::string::npos ? std::string::npos : e - d));
}

}  // namespace zelvane::datagen
