#pragma once

// The chain topology's working form: ids as small codes (their index in
// detail::ALL_IDS), so that the conversions and moves, which the chain view
// runs for every drop candidate of a drag, compare bytes instead of texts.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "ui/logic/chain_topology.h"

namespace zelvane::ui::chain::detail {

using Code = std::uint8_t;
using Codes = std::vector<Code>;

// Stands for a text that is no chain id; equal to no code of ALL_IDS.
inline constexpr Code NO_CODE = 0xff;
inline constexpr std::size_t npos = static_cast<std::size_t>(-1);

consteval Code code(std::string_view id) {
    const int c = code_of(id);
    if (c < 0) throw "unknown NodeId";
    return Code(c);
}

inline constexpr Code IN = code("IN");

// A linked id's members as codes; an element stands for itself.
struct CodeMembers {
    std::array<Code, 3> codes{};
    std::size_t n = 0;
};
inline constexpr std::array<CodeMembers, ALL_IDS.size()> EXPANSION = [] {
    std::array<CodeMembers, ALL_IDS.size()> out{};
    for (std::size_t c = 0; c < ALL_IDS.size(); ++c) out[c] = {{Code(c)}, 1};
    for (const auto& [linked, members] : EXPAND) {
        CodeMembers& m = out[std::size_t(code_of(linked))];
        m.n = 0;
        for (std::string_view id : members) m.codes[m.n++] = Code(code_of(id));
    }
    return out;
}();

// The first position of `c` in `a`, or npos.
inline std::size_t index_of(const Codes& a, Code c) {
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] == c) return i;
    return npos;
}

// Texts as codes, position for position (NO_CODE for a text outside ALL_IDS).
Codes codes_of(const ChainIds& a);
ChainIds names_of(const Codes& a);
// ids() in codes.
Codes ids_codes(const ChainOrder& order, const StereoLinks& links);
// to_order() of codes that ids_codes made (IN skipped, linked ids expanded).
ChainOrder order_of(const Codes& a);

}  // namespace zelvane::ui::chain::detail
