#include "util/arith.h"

#include <cfenv>
#include <limits>

namespace zelvane::util::arith {

std::int64_t round_half_even_int(double x) {
    if (!std::isfinite(x)) throw ValueError("numero invalido");
    // nearbyint follows the current rounding mode; the program never changes it
    // from the default round-to-nearest-even.
    const double r = std::nearbyint(x);
    if (r < -9.2e18 || r > 9.2e18) throw ValueError("numero fora da faixa");
    return static_cast<std::int64_t>(r);
}

}  // namespace zelvane::util::arith
