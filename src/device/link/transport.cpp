#include "device/link/transport.h"

#include <chrono>
#include <cmath>

namespace zelvane::device {

namespace {
// A longer wait is no different for a caller, and keeps the deadline arithmetic
// far from overflow.
constexpr double LONGEST_WAIT = 1e6;
}  // namespace

void Abortable::abort() {
    dead.store(true);
    inbox_.push(std::nullopt);
}

void Abortable::_check() const {
    if (dead.load()) throw PortLost();
}

std::optional<SysexMessage> Abortable::receive(double timeout) {
    _check();
    std::optional<std::optional<SysexMessage>> entry;
    if (timeout > 0) {  // false for NaN too
        const double wait = std::min(timeout, LONGEST_WAIT);
        entry = inbox_.pop_for(std::chrono::duration<double>(wait));
    } else {
        entry = inbox_.try_pop();
    }
    if (!entry) return std::nullopt;
    _check();
    return std::move(*entry);
}

void Abortable::drain() {
    inbox_.drain();
}

void Abortable::_put(SysexMessage frame) {
    if (frame.size() > FRAME_LIMIT) {
        note("quadro de " + std::to_string(frame.size()) + " bytes descartado (grande demais)");
        return;
    }
    const std::size_t dropped = inbox_.with_items([](auto& items) {
        std::size_t n = 0;
        // Abort's empty entries stay: each must still wake a receive.
        for (auto it = items.begin(); items.size() >= INBOX_LIMIT && it != items.end();) {
            if (it->has_value()) {
                it = items.erase(it);
                ++n;
            } else {
                ++it;
            }
        }
        return n;
    });
    inbox_.push(std::move(frame));
    // One note per overflow, not one per frame of a unit that keeps streaming.
    if (!dropped) {
        overflowing_ = false;
    } else if (!overflowing_.exchange(true)) {
        note("fila de entrada cheia: quadros antigos descartados");
    }
}

void Abortable::note(const std::string& text) {
    if (log) log->note(text);
}

}  // namespace zelvane::device
