// The link to the simulated unit.

#include "device/link/simulator.h"
#include "device/link/transport.h"

namespace zelvane::device {

SimTransport::SimTransport(std::shared_ptr<GT1000Simulator> simulator)
    : sim(std::move(simulator)) {}

void SimTransport::send(const SysexMessage& msg) {
    _check();
    // A failure of the simulator leaves no reply of this message behind.
    std::vector<SysexMessage> replies = sim->handle(msg);
    for (SysexMessage& r : replies) _put(std::move(r));
}

void SimTransport::close() {}

}  // namespace zelvane::device
