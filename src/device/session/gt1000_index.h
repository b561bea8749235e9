#pragma once

// Which parameter starts at each address of the temporary patch and the
// system area: the session decodes incoming data with it, and the interface's
// screen tables and greying rules resolve their addresses through it.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace zelvane::device::gt1000 {

// One parameter of one block instance (instances count from 1).
struct AddressedParam {
    std::string block;
    int inst = 1;
    std::string name;
    friend bool operator==(const AddressedParam&, const AddressedParam&) = default;
    friend auto operator<=>(const AddressedParam&, const AddressedParam&) = default;
};

// Absolute address of a parameter's first byte -> the parameter, over the
// temporary patch and the system blocks. Parameters named "N/A..." are left
// out; where a block borrows another block's location, the owner's parameter
// keeps the address. Built once, safely from any thread, and shared.
const std::map<std::int64_t, AddressedParam>& _by_address();

}  // namespace zelvane::device::gt1000

template <>
struct std::hash<zelvane::device::gt1000::AddressedParam> {
    std::size_t operator()(const zelvane::device::gt1000::AddressedParam& p) const noexcept {
        const std::size_t h = std::hash<std::string>{}(p.block);
        const std::size_t n = std::hash<std::string>{}(p.name);
        return (h * 31u + std::size_t(p.inst)) * 1000003u ^ n;
    }
};
