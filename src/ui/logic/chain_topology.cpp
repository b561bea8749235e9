#include "ui/logic/chain_topology.h"

#include "ui/logic/chain_topology_detail.h"
#include "util/errors.h"

namespace zelvane::ui::chain {

using detail::Code;
using detail::code;
using detail::Codes;
using detail::index_of;
using detail::npos;

std::vector<std::string_view> NodeSet::members() const {
    std::vector<std::string_view> out;
    for (std::size_t c = 0; c < detail::ALL_IDS.size(); ++c)
        if (has_code(int(c))) out.push_back(detail::ALL_IDS[c]);
    return out;
}

int ElementNumbers::at(std::string_view id) const {
    if (const auto n = find(id)) return *n;
    throw KeyError(std::string(id));
}

namespace detail {
namespace {

struct SideCodes {
    Code sim_l, sim_r, sim_linked, bp, out_l, out_r, out_linked;
};
constexpr SideCodes side_codes(const StereoSide& s) {
    return {Code(code_of(s.sim[0])), Code(code_of(s.sim[1])), Code(code_of(s.sim[2])),
            Code(code_of(s.bp)),     Code(code_of(s.out[0])), Code(code_of(s.out[1])),
            Code(code_of(s.out[2]))};
}
constexpr std::array<SideCodes, 2> SIDES = {side_codes(STEREO[0]), side_codes(STEREO[1])};
static_assert(STEREO[0].side == "MAIN" && STEREO[1].side == "SUB");

void erase_at(Codes& a, std::size_t i) {
    a.erase(a.begin() + std::ptrdiff_t(i));
}

}  // namespace

Codes codes_of(const ChainIds& a) {
    Codes out;
    out.reserve(a.size());
    for (const NodeId& id : a) {
        const int c = code_of(id);
        out.push_back(c < 0 ? NO_CODE : Code(c));
    }
    return out;
}

ChainIds names_of(const Codes& a) {
    ChainIds out;
    out.reserve(a.size());
    for (Code c : a) out.emplace_back(ALL_IDS[c]);
    return out;
}

Codes ids_codes(const ChainOrder& order, const StereoLinks& links) {
    Codes a;
    a.reserve(order.size() + 1);
    a.push_back(IN);
    for (int v : order)
        if (v >= 0 && v < int(CHAIN_BLOCK.size())) a.push_back(Code(v));

    if (links.sr.value_or(*LINKS.sr)) {
        const std::size_t i1 = index_of(a, code("SR1")), i2 = index_of(a, code("SR2"));
        if (i1 != npos && i2 != npos) {
            a[i1] = code("SR12");
            erase_at(a, i2);
        }
    }
    const bool linked[] = {links.main.value_or(*LINKS.main), links.sub.value_or(*LINKS.sub)};
    for (std::size_t side = 0; side < SIDES.size(); ++side) {
        const SideCodes& s = SIDES[side];
        if (!linked[side]) continue;
        // Only an output pair standing left-right side by side collapses.
        const std::size_t l = index_of(a, s.out_l), r = index_of(a, s.out_r);
        if (l == npos || r == npos || r != l + 1) continue;
        const std::size_t sim_l = index_of(a, s.sim_l), sim_r = index_of(a, s.sim_r);
        if (sim_l != npos && sim_r != npos) {
            a[sim_l] = s.sim_linked;
            erase_at(a, sim_r);
        }
        const std::size_t bp = index_of(a, s.bp);
        if (bp != npos) {
            a[bp] = s.out_linked;
            erase_at(a, index_of(a, s.out_l));
            erase_at(a, index_of(a, s.out_r));
        }
    }
    return a;
}

ChainOrder order_of(const Codes& a) {
    ChainOrder out;
    out.reserve(CHAIN_BLOCK.size());
    for (Code c : a) {
        if (c == IN) continue;
        const CodeMembers& m = EXPANSION[c];
        for (std::size_t i = 0; i < m.n; ++i) out.push_back(int(m.codes[i]));
    }
    return out;
}

}  // namespace detail

ChainIds ids(const ChainOrder& order, const StereoLinks& links) {
    return detail::names_of(detail::ids_codes(order, links));
}

ChainOrder to_order(const ChainIds& id_list) {
    Codes a;
    a.reserve(id_list.size());
    for (const NodeId& id : id_list) {
        const int c = detail::code_of(id);
        if (c < 0) throw KeyError(id);
        a.push_back(Code(c));
    }
    return detail::order_of(a);
}

ChainIds sequence(const ChainOrder& order, bool fx4, const StereoLinks& links) {
    Codes a = detail::ids_codes(order, links);
    if (!fx4) std::erase(a, code("FX4"));
    return detail::names_of(a);
}

}  // namespace zelvane::ui::chain
