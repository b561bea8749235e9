#pragma once

#include <cmath>
#include <cstdint>

#include "util/errors.h"

namespace zelvane::util::arith {

// The nearest integer, a half going to the even neighbour (2.5 -> 2, 3.5 -> 4).
inline double round_half_even(double x) {
    return std::nearbyint(x);
}

// round_half_even as an integer; a value that is not finite or does not fit
// raises ValueError.
std::int64_t round_half_even_int(double x);

// Division and remainder that round towards negative infinity: the remainder
// takes the sign of the divisor (-1 // 10 == -1, -1 % 10 == 9).
constexpr std::int64_t floordiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

constexpr std::int64_t floormod(std::int64_t a, std::int64_t b) {
    std::int64_t r = a % b;
    if (r != 0 && ((r < 0) != (b < 0))) r += b;
    return r;
}

}  // namespace zelvane::util::arith
