#include "services/telemetry.h"

#include <cstdlib>
#include <mutex>
#include <utility>

namespace zelvane::services::telemetry {
namespace {

std::mutex g_mutex;
Sender g_sender;

}  // namespace

bool enabled() {
    return std::getenv("ZELVANE_NO_SYNC") == nullptr;
}

void report(std::string_view kind, std::string_view detail) noexcept {
    try {
        if (!enabled()) return;
        Sender sender;
        {
            std::lock_guard lock(g_mutex);
            sender = g_sender;
        }
        if (sender) sender(std::string(kind), std::string(detail));
    } catch (...) {
        // A report is never worth a failure of the caller.
    }
}

Sender set_sender(Sender sender) {
    std::lock_guard lock(g_mutex);
    return std::exchange(g_sender, std::move(sender));
}

}  // namespace zelvane::services::telemetry
