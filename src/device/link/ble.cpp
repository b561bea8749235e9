#include "device/link/ble.h"

#include <cxxabi.h>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <mutex>
#include <typeinfo>

#include <QString>

#include "util/errors.h"
#include "util/json.h"
#include "util/paths.h"
#include "util/text.h"

namespace zelvane::device::ble {
namespace {

constexpr std::uint8_t SYSEX_START = 0xF0;
constexpr std::uint8_t SYSEX_END = 0xF7;

std::int64_t monotonic_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The truth value of a JSON member as the saved-unit rules read it: null,
// false, zero and empty texts, lists and objects are false.

std::string non_empty_or(const std::optional<std::string>& a, const std::optional<std::string>& b,
                         std::string_view fallback) {
    if (a && !a->empty()) return *a;
    if (b && !b->empty()) return *b;
    return std::string(fallback);
}

std::mutex& central_mutex() {
    static std::mutex m;
    return m;
}
CentralFactory& central_factory() {
    static CentralFactory f;
    return f;
}
std::shared_ptr<Central>& central_instance() {
    static std::shared_ptr<Central> c;
    return c;
}

// Raised when no central has been installed in this program.
class Unavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace

// ----------------------------------------------------------------- packets --

std::vector<Bytes> pack_sysex(std::span<const std::uint8_t> msg, std::optional<std::int64_t> ms) {
    if (msg.size() < 2 || msg.front() != SYSEX_START || msg.back() != SYSEX_END)
        throw ValueError("pack_sysex: a mensagem precisa ser um SysEx (F0 ... F7)");
    const std::int64_t t = (ms ? *ms : monotonic_ms()) & 0x1FFF;
    const auto header = static_cast<std::uint8_t>(0x80 | (t >> 7));
    const auto stamp = static_cast<std::uint8_t>(0x80 | (t & 0x7F));

    std::vector<Bytes> packets;
    Bytes cur{header, stamp, SYSEX_START};
    for (std::size_t i = 1; i + 1 < msg.size(); ++i) {
        if (cur.size() + 1 > PACKET) {
            packets.push_back(std::move(cur));
            cur = Bytes{header};
        }
        cur.push_back(msg[i]);
    }
    if (cur.size() + 2 > PACKET) {
        packets.push_back(std::move(cur));
        cur = Bytes{header};
    }
    cur.push_back(stamp);
    cur.push_back(SYSEX_END);
    packets.push_back(std::move(cur));
    return packets;
}

std::vector<Bytes> Parser::feed(std::span<const std::uint8_t> p) {
    std::vector<Bytes> done;
    // Byte 0 is the packet header and carries nothing we need.
    for (std::size_t i = 1; i < p.size(); ++i) {
        std::uint8_t b = p[i];
        // A high byte followed by another high byte is a timestamp.
        if ((b & 0x80) && i + 1 < p.size() && (p[i + 1] & 0x80)) b = p[++i];

        if (b == SYSEX_START) {
            buf_ = Bytes{SYSEX_START};
        } else if (b == SYSEX_END) {
            if (buf_) {
                buf_->push_back(SYSEX_END);
                done.push_back(std::move(*buf_));
                buf_.reset();
            }
        } else if (b < 0x80) {
            if (buf_) {
                if (buf_->size() + 1 > MAX_FRAME)
                    buf_.reset();
                else
                    buf_->push_back(b);
            }
        } else if (b >= 0xF8) {
            // Real-time bytes may appear anywhere, even inside a frame.
        } else {
            buf_.reset();
        }
    }
    return done;
}

// ----------------------------------------------------------------- central --

void set_central_factory(CentralFactory factory) {
    std::lock_guard lock(central_mutex());
    central_factory() = std::move(factory);
    central_instance().reset();
}

std::shared_ptr<Central> central() {
    std::lock_guard lock(central_mutex());
    if (!central_instance()) {
        if (!central_factory()) throw Unavailable("Bluetooth LE indisponivel neste programa");
        auto made = central_factory()();
        if (!made) throw Unavailable("Bluetooth LE indisponivel neste computador");
        central_instance() = std::move(made);
    }
    return central_instance();
}

std::string error_type_name(const std::exception& e) {
    if (const auto* ce = dynamic_cast<const CentralError*>(&e)) return ce->type_name();
    const char* raw = typeid(e).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> dem(abi::__cxa_demangle(raw, nullptr, nullptr, &status),
                                               std::free);
    std::string name = (status == 0 && dem) ? dem.get() : raw;
    if (auto lt = name.find('<'); lt != std::string::npos) name.erase(lt);
    if (auto colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
    return name;
}

// --------------------------------------------------------------- discovery --

Json ScanRecord::to_json() const {
    Json j = Json::object();
    j["address"] = address;
    j["name"] = name;
    j["rssi"] = rssi;
    return j;
}

bool available() {
    try {
        return central() != nullptr;
    } catch (...) {
        return false;
    }
}

bool _is_gt(const Device& device, const Advertisement& adv) {
    const std::string name = non_empty_or(adv.local_name, device.name, "");
    const QString upper = util::text::q(name).toUpper();
    if (upper.startsWith(util::text::q(NAME_PREFIX)) ||
        upper.startsWith(util::text::q(CORE_NAME_PREFIX)))
        return true;
    if (!adv.service_uuids) return false;
    const QString service = util::text::q(SERVICE);
    return std::any_of(adv.service_uuids->begin(), adv.service_uuids->end(),
                       [&](const std::string& u) { return util::text::q(u).toLower() == service; });
}

std::vector<ScanRecord> scan(double timeout) {
    std::vector<Sighting> seen;
    try {
        seen = central()->discover(timeout);
    } catch (const std::exception& e) {
        throw BleError("O Bluetooth do computador não respondeu (" + error_type_name(e) + ").",
                       std::current_exception());
    }
    std::vector<ScanRecord> records;
    for (const Sighting& s : seen) {
        if (!_is_gt(s.device, s.adv)) continue;
        records.push_back({s.device.address,
                           non_empty_or(s.adv.local_name, s.device.name, NAME_PREFIX),
                           s.adv.rssi.value_or(-100)});
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const ScanRecord& a, const ScanRecord& b) { return a.rssi > b.rssi; });
    return records;
}

int signal_bars(double rssi) {
    static constexpr std::pair<int, int> steps[] = {{4, -60}, {3, -70}, {2, -80}, {1, -90}};
    for (const auto& [bars, limit] : steps)
        if (rssi >= limit) return bars;
    return 0;
}

// -------------------------------------------------------------- saved unit --

std::filesystem::path _saved_file() {
    return util::paths::home_dir() / "Documents" / "Zelvane" / "config" / "bluetooth.json";
}

std::optional<Json> saved() {
    try {
        Json doc = util::json::read_file(_saved_file());
        if (!doc.is_object()) return std::nullopt;
        auto it = doc.find("address");
        if (it == doc.end() || !util::json::truthy(*it)) return std::nullopt;
        return doc;
    } catch (...) {
        return std::nullopt;
    }
}

void save(const Json& address, const Json& name, const Json& auto_flag) {
    try {
        Json doc = Json::object();
        doc["address"] = address;
        doc["name"] = name;
        doc["auto"] = util::json::truthy(auto_flag);
        const std::string text = util::json::dump(doc, util::json::Style::one_line(true));
        const auto path = _saved_file();
        std::filesystem::create_directories(path.parent_path());
        // Written in place: a torn file simply reads as nothing saved.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    } catch (...) {
    }
}

void set_auto(const Json& auto_flag) {
    const auto d = saved();
    if (!d) return;
    const auto name = d->find("name");
    save(d->at("address"),
         (name != d->end() && util::json::truthy(*name)) ? *name : Json(std::string(NAME_PREFIX)),
         auto_flag);
}

}  // namespace zelvane::device::ble
