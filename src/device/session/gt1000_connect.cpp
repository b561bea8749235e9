// Opening a session: the link chosen and tuned for its kind, identification
// and the editor-mode handshake; the small running-state operations.

#include <algorithm>
#include <mutex>
#include <system_error>
#include <utility>

#include "device/link/ble.h"
#include "device/link/midi_ports.h"
#include "device/link/simulator.h"
#include "device/session/gt1000.h"
#include "device/session/gt1000_session_detail.h"
#include "params/address.h"
#include "params/models.h"
#include "params/spec.h"
#include "services/branding.h"
#include "util/errors.h"

namespace zelvane::device {

namespace {

gt1000::LinkOpeners real_openers() {
    gt1000::LinkOpeners o;
    o.find_ports = []() -> std::optional<std::pair<std::string, std::string>> {
        auto pair = transport::find_gt1000_ports();
        if (!pair) return std::nullopt;
        return std::pair{pair->in_name, pair->out_name};
    };
    o.open_usb = [](const std::string& in, const std::string& out) -> std::shared_ptr<Transport> {
        return std::make_shared<MidiTransport>(in, out, 0.01);
    };
    o.open_ble = [](const std::string& address, const std::optional<std::string>& name,
                    std::function<void(int)> step) -> std::shared_ptr<Transport> {
        return std::make_shared<BleTransport>(address, name, std::move(step), ble::PACE);
    };
    return o;
}

std::mutex openers_lock;
std::optional<gt1000::LinkOpeners> test_openers;

gt1000::LinkOpeners openers() {
    std::lock_guard lock(openers_lock);
    return test_openers ? *test_openers : real_openers();
}

// How each kind of link tunes its session.
struct LinkTuning {
    double timeout;  // when none is given
    double settle;
    std::optional<double> write_timeout;  // none: the constructor's rule
    double write_gap;
    int pipeline;
    std::optional<double> identify_limit;  // none: the session's own timeout
};

constexpr LinkTuning SIM_TUNING{0.5, 0.0, std::nullopt, 0.0, 0, std::nullopt};
constexpr LinkTuning BLE_TUNING{15.0, 0.5, 15.0, 0.0, 8, 3.0};
constexpr LinkTuning USB_TUNING{15.0, 0.5, 15.0, 0.005, 0, 3.0};

// A one-byte setting; anything else would not fit the unit's field.
std::uint8_t one_byte(int value) {
    if (value < 0 || value > 127)
        throw ValueError("valor " + std::to_string(value) + " nao cabe em 1 byte");
    return std::uint8_t(value);
}

void close_quietly(Transport& link) noexcept {
    try {
        link.close();
    } catch (...) {
        // The failure that made us close is the one the caller must see.
    }
}

}  // namespace

gt1000::testing::ScopedLinkOpeners::ScopedLinkOpeners(LinkOpeners o) {
    std::lock_guard lock(openers_lock);
    previous_ = std::exchange(test_openers, std::move(o));
}

gt1000::testing::ScopedLinkOpeners::~ScopedLinkOpeners() {
    std::lock_guard lock(openers_lock);
    test_openers = std::move(previous_);
}

std::unique_ptr<GT1000> connect(const ConnectOptions& options) {
    const gt1000::LinkOpeners links = openers();
    // An absent or zero time-out means the link's own default.
    const double given = options.timeout.value_or(0.0);
    const bool bluetooth = options.ble && options.ble->is_object() && !options.ble->empty();

    std::shared_ptr<Transport> link;
    const LinkTuning* tuning;
    std::string via;
    if (options.simulator) {
        link = std::make_shared<SimTransport>(options.simulator);
        tuning = &SIM_TUNING;
        via = "sim";
    } else if (bluetooth) {
        const Json& ble = *options.ble;
        if (!ble.contains("address") || !ble["address"].is_string()) throw KeyError("address");
        std::optional<std::string> name;
        if (ble.contains("name") && ble["name"].is_string()) name = ble["name"].get<std::string>();
        // A failed Bluetooth link has closed itself before its error comes out.
        link = links.open_ble(ble["address"].get<std::string>(), name, options.ble_step);
        tuning = &BLE_TUNING;
        via = "bluetooth";
    } else {
        std::optional<std::pair<std::string, std::string>> pair = options.ports;
        if (pair && (pair->first.empty() || pair->second.empty())) pair.reset();
        if (!pair) pair = links.find_ports();
        if (!pair) throw NotFound(std::string(gt1000::MSG_NO_PORT));
        link = links.open_usb(pair->first, pair->second);
        tuning = &USB_TUNING;
        via = "usb";
    }

    try {
        auto session =
            std::make_unique<GT1000>(link, given != 0 ? given : tuning->timeout,
                                     gt1000::DEFAULT_DEV, tuning->settle, tuning->write_timeout);
        session->write_gap = tuning->write_gap;
        session->pipeline = tuning->pipeline;
        session->via = via;

        const double configured = session->timeout;
        if (tuning->identify_limit)
            session->timeout = std::min(configured, *tuning->identify_limit);
        session->identify();
        if (via == "bluetooth" && session->is_core())
            throw WrongDevice(std::string(gt1000::MSG_CORE_NO_BLUETOOTH));
        session->timeout = configured;
        session->start_editor();
        return session;
    } catch (...) {
        // Whatever went wrong, nothing this call opened stays open.
        close_quietly(*link);
        throw;
    }
}

// ------------------------------------------------------------ editor mode ----

void GT1000::start_editor() {
    Bytes got;
    try {
        got = request(gt1000::EDITOR_LEVEL, 1);
    } catch (const DeviceError&) {
        throw CommunicationError(gt1000::msg_level_unanswered(label()));
    }
    level_ = got.at(0);
    if (*level_ < gt1000::MIN_LEVEL)
        throw WrongFirmware(
            gt1000::msg_firmware_old(label(), params::models::FIRMWARE().at(model())), true,
            model(), level_);
    if (*level_ > gt1000::LEVEL)
        throw WrongFirmware(gt1000::msg_firmware_new(label(), services::branding::APP_NAME), false,
                            model(), level_);
    const std::uint8_t on[] = {1};
    send_data(gt1000::EDITOR_MODE, on);
    try {
        com_revision_ = request(gt1000::EDITOR_REVISION, 1).at(0);
    } catch (const DeviceError&) {
        com_revision_.reset();
    }
}

void GT1000::stop_editor() {
    const std::uint8_t off[] = {0};
    try {
        send_data(gt1000::EDITOR_MODE, off);
    } catch (const IoError&) {
        // Leaving editor mode on a link that is gone has nothing left to do.
    } catch (const std::system_error&) {
    }
}

void GT1000::set_running_mode(int mode) {
    const std::uint8_t data[] = {one_byte(mode)};
    send_data(gt1000::RUNNING_MODE, data);
}

void GT1000::set_tuner_type(int kind) {
    const std::uint8_t data[] = {one_byte(kind)};
    send_data(gt1000::TUNER_TYPE, data);
}

std::tuple<int, int, std::int64_t> GT1000::read_state() {
    const int running = request(gt1000::RUNNING_MODE, 1).at(0);
    const int mode = request(gt1000::MODE_SWITCH, 1).at(0);
    const Bytes number = request(params::address::SYSTEM_COMMON, 4);
    const auto& entry = params::spec::load_spec().at("SystemCommon").at("Patch Number");
    return {running, mode, params::address::decode(entry, number)};
}

}  // namespace zelvane::device
