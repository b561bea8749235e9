#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace zelvane::util {

// A FIFO shared between threads. pop_for waits until an item arrives, the
// deadline passes or wake_all() is called; the inboxes of the device links and
// the controller's job queue are built on it.
template <class T>
class BlockingQueue {
public:
    using Clock = std::chrono::steady_clock;

    void push(T item) {
        {
            std::lock_guard lock(mutex_);
            items_.push_back(std::move(item));
        }
        cv_.notify_one();
    }

    std::optional<T> try_pop() {
        std::lock_guard lock(mutex_);
        return take_locked();
    }

    // Waits at most `timeout`. Returns nothing on time-out or when woken by
    // wake_all() with the queue still empty.
    template <class Rep, class Period>
    std::optional<T> pop_for(std::chrono::duration<Rep, Period> timeout) {
        return pop_until(Clock::now() + std::chrono::duration_cast<Clock::duration>(timeout));
    }

    std::optional<T> pop_until(Clock::time_point deadline) {
        std::unique_lock lock(mutex_);
        const std::uint64_t gen = wake_gen_;
        cv_.wait_until(lock, deadline, [&] { return !items_.empty() || wake_gen_ != gen; });
        return take_locked();
    }

    T pop() {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return !items_.empty(); });
        return *take_locked();
    }

    // Wakes every waiter now; a waiter that finds the queue empty returns nothing.
    void wake_all() {
        {
            std::lock_guard lock(mutex_);
            ++wake_gen_;
        }
        cv_.notify_all();
    }

    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return items_.size();
    }

    bool empty() const { return size() == 0; }

    std::vector<T> drain() {
        std::lock_guard lock(mutex_);
        std::vector<T> out(std::make_move_iterator(items_.begin()),
                           std::make_move_iterator(items_.end()));
        items_.clear();
        return out;
    }

    // Runs `f` on the deque under the lock (bounded inboxes trim themselves).
    template <class F>
    auto with_items(F&& f) {
        std::lock_guard lock(mutex_);
        return std::forward<F>(f)(items_);
    }

private:
    std::optional<T> take_locked() {
        if (items_.empty()) return std::nullopt;
        T item = std::move(items_.front());
        items_.pop_front();
        return item;
    }

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<T> items_;
    std::uint64_t wake_gen_ = 0;
};

}  // namespace zelvane::util
