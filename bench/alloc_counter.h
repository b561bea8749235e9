#pragma once

#include <cstddef>

namespace zelvane::bench {

// Bytes allocated through operator new and not yet freed while counting was
// on. Counting is off by default so that timed loops pay nothing for it.
std::size_t live_bytes();
void set_counting(bool on);

// Live bytes that running `f` leaves allocated (what the result it keeps costs).
template <class F>
std::size_t bytes_kept_by(F&& f) {
    set_counting(true);
    const std::size_t before = live_bytes();
    f();
    const std::size_t after = live_bytes();
    set_counting(false);
    return after - before;
}

}  // namespace zelvane::bench
