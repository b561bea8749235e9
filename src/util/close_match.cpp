#include "util/close_match.h"

#include <array>
#include <utility>

namespace zelvane::util {

WordMatcher::WordMatcher(std::u32string word) : b_(std::move(word)) {
    std::unordered_map<char32_t, std::vector<int>> b2j;
    for (int j = 0; j < int(b_.size()); ++j) b2j[b_[std::size_t(j)]].push_back(j);
    if (b_.size() >= 200) {
        const std::size_t ntest = b_.size() / 100 + 1;
        for (auto it = b2j.begin(); it != b2j.end();)
            it = it->second.size() > ntest ? b2j.erase(it) : std::next(it);
    }
    b2j_ = std::move(b2j);
}

double WordMatcher::ratio(const std::u32string& a) const {
    const std::size_t total = a.size() + b_.size();
    if (total == 0) return 1.0;
    return 2.0 * double(matched(a)) / double(total);
}

WordMatcher::Match WordMatcher::longest(const std::u32string& a, int alo, int ahi, int blo,
                                        int bhi) const {
    int besti = alo, bestj = blo, bestsize = 0;
    std::unordered_map<int, int> j2len, next;
    for (int i = alo; i < ahi; ++i) {
        next.clear();
        auto it = b2j_.find(a[std::size_t(i)]);
        if (it != b2j_.end()) {
            for (int j : it->second) {
                if (j < blo) continue;
                if (j >= bhi) break;
                auto prev = j2len.find(j - 1);
                const int k = (prev == j2len.end() ? 0 : prev->second) + 1;
                next[j] = k;
                if (k > bestsize) {
                    besti = i - k + 1;
                    bestj = j - k + 1;
                    bestsize = k;
                }
            }
        }
        std::swap(j2len, next);
    }
    while (besti > alo && bestj > blo && a[std::size_t(besti - 1)] == b_[std::size_t(bestj - 1)]) {
        --besti;
        --bestj;
        ++bestsize;
    }
    while (besti + bestsize < ahi && bestj + bestsize < bhi &&
           a[std::size_t(besti + bestsize)] == b_[std::size_t(bestj + bestsize)])
        ++bestsize;
    return {besti, bestj, bestsize};
}

std::size_t WordMatcher::matched(const std::u32string& a) const {
    std::size_t total = 0;
    std::vector<std::array<int, 4>> todo{{0, int(a.size()), 0, int(b_.size())}};
    while (!todo.empty()) {
        const auto [alo, ahi, blo, bhi] = todo.back();
        todo.pop_back();
        const Match m = longest(a, alo, ahi, blo, bhi);
        if (m.size == 0) continue;
        total += std::size_t(m.size);
        if (alo < m.i && blo < m.j) todo.push_back({alo, m.i, blo, m.j});
        if (m.i + m.size < ahi && m.j + m.size < bhi)
            todo.push_back({m.i + m.size, ahi, m.j + m.size, bhi});
    }
    return total;
}

}  // namespace zelvane::util
