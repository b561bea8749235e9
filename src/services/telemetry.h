#pragma once

// Problem reports to the maker's server, in their least form: the error log
// hands every logged failure here as (kind, detail); the diagnostics install
// the sender that posts them.

#include <functional>
#include <string>
#include <string_view>

namespace zelvane::services::telemetry {

// Takes one report; must return at once (a real sender posts on a thread of
// its own) and may throw, which report() swallows.
using Sender = std::function<void(const std::string& kind, const std::string& detail)>;

// False while the environment variable ZELVANE_NO_SYNC is set.
bool enabled();

// Hands the pair to the sender unless reports are switched off or no sender
// is installed. Returns at once; never throws.
void report(std::string_view kind, std::string_view detail) noexcept;

// Installs `sender` (an empty one removes it) and returns the one it replaced.
Sender set_sender(Sender sender);

}  // namespace zelvane::services::telemetry
