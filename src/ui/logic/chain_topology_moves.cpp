#include <algorithm>

#include "ui/logic/chain_topology.h"
#include "ui/logic/chain_topology_detail.h"

namespace zelvane::ui::chain {

using detail::Code;
using detail::Codes;
using detail::index_of;
using detail::npos;

namespace {

struct OutputCodes {
    Code out, bp;
};
constexpr std::array<OutputCodes, BYPASS_OF.size()> OUTPUTS = [] {
    std::array<OutputCodes, BYPASS_OF.size()> out{};
    for (std::size_t i = 0; i < BYPASS_OF.size(); ++i)
        out[i] = {Code(detail::code_of(BYPASS_OF[i].first)),
                  Code(detail::code_of(BYPASS_OF[i].second))};
    return out;
}();

// A text's code, or -1 (which no position of a list holds).
int code_or_none(std::string_view id) {
    return detail::code_of(id);
}

std::size_t find_code(const Codes& a, int c) {
    return c < 0 ? npos : index_of(a, Code(c));
}

std::vector<Span> sections(const Codes& a) {
    std::vector<Span> out;
    for (const OutputCodes& o : OUTPUTS) {
        const std::size_t s = index_of(a, o.bp), e = index_of(a, o.out);
        if (s != npos && e != npos && s < e) out.push_back({int(s), int(e)});
    }
    return out;
}

std::optional<Span> unit(const Codes& a, int src) {
    if (BRANCH.has_code(src)) {
        // The divider's number is the fourth character of its id.
        const char n = detail::ALL_IDS[std::size_t(src)][3];
        const std::string div = std::string("DIV") + n, mix = std::string("MIX") + n;
        const std::size_t d = find_code(a, detail::code_of(div));
        const std::size_t m = find_code(a, detail::code_of(mix));
        if (d == npos || m == npos || m < d) return std::nullopt;
        return Span{int(d), int(m)};
    }
    if (OUTS.has_code(src)) {
        const std::size_t e = find_code(a, src);
        const std::string_view bp_id = *find(BYPASS_OF, detail::ALL_IDS[std::size_t(src)]);
        const std::size_t s = find_code(a, detail::code_of(bp_id));
        if (s == npos || e == npos || s > e) return std::nullopt;
        return Span{int(s), int(e)};
    }
    const std::size_t i = find_code(a, src);
    if (i == npos) return std::nullopt;
    return Span{int(i), int(i)};
}

// allowed[i]: the unit of `src` may be dropped right after position i. Empty
// when `src` cannot move at all.
std::vector<char> allowed(const Codes& a, int src) {
    if (!MOVABLE.has_code(src)) return {};
    const std::optional<Span> u = unit(a, src);
    if (!u) return {};
    std::vector<char> ok(a.size(), 1);
    auto exclude = [&ok](int from, int to) {
        for (int i = std::max(from, 0); i <= to && i < int(ok.size()); ++i) ok[std::size_t(i)] = 0;
    };
    // Nothing is ever placed after the last node.
    exclude(int(a.size()) - 1, int(a.size()) - 1);
    if (BRANCH.has_code(src)) {
        exclude(u->lo - 1, u->hi);
        const bool holds_output = std::any_of(a.begin() + u->lo, a.begin() + u->hi,
                                              [](Code c) { return BYPASSES.has_code(c); });
        // A divider holding an output path may not enter any output's path.
        if (holds_output)
            for (const Span& s : sections(a)) exclude(s.lo, s.hi - 1);
    } else if (OUTS.has_code(src)) {
        // No output inside an output's path; right after another output is fine.
        for (const Span& s : sections(a)) exclude(s == *u ? s.lo - 1 : s.lo, s.hi - 1);
        exclude(u->hi, u->hi);
    } else {
        exclude(u->lo - 1, u->lo);
    }
    return ok;
}

std::optional<ChainOrder> moved(const ChainOrder& order, std::string_view src, std::string_view dst,
                                const StereoLinks& links) {
    const Codes a = detail::ids_codes(order, links);
    if (src == dst) return std::nullopt;
    const int s = code_or_none(src), d = code_or_none(dst);
    const std::size_t di = find_code(a, d);
    if (di == npos || find_code(a, s) == npos) return std::nullopt;
    const std::vector<char> ok = allowed(a, s);
    if (ok.empty() || !ok[di]) return std::nullopt;

    const Span u = *unit(a, s);
    Codes rest;
    rest.reserve(a.size());
    rest.insert(rest.end(), a.begin(), a.begin() + u.lo);
    rest.insert(rest.end(), a.begin() + u.hi + 1, a.end());
    const std::size_t at = index_of(rest, Code(d)) + 1;
    rest.insert(rest.begin() + std::ptrdiff_t(at), a.begin() + u.lo, a.begin() + u.hi + 1);
    ChainOrder out = detail::order_of(rest);

    // Numbers the ChainIds dropped (outside 0..48) would be lost: refuse.
    ChainOrder before = order, after = out;
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    if (before != after) return std::nullopt;
    return out;
}

}  // namespace

std::vector<Span> _sections(const ChainIds& a) {
    return sections(detail::codes_of(a));
}

std::optional<Span> _unit(const ChainIds& a, std::string_view src) {
    return unit(detail::codes_of(a), code_or_none(src));
}

std::vector<int> movable_positions(const ChainIds& a, std::string_view src) {
    const std::vector<char> ok = allowed(detail::codes_of(a), code_or_none(src));
    std::vector<int> out;
    for (std::size_t i = 0; i < ok.size(); ++i)
        if (ok[i]) out.push_back(int(i));
    return out;
}

ChainOrder move(const ChainOrder& order, std::string_view src, std::string_view dst,
                const StereoLinks& links) {
    std::optional<ChainOrder> out = moved(order, src, dst, links);
    return out ? std::move(*out) : order;
}

bool can_move(const ChainOrder& order, std::string_view src, std::string_view dst,
              const StereoLinks& links) {
    const std::optional<ChainOrder> out = moved(order, src, dst, links);
    return out && *out != order;
}

bool unpark_ok(const ChainOrder& order, std::string_view src, std::string_view dst,
               const StereoLinks& links, const std::set<NodeId>& parked) {
    const Codes a = detail::ids_codes(order, links);
    const int s = code_or_none(src), d = code_or_none(dst);
    const std::size_t di = find_code(a, d);
    if (find_code(a, s) == npos || di == npos || src == dst) return false;
    if (parked.contains(NodeId(dst))) return false;
    const std::optional<Span> u = unit(a, s);
    if (!u) return false;
    // A parked block still stands at its old place, so coming back after the
    // node it already follows is allowed here though move() refuses it.
    if (int(di) == u->lo - 1) return true;
    const std::vector<char> ok = allowed(a, s);
    return !ok.empty() && ok[di];
}

}  // namespace zelvane::ui::chain
