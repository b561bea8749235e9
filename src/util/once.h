#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace zelvane::util {

// A value built on first use and kept for the life of the program. The first
// caller builds it while later callers wait; only a whole object is ever
// published, a build that throws keeps nothing and the next call builds again.
// After publication readers take no lock.
template <class T>
class BuildOnce {
public:
    // `build` returns std::unique_ptr<T> (or something convertible to it).
    template <class F>
    const T& get(F&& build) {
        if (const T* p = ptr_.load(std::memory_order_acquire)) return *p;
        std::lock_guard lock(mutex_);
        if (const T* p = ptr_.load(std::memory_order_relaxed)) return *p;
        std::unique_ptr<T> made = std::forward<F>(build)();
        T* raw = made.get();
        owned_.push_back(std::move(made));
        ptr_.store(raw, std::memory_order_release);
        return *raw;
    }

    const T* peek() const { return ptr_.load(std::memory_order_acquire); }

    // Test seam: forget the published object so that the next get() builds
    // again. Earlier objects stay alive, so references already handed out
    // remain valid.
    void reset_for_tests() {
        std::lock_guard lock(mutex_);
        ptr_.store(nullptr, std::memory_order_release);
    }

private:
    std::atomic<T*> ptr_{nullptr};
    std::mutex mutex_;
    std::vector<std::unique_ptr<T>> owned_;
};

// A per-object cache slot filled once, from any thread, without a lock. Two
// threads that race both compute; the first to publish wins and the loser's
// value is discarded, so every reader sees one value for the slot's lifetime.
// The stored type may be incomplete where the slot is declared.
template <class T>
class LazySlot {
public:
    LazySlot() = default;
    LazySlot(const LazySlot&) = delete;
    LazySlot& operator=(const LazySlot&) = delete;
    // Moves happen only while the owner is being built, before it is shared.
    LazySlot(LazySlot&& other) noexcept
        : ptr_(other.ptr_.exchange(nullptr)), deleter_(other.deleter_.load()) {}
    LazySlot& operator=(LazySlot&& other) noexcept {
        if (this != &other) {
            destroy();
            ptr_.store(other.ptr_.exchange(nullptr));
            deleter_.store(other.deleter_.load());
        }
        return *this;
    }
    ~LazySlot() { destroy(); }

    const T* peek() const { return ptr_.load(std::memory_order_acquire); }

    template <class F>
    const T& get(F&& build) const {
        if (const T* p = ptr_.load(std::memory_order_acquire)) return *p;
        auto made = std::make_unique<T>(std::forward<F>(build)());
        T* expected = nullptr;
        deleter_.store(&delete_it);
        if (ptr_.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel))
            return *made.release();
        return *expected;
    }

private:
    static void delete_it(const T* p) { delete p; }
    void destroy() {
        if (const T* p = ptr_.exchange(nullptr)) deleter_.load()(p);
    }

    mutable std::atomic<T*> ptr_{nullptr};
    mutable std::atomic<void (*)(const T*)> deleter_{nullptr};
};

}  // namespace zelvane::util
