#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

namespace zelvane::util {

// Runs f(i) for every i in [0, n) on up to `max_threads` threads (the caller's
// included). Items are independent; when some fail, the failure of the lowest
// index is rethrown after all have run, so the error does not depend on timing.
template <class F>
void parallel_for(std::size_t n, F&& f, std::size_t max_threads = 8,
                  std::size_t min_per_thread = 4) {
    std::vector<std::exception_ptr> errors(n);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next.fetch_add(1); i < n; i = next.fetch_add(1)) {
            try {
                f(i);
            } catch (...) {
                errors[i] = std::current_exception();
            }
        }
    };
    const std::size_t hw = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t want = (n + min_per_thread - 1) / std::max<std::size_t>(1, min_per_thread);
    const std::size_t n_threads = std::max<std::size_t>(1, std::min({hw, max_threads, want}));
    std::vector<std::thread> threads;
    threads.reserve(n_threads - 1);
    for (std::size_t t = 1; t < n_threads; ++t) threads.emplace_back(work);
    work();
    for (auto& t : threads) t.join();
    for (const auto& e : errors)
        if (e) std::rethrow_exception(e);
}

}  // namespace zelvane::util
