#include "util/close_match.h"

#include <gtest/gtest.h>

#include <string>

namespace zelvane::util {
namespace {

TEST(WordMatcher, RatioCountsCharactersInMatchingRuns) {
    struct Case {
        std::u32string word, option;
        double ratio;
    };
    const Case cases[] = {
        {U"bcde", U"abcd", 0.75},          // one run of three
        {U"abycdf", U"qabxcd", 8.0 / 12},  // runs "ab" and "cd"
        {U"xyz", U"abc", 0.0},             // nothing in common
        {U"", U"", 1.0},                   // two empty texts are alike
        {U"ação", U"acao", 0.5},           // code points, not bytes
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(WordMatcher(c.word).ratio(c.option), c.ratio)
            << std::string(c.option.begin(), c.option.end());
}

TEST(WordMatcher, CommonCharactersOfALongWordStartNoRunButExtendOne) {
    // In a word of 200 characters or more, a character found more than
    // len/100 + 1 times cannot start a run; "b" still extends the run found
    // from the rare "a" next to it.
    std::u32string word(199, U'b');
    word = U"a" + word;
    EXPECT_DOUBLE_EQ(WordMatcher(word).ratio(U"bbbb"), 0.0);
    EXPECT_DOUBLE_EQ(WordMatcher(word).ratio(U"abbb"), 2.0 * 4 / 204);
}

}  // namespace
}  // namespace zelvane::util
