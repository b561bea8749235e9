#pragma once

// The tests' door into the simulated unit's memory and inner steps, which
// its public face keeps to itself.

#include <cstdint>

#include "device/link/simulator.h"

namespace zelvane::device {

class GT1000SimulatorTestPeer {
public:
    explicit GT1000SimulatorTestPeer(GT1000Simulator& sim) : sim_(sim) {}

    auto& mem() const { return sim_.mem; }
    auto& gt1000_only_writes() const { return sim_.gt1000_only_writes; }
    std::uint8_t _byte(std::int64_t a) const { return sim_._byte(a); }
    void _select(std::int64_t number) const { sim_._select(number); }

private:
    GT1000Simulator& sim_;
};

inline GT1000SimulatorTestPeer peer(GT1000Simulator& sim) {
    return GT1000SimulatorTestPeer(sim);
}

}  // namespace zelvane::device
