#include "util/numtext.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zelvane::util::numtext {

std::string shortest(double x) {
    if (std::isnan(x)) return "nan";
    if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
    if (x == 0.0) return std::signbit(x) ? "-0.0" : "0.0";

    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    // sci looks like "-1.2345e+03": split sign, digits and exponent.
    std::string sign;
    std::size_t i = 0;
    if (sci[0] == '-') {
        sign = "-";
        i = 1;
    }
    const std::size_t epos = sci.find('e');
    std::string digits;
    for (std::size_t k = i; k < epos; ++k)
        if (sci[k] != '.') digits += sci[k];
    const int exp10 = std::atoi(sci.c_str() + epos + 1);
    const int n = int(digits.size());

    std::string out;
    if (exp10 >= -4 && exp10 < 16) {
        if (exp10 >= 0) {
            if (n <= exp10 + 1) {
                out = digits + std::string(std::size_t(exp10 + 1 - n), '0') + ".0";
            } else {
                out = digits.substr(0, std::size_t(exp10 + 1)) + "." +
                      digits.substr(std::size_t(exp10 + 1));
            }
        } else {
            out = "0." + std::string(std::size_t(-exp10 - 1), '0') + digits;
        }
    } else {
        out = digits.substr(0, 1);
        if (n > 1) out += "." + digits.substr(1);
        char e[16];
        std::snprintf(e, sizeof e, "e%c%02d", exp10 < 0 ? '-' : '+', std::abs(exp10));
        out += e;
    }
    return sign + out;
}

// to_chars formats as printf does in the "C" locale, whatever locale the
// interface has set.
std::string g(double x, int precision) {
    char buf[512];
    auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, precision);
    return std::string(buf, res.ptr);
}

std::string fixed(double x, int decimals) {
    char buf[512];
    auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
    return std::string(buf, res.ptr);
}

std::string integer(std::int64_t x) {
    return std::to_string(x);
}

}  // namespace zelvane::util::numtext
