#pragma once

// A link to the simulated unit that misbehaves on request, for the session
// tests: it can push frames of its own, cut, delay, lose or repeat replies,
// answer the readiness question with "busy", and deliver from a thread of its
// own after a latency, the way a real unit's replies arrive.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "device/link/simulator.h"
#include "device/link/transport.h"
#include "device/protocol/sysex.h"
#include "device/session/gt1000.h"

namespace zelvane::device::testing {

class FakeUnitTransport : public Abortable {
public:
    using Clock = std::chrono::steady_clock;

    explicit FakeUnitTransport(
        std::shared_ptr<GT1000Simulator> simulator = std::make_shared<GT1000Simulator>())
        : sim(std::move(simulator)), worker_([this](std::stop_token stop) { deliver(stop); }) {}

    // The delivery thread stops (and is joined) with the link; frames still
    // due are never delivered.
    ~FakeUnitTransport() override = default;

    // ------------------------------------------------------------ knobs ----
    // Set them between sends; every knob is read under the link's lock.
    struct Knobs {
        double latency = 0.0;  // seconds; above 0 replies arrive from the delivery thread
        int split = 0;         // above 0: DT1 replies cut into DT1s of at most this many data bytes
        int drop_next = 0;     // the next n replies are lost
        bool duplicate = false;  // every reply arrives twice
        int busy = 0;            // the next n readiness questions are answered 0 (not yet)
        bool silent = false;     // the unit answers nothing at all
        // Replies to requests for which this returns true are lost.
        std::function<bool(const sysex::ParsedSysex&)> drop_if;
    };

    template <class F>
    void configure(F&& change) {
        std::lock_guard lock(mutex_);
        change(knobs_);
    }

    // A frame the unit sends of its own accord, after `delay` seconds.
    void inject(SysexMessage frame, double delay = 0.0) {
        if (delay <= 0) {
            _put(std::move(frame));
            return;
        }
        schedule(std::move(frame), delay);
    }

    // Every frame sent so far, in order.
    std::vector<SysexMessage> sent() const {
        std::lock_guard lock(mutex_);
        return sent_;
    }

    void send(const SysexMessage& msg) override {
        _check();
        std::vector<SysexMessage> out;
        double latency = 0;
        {
            std::lock_guard lock(mutex_);
            sent_.push_back(msg);
            if (knobs_.silent) return;
            const auto parsed = sysex::parse(msg);
            if (parsed && knobs_.drop_if && knobs_.drop_if(*parsed)) return;
            std::vector<SysexMessage> replies;
            if (parsed && parsed->kind == sysex::Kind::dt1 &&
                parsed->address == gt1000::IS_RQ1_ACCEPT && knobs_.busy > 0) {
                --knobs_.busy;
                replies.push_back(
                    sysex::dt1(sim->dev, gt1000::IS_RQ1_ACCEPT, std::vector<std::uint8_t>{0}));
            } else {
                replies = sim->handle(msg);
            }
            for (SysexMessage& r : replies) {
                if (knobs_.drop_next > 0) {
                    --knobs_.drop_next;
                    continue;
                }
                for (SysexMessage& piece : cut(std::move(r))) {
                    out.push_back(piece);
                    if (knobs_.duplicate) out.push_back(piece);
                }
            }
            latency = knobs_.latency;
        }
        for (SysexMessage& r : out) {
            if (latency > 0)
                schedule(std::move(r), latency);
            else
                _put(std::move(r));
        }
    }

    void close() override {}

    const std::shared_ptr<GT1000Simulator> sim;

private:
    std::vector<SysexMessage> cut(SysexMessage reply) const {
        const auto p = sysex::parse(reply);
        if (knobs_.split <= 0 || !p || p->kind != sysex::Kind::dt1 ||
            p->data.size() <= std::size_t(knobs_.split))
            return {std::move(reply)};
        std::vector<SysexMessage> out;
        for (std::size_t i = 0; i < p->data.size(); i += std::size_t(knobs_.split)) {
            const std::size_t n = std::min(p->data.size() - i, std::size_t(knobs_.split));
            out.push_back(
                sysex::dt1(p->dev, p->address + std::int64_t(i), std::span(p->data).subspan(i, n)));
        }
        return out;
    }

    void schedule(SysexMessage frame, double delay) {
        {
            std::lock_guard lock(mutex_);
            due_.emplace(Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::duration<double>(delay)),
                         std::move(frame));
        }
        cv_.notify_all();
    }

    void deliver(std::stop_token stop) {
        std::unique_lock lock(mutex_);
        while (!stop.stop_requested()) {
            if (due_.empty()) {
                cv_.wait(lock, stop, [&] { return !due_.empty(); });
                continue;
            }
            const auto when = due_.begin()->first;
            if (Clock::now() < when) {
                cv_.wait_until(lock, stop, when, [&] { return due_.begin()->first < when; });
                continue;
            }
            SysexMessage frame = std::move(due_.begin()->second);
            due_.erase(due_.begin());
            lock.unlock();
            _put(std::move(frame));
            lock.lock();
        }
    }

    mutable std::mutex mutex_;
    std::condition_variable_any cv_;
    Knobs knobs_;
    std::vector<SysexMessage> sent_;
    std::multimap<Clock::time_point, SysexMessage> due_;
    std::jthread worker_;  // last: it starts once everything above exists
};

}  // namespace zelvane::device::testing
