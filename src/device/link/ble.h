#pragma once

// Bluetooth LE MIDI: the packet format, finding and remembering a unit, and
// the small central interface that the platform's Bluetooth stack (or a test
// double) implements. Nothing here depends on a Bluetooth library.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "device/link/transport.h"
#include "util/json.h"

namespace zelvane::device {

// A Bluetooth set-up failure (finding, connecting, pairing, scanning); the
// message is meant for the user. `cause()` holds the failure underneath, if any.
class BleError : public IoError {
public:
    explicit BleError(const std::string& message, std::exception_ptr cause = nullptr)
        : IoError(message), cause_(std::move(cause)) {}
    const std::exception_ptr& cause() const { return cause_; }

private:
    std::exception_ptr cause_;
};

namespace ble {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::string_view SERVICE = "03b80e5a-ede8-4b33-a751-6ce34ec4c700";
inline constexpr std::string_view CHAR = "7772e5db-3868-4112-a1a9-f2669d106bf3";
inline constexpr std::size_t PACKET = 20;
inline constexpr std::string_view NAME_PREFIX = "GT-1000";
// A device whose name begins with this is the other model of the unit.
inline constexpr std::string_view CORE_NAME_PREFIX = "ZI-1000VUVI";
inline constexpr double PACE = 0.012;

// The longest SysEx frame the parser assembles. The unit's largest reply is a
// few hundred bytes, so a frame this long is garbage and keeping it would let
// a broken peer grow memory without bound.
inline constexpr std::size_t MAX_FRAME = 65536;

// Cuts one SysEx frame (F0 ... F7) into BLE-MIDI packets of at most PACKET
// bytes, all with the timestamp `ms` (default: the monotonic clock). Fails
// with ValueError when `msg` is not a SysEx frame.
std::vector<Bytes> pack_sysex(std::span<const std::uint8_t> msg,
                              std::optional<std::int64_t> ms = std::nullopt);

// Reassembles SysEx frames from a stream of BLE-MIDI packets; every other MIDI
// message is dropped. Not thread-safe: one thread feeds it.
class Parser {
public:
    // The frames this packet completed, in order.
    std::vector<Bytes> feed(std::span<const std::uint8_t> packet);
    // The frame being assembled, if any.
    const std::optional<Bytes>& buf() const { return buf_; }

private:
    std::optional<Bytes> buf_;
};

// ---------------------------------------------------------------- central --

// What the central reports of one device.
struct Device {
    std::string address;
    std::optional<std::string> name;
};

// The latest advertisement of a device; any part may be absent.
struct Advertisement {
    std::optional<std::string> local_name;
    std::optional<std::vector<std::string>> service_uuids;
    std::optional<int> rssi;
};

struct Sighting {
    Device device;
    Advertisement adv;
};

// A failure of the platform's Bluetooth stack, carrying the stack's own name
// for the kind of failure (shown in the user's error text).
class CentralError : public std::runtime_error {
public:
    CentralError(std::string type_name, const std::string& message)
        : std::runtime_error(message), type_name_(std::move(type_name)) {}
    const std::string& type_name() const { return type_name_; }

private:
    std::string type_name_;
};

// A wait that ran out of time.
class TimeoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A connection to one device. Every call blocks until the operation has
// completed or failed (with an exception); none waits without a bound. The
// handlers may be called on any thread.
class Client {
public:
    virtual ~Client() = default;
    virtual void connect() = 0;  // bounded by the client's connect time-out
    virtual void disconnect() = 0;
    virtual void pair(int protection_level) = 0;
    virtual void unpair() = 0;
    virtual void start_notify(std::string_view uuid, std::function<void(Bytes)> handler) = 0;
    virtual Bytes read(std::string_view uuid) = 0;
    virtual void write_without_response(std::string_view uuid, const Bytes& value) = 0;
    virtual bool is_connected() const = 0;
};

// The platform's Bluetooth LE central. Calls may come from several threads.
class Central {
public:
    virtual ~Central() = default;
    // Every device seen within `seconds`, once each, in the order first seen,
    // with its latest advertisement.
    virtual std::vector<Sighting> discover(double seconds) = 0;
    // The device with this address, scanning at most `seconds`; nothing when
    // it is not seen.
    virtual std::optional<Device> find_device(const std::string& address, double seconds) = 0;
    // A client for `device`; `on_disconnect` (may be empty) runs when an
    // established connection drops.
    virtual std::unique_ptr<Client> make_client(const Device& device, double connect_timeout,
                                                std::function<void()> on_disconnect) = 0;
};

// Builds the central; throws when Bluetooth LE cannot be used here.
using CentralFactory = std::function<std::shared_ptr<Central>()>;

// Installs the central's builder (the program installs the platform's, tests
// a loopback). Forgets a central already built.
void set_central_factory(CentralFactory factory);

// The central, built on first use and kept; throws when none can be built.
std::shared_ptr<Central> central();

// The type name of an error as the user's messages show it: the platform's
// own name for a CentralError, else the class name without its namespace.
std::string error_type_name(const std::exception& e);

// -------------------------------------------------------------- discovery --

struct ScanRecord {
    std::string address;
    std::string name;
    int rssi = -100;

