// Counts live heap bytes so that benchmarks can report memory per item.
#include "alloc_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> g_live{0};
std::atomic<bool> g_counting{false};
constexpr std::size_t kHeader = alignof(std::max_align_t);
}  // namespace

namespace zelvane::bench {
std::size_t live_bytes() {
    return g_live.load(std::memory_order_relaxed);
}
void set_counting(bool on) {
    g_counting.store(on);
}
}  // namespace zelvane::bench

void* operator new(std::size_t n) {
    auto* p = static_cast<unsigned char*>(std::malloc(n + kHeader));
    if (p == nullptr) throw std::bad_alloc();
    // Blocks allocated while counting was off are marked 0 so that freeing
    // them later does not skew the count.
    const bool counting = g_counting.load(std::memory_order_relaxed);
    *reinterpret_cast<std::size_t*>(p) = counting ? n : 0;
    if (counting) g_live.fetch_add(n, std::memory_order_relaxed);
    return p + kHeader;
}

void operator delete(void* q) noexcept {
    if (q == nullptr) return;
    auto* p = static_cast<unsigned char*>(q) - kHeader;
    if (const std::size_t n = *reinterpret_cast<std::size_t*>(p))
        g_live.fetch_sub(n, std::memory_order_relaxed);
    std::free(p);
}

void operator delete(void* q, std::size_t) noexcept {
    operator delete(q);
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void operator delete[](void* q) noexcept {
    operator delete(q);
}
void operator delete[](void* q, std::size_t) noexcept {
    operator delete(q);
}
