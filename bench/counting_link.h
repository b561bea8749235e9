#pragma once

// The simulated unit's link, counting what a benchmark puts on it and gets
// back: frames and bytes each way.

#include <cstddef>
#include <optional>

#include "device/link/transport.h"

namespace zelvane::bench {

class CountingLink : public device::SimTransport {
public:
    using SimTransport::SimTransport;
    void send(const device::SysexMessage& msg) override {
        ++requests;
        sent_bytes += msg.size();
        SimTransport::send(msg);
    }
    std::optional<device::SysexMessage> receive(double timeout) override {
        auto m = SimTransport::receive(timeout);
        if (m) {
            ++replies;
            received_bytes += m->size();
        }
        return m;
    }
    void reset() { requests = replies = sent_bytes = received_bytes = 0; }

    std::size_t requests = 0, replies = 0, sent_bytes = 0, received_bytes = 0;
};

}  // namespace zelvane::bench
