// Data sends and the editor commands that the unit confirms with an echo.

#include <algorithm>

#include "device/session/gt1000.h"
#include "device/session/gt1000_session_detail.h"
#include "util/errors.h"

namespace zelvane::device {

using session_detail::after;
using session_detail::seconds_left;

void GT1000::send_data(std::int64_t address, std::span<const std::uint8_t> data, int chunk) {
    // Refused before the first message, so that a bad byte never leaves half
    // a write behind on the unit.
    for (std::size_t i = 0; i < data.size(); ++i)
        if (data[i] > 0x7F)
            throw ValueError("byte invalido para a pedaleira: " + std::to_string(data[i]) +
                             " (posicao " + std::to_string(i) + ")");
    const std::size_t step = std::size_t(std::max(chunk, 1));
    for (std::size_t i = 0; i < data.size(); i += step) {
        const auto piece = data.subspan(i, std::min(step, data.size() - i));
        t_->send(sysex::dt1(dev_, address + std::int64_t(i), piece));
        if (write_gap != 0) session_detail::sleep_seconds(write_gap);
    }
}

bool GT1000::wait_dt1(std::optional<std::span<const std::int64_t>> addresses,
                      std::optional<double> wait) {
    const auto deadline = after(wait.value_or(write_timeout));
    while (Clock::now() < deadline) {
        auto p = _next_dt1(std::max(0.01, seconds_left(deadline)));
        if (!p) continue;
        if (!addresses) {
            // Any DT1 ends the wait, and the next poll still sees it.
            _unsolicited(std::move(*p));
            return true;
        }
        if (std::find(addresses->begin(), addresses->end(), p->address) != addresses->end())
            return true;
        _unsolicited(std::move(*p));
    }
    return false;
}

bool GT1000::write_command(int slot) {
    const int n = slot - 1;
    // An old confirmation still waiting must not pass for this one.
    _keep_unsolicited();
    const std::uint8_t data[] = {std::uint8_t((n >> 7) & 0x7F), std::uint8_t(n & 0x7F)};
    send_data(gt1000::PATCH_WRITE, data);
    const std::int64_t confirm[] = {gt1000::PATCH_WRITE};
    return wait_dt1(std::span<const std::int64_t>(confirm), write_timeout);
}

bool GT1000::clear_temp() {
    _keep_unsolicited();
    const std::uint8_t data[] = {0};
    send_data(gt1000::PATCH_TEMP_CLEAR, data);
    const std::int64_t confirm[] = {gt1000::PATCH_TEMP_CLEAR};
    if (!wait_dt1(std::span<const std::int64_t>(confirm), write_timeout))
        throw DeviceError(std::string(gt1000::MSG_CLEAR_UNCONFIRMED));
    return true;
}

}  // namespace zelvane::device
