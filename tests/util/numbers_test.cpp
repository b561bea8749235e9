#include <gtest/gtest.h>

#include "util/arith.h"
#include "util/numtext.h"

namespace zelvane::util {
namespace {

TEST(NumText, ShortestRoundTrip) {
    struct Case {
        double x;
        const char* text;
    };
    const Case cases[] = {
        {100.0, "100.0"},
        {2.5, "2.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e-4, "0.0001"},
        {1e-5, "1e-05"},
        {123456789012345.0, "123456789012345.0"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e+16"},
        {-2.75, "-2.75"},
        {1.5e300, "1.5e+300"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(numtext::shortest(c.x), c.text) << c.text;
    }
    EXPECT_EQ(numtext::shortest(0.0), "0.0");
}

TEST(NumText, PrintfStyle) {
    EXPECT_EQ(numtext::g(2.6), "2.6");
    EXPECT_EQ(numtext::g(4000.0), "4000");
    EXPECT_EQ(numtext::g(1234567.0), "1.23457e+06");
    EXPECT_EQ(numtext::g(0.0001), "0.0001");
    EXPECT_EQ(numtext::g(0.00001), "1e-05");
    EXPECT_EQ(numtext::fixed(2.345, 1), "2.3");
    EXPECT_EQ(numtext::fixed(4.0, 2), "4.00");
}

TEST(Arith, RoundHalfEvenAndFloorDivision) {
    EXPECT_EQ(arith::round_half_even_int(2.5), 2);
    EXPECT_EQ(arith::round_half_even_int(3.5), 4);
    EXPECT_EQ(arith::round_half_even_int(-2.5), -2);
    EXPECT_EQ(arith::round_half_even_int(2.4999), 2);
    EXPECT_THROW(arith::round_half_even_int(std::nan("")), ValueError);
    EXPECT_EQ(arith::floordiv(-1, 5), -1);
    EXPECT_EQ(arith::floormod(-1, 5), 4);
    EXPECT_EQ(arith::floordiv(7, 5), 1);
    EXPECT_EQ(arith::floormod(7, -5), -3);
    EXPECT_EQ(arith::floordiv(-10, 5), -2);
    EXPECT_EQ(arith::floormod(-10, 5), 0);
}

}  // namespace
}  // namespace zelvane::util
