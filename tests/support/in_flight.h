#pragma once

// A link that counts the requests in flight as the session sees them: sent
// and not yet answered in full. Wraps any link class whose send and receive
// can be overridden.

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "device/protocol/sysex.h"
#include "device/session/gt1000.h"

namespace zelvane::testsupport {

template <class Link>
class InFlightCounting : public Link {
public:
    using Link::Link;
    using Piece = device::Piece;

    void send(const device::SysexMessage& msg) override {
        if (auto p = device::sysex::parse(msg); p && p->kind == device::sysex::Kind::rq1) {
            std::lock_guard lock(count_);
            in_flight[{p->address, int(p->size)}].clear();
            most = std::max(most, in_flight.size());
            ++asked[{p->address, int(p->size)}];
        }
        Link::send(msg);
    }

    std::optional<device::SysexMessage> receive(double timeout) override {
        auto msg = Link::receive(timeout);
        if (msg)
            if (auto p = device::sysex::parse(*msg); p && p->kind == device::sysex::Kind::dt1) {
                std::lock_guard lock(count_);
                for (auto it = in_flight.begin(); it != in_flight.end();) {
                    const auto [a, n] = it->first;
                    for (std::size_t i = 0; i < p->data.size(); ++i)
                        if (p->address + std::int64_t(i) >= a &&
                            p->address + std::int64_t(i) < a + n)
                            it->second.insert(p->address + std::int64_t(i));
                    it = std::int64_t(it->second.size()) == n ? in_flight.erase(it) : std::next(it);
                }
            }
        return msg;
    }

    // Requests sent more than once (each repeat is one stall's resend).
    int repeats() {
        std::lock_guard lock(count_);
        int n = 0;
        for (const auto& [piece, times] : asked) n += times - 1;
        return n;
    }

    std::mutex count_;
    std::map<Piece, std::set<std::int64_t>> in_flight;
    std::map<Piece, int> asked;
    std::size_t most = 0;
};

}  // namespace zelvane::testsupport
