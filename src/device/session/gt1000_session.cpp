// Session set-up, identity and model, and the keeping of the unit's own
// messages.

#include <algorithm>
#include <thread>

#include "device/session/gt1000.h"
#include "device/session/gt1000_session_detail.h"
#include "params/address.h"
#include "params/models.h"

namespace zelvane::device {

using session_detail::after;
using session_detail::seconds_left;

namespace {

bool is_patch_number(const sysex::ParsedSysex& p) {
    return p.address == params::address::SYSTEM_COMMON && p.data.size() >= 4;
}

}  // namespace

GT1000::GT1000(std::shared_ptr<Transport> transport, double timeout, int dev, double settle,
               std::optional<double> write_timeout)
    : timeout(timeout),
      settle(settle),
      write_timeout(write_timeout && *write_timeout != 0 ? *write_timeout : std::max(timeout, 3.0)),
      t_(std::move(transport)),
      dev_(dev) {}

// ------------------------------------------------------ identity and model ----

int GT1000::identify() {
    t_->drain();
    t_->send(SysexMessage(sysex::IDENTITY_REQUEST.begin(), sysex::IDENTITY_REQUEST.end()));
    const auto deadline = after(timeout);
    bool other = false;
    while (Clock::now() < deadline) {
        auto msg = t_->receive(std::max(0.01, seconds_left(deadline)));
        if (!msg) continue;
        auto p = sysex::parse(*msg);
        if (!p || p->kind != sysex::Kind::identity) continue;
        const SysexMessage& m = *msg;
        if (m.size() >= 8 && (m[6] != sysex::FAMILY[0] || m[7] != sysex::FAMILY[1])) {
            other = true;
            continue;
        }
        dev_ = p->dev;
        if (m.size() >= 14)
            revision_ = std::array<std::uint8_t, 4>{m[10], m[11], m[12], m[13]};
        else
            revision_.reset();
        return dev_;
    }
    if (other) throw WrongDevice(std::string(gt1000::MSG_WRONG_DEVICE));
    throw NotFound(std::string(gt1000::MSG_NO_REPLY));
}

void GT1000::note(std::string_view text) const {
    if (t_ && t_->log) t_->log->note(text);
}

bool GT1000::is_core() const {
    if (!revision_) return false;
    return std::equal(revision_->begin(), revision_->end(), params::models::CORE_REVISION.begin(),
                      [](std::uint8_t a, int b) { return int(a) == b; });
}

std::string GT1000::model() const {
    return std::string(is_core() ? params::models::CORE : params::models::GT1000);
}

std::string GT1000::label() const {
    return revision_ ? model() : std::string(params::models::BOTH);
}

bool GT1000::has_param(std::string_view block, int inst, std::string_view name) const {
    const std::string m = model();
    return params::models::instance_available(block, inst, m) &&
           params::models::available(block, name, m);
}

// ---------------------------------------------------- unsolicited messages ----

void GT1000::_keep_unsolicited() {
    while (auto msg = t_->receive(0)) {
        auto p = sysex::parse(*msg);
        if (p && p->kind == sysex::Kind::dt1) _unsolicited(std::move(*p));
    }
}

void GT1000::_unsolicited(sysex::ParsedSysex p) {
    if (is_patch_number(p)) {
        if (_sent_number &&
            std::equal(_sent_number->first.begin(), _sent_number->first.end(), p.data.begin()) &&
            Clock::now() < _sent_number->second) {
            // The unit's echo of the program's own patch change.
            _sent_number.reset();
            return;
        }
        _patch_seen = true;
    }
    _keep(std::move(p));
}

void GT1000::_keep(sysex::ParsedSysex p) {
    if (unsolicited.size() >= gt1000::UNSOLICITED_LIMIT) {
        // The tuner streams while it runs; its old readings are worth least.
        // A patch change must reach the next poll, so it goes only when the
        // list holds nothing else, and then the oldest one, which later ones
        // supersede.
        auto victim = std::find_if(unsolicited.begin(), unsolicited.end(),
                                   [](const auto& m) { return m.address == gt1000::TUNER_DATA; });
        if (victim == unsolicited.end())
            victim = std::find_if(unsolicited.begin(), unsolicited.end(),
                                  [](const auto& m) { return !is_patch_number(m); });
        if (victim == unsolicited.end()) victim = unsolicited.begin();
        unsolicited.erase(victim);
    }
    unsolicited.push_back(std::move(p));
}

void GT1000::_check_changed() const {
    if (watch_patch.load() && (_patch_seen || abort_read.load()))
        throw PatchChanged(std::string(gt1000::MSG_PATCH_CHANGED));
}

void GT1000::discard_unsolicited() {
    _keep_unsolicited();
    unsolicited.clear();
}

void GT1000::discard_unsolicited(std::span<const std::int64_t> addresses) {
    _keep_unsolicited();
    std::erase_if(unsolicited, [&](const sysex::ParsedSysex& m) {
        return std::find(addresses.begin(), addresses.end(), m.address) != addresses.end();
    });
}

std::optional<sysex::ParsedSysex> GT1000::_next_dt1(double wait) {
    auto msg = t_->receive(wait);
    if (!msg) return std::nullopt;
    auto p = sysex::parse(*msg);
    if (!p || p->kind != sysex::Kind::dt1) return std::nullopt;
    return p;
}

void session_detail::sleep_seconds(double seconds) {
    if (seconds > 0) std::this_thread::sleep_for(span_of(seconds));
}

}  // namespace zelvane::device
