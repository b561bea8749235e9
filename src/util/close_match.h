#pragma once

// Closeness of two texts by Ratcliff/Obershelp matching: twice the number of
// characters in matching runs over the total length, as in "did you mean"
// suggestions. Works on code points, so any script compares as written.

#include <string>
#include <unordered_map>
#include <vector>

namespace zelvane::util {

// One word, prepared once, matched against many options. In a long word (200
// characters or more) characters that occur very often cannot start a run, so
// that the search stays fast; runs found are still lengthened over them.
// Immutable after construction: one matcher may serve several threads.
class WordMatcher {
public:
    explicit WordMatcher(std::u32string word);

    // 2 * matched / (len(a) + len(word)); 1.0 when both are empty.
    double ratio(const std::u32string& a) const;

private:
    struct Match {
        int i, j, size;
    };
    Match longest(const std::u32string& a, int alo, int ahi, int blo, int bhi) const;
    std::size_t matched(const std::u32string& a) const;

    std::u32string b_;
    std::unordered_map<char32_t, std::vector<int>> b2j_;
};

}  // namespace zelvane::util