    // {"address": ..., "name": ..., "rssi": ...}
    Json to_json() const;
    bool operator==(const ScanRecord&) const = default;
};

// Whether Bluetooth LE can be used on this computer at all. Never fails.
bool available();

// The units seen within `timeout` seconds, strongest signal first (equal
// strengths in the order first seen). Every failure is a BleError.
std::vector<ScanRecord> scan(double timeout = 6.0);

// Whether a device is taken for a unit: by its name, or by the BLE-MIDI
// service in its advertisement.
bool _is_gt(const Device& device, const Advertisement& adv);

// 0 to 4 bars for a signal strength in dBm.
int signal_bars(double rssi);

// ------------------------------------------------------------- saved unit --

std::filesystem::path _saved_file();

// The saved unit's object as read, when it names a usable address.
std::optional<Json> saved();

// Writes the saved unit; `auto_flag` is stored as its truth value. Never
// fails for a file-system error.
void save(const Json& address, const Json& name, const Json& auto_flag = true);

// Changes the stored flag of the saved unit; nothing when none is saved.
void set_auto(const Json& auto_flag);

}  // namespace ble

// ------------------------------------------------------------------ link --

// The fixed times of the Bluetooth link, in seconds. Tests shorten them.
struct BleTimings {
    double connect = 45.0;         // the whole connection sequence
    double find = 10.0;            // each search for the unit
    double client_connect = 15.0;  // each client's connect time-out
    double after_unpair = 1.5;     // pause after clearing an old pairing
    double before_ready = 0.5;     // pause before the link is reported ready
    double write = 10.0;           // each packet written
    double disconnect = 8.0;       // the disconnect at close, and the wait for the loop thread
};

// The link to a unit over Bluetooth LE MIDI. The constructor connects (it
// comes back live and ready, or fails with BleError having closed itself).
// All Bluetooth work runs on an event loop of the link's own thread; frames
// from the unit are reassembled there and queued, and every frame in either
// direction is logged.
class BleTransport : public Abortable {
public:
    static constexpr double CONNECT_TIMEOUT = 45.0;

    // `step` is called on the loop thread with 1 when the connection starts
    // and 2 when the link is ready.
    BleTransport(std::string address, std::optional<std::string> name = std::nullopt,
                 std::function<void(int)> step = nullptr, double pace = ble::PACE,
                 const BleTimings& timings = {});
    ~BleTransport() override;

    // Writes the message's packets one by one, each followed by `pace`; a
    // failed write loses the link (PortLost "(Bluetooth)").
    void send(const SysexMessage& msg) override;
    // Disconnects (bounded), stops the loop and closes the log; harmless when
    // repeated. Does not wait for the loop thread.
    void close() override;
    // Live, with a client that reports itself connected.
    bool alive() const;

    const std::string address;
    const std::string name;
    const double pace;

    struct Core;

private:
    void release_owner();

    std::shared_ptr<Core> core_;
    std::mutex _lock;
};

}  // namespace zelvane::device
