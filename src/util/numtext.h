#pragma once

#include <cstdint>
#include <string>

namespace zelvane::util::numtext {

// The shortest text that reads back to the same double, in the form the
// program's files and messages use: fixed notation for exponents -4..15 with
// ".0" on whole numbers (100.0, 0.0001, 2.5), scientific otherwise (1e-05,
// 1.5e+16); "inf", "-inf" and "nan" for the special values.
std::string shortest(double x);

// printf-style "%g" text with the given number of significant digits.
std::string g(double x, int precision = 6);

// Fixed text with the given number of decimals ("%.*f").
std::string fixed(double x, int decimals);

std::string integer(std::int64_t x);

}  // namespace zelvane::util::numtext
