#pragma once

// The session with one unit over one link: identification, editor mode, reads
// of any memory range (one request at a time or pipelined), the readiness
// wait, data sends and editor commands, and the unit's own messages turned
// into device events. The patch and memory operations add further methods in
// their own source files.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "device/gt1000.h"
#include "device/sysex.h"
#include "device/transport.h"
#include "util/json.h"

namespace zelvane::device {

class GT1000Simulator;

namespace gt1000 {
// The application's shown name, as the newer-firmware message names it.
inline constexpr std::string_view APP_NAME = "Editor Zelvane";

// Kept unsolicited messages beyond this many make room: the oldest tuner
// reading goes first, then the oldest message that is not a patch change.
inline constexpr std::size_t UNSOLICITED_LIMIT = 1024;

// One parameter of the temporary patch or the system area, by address.
struct AddressedParam {
    std::string block;
    int inst = 1;
    std::string name;
};

// Absolute address of a parameter's first byte -> the parameter, over the
// temporary patch and the system blocks. Parameters named "N/A..." are left
// out; where a block borrows another block's location, the owner's parameter
// keeps the address. Built once and shared.
const std::map<std::int64_t, AddressedParam>& _by_address();
}  // namespace gt1000

// One RQ1's worth of memory: (address, size in bytes).
using Piece = std::pair<std::int64_t, int>;

// A parameter value the unit reported.
struct ParamChange {
    std::string block;
    int inst = 1;
    std::string name;
    Json value;  // the display value (CHAIN ELEMENTs stay raw)
    friend bool operator==(const ParamChange&, const ParamChange&) = default;
};

// What the unit did on its own, as poll reports it. `kind` is one of "chain",
// "tuner", "running", "patch", "mode", "names", "factory_reset", "stompbox",
// "looper", "tuner_type", "param"; only the members of that kind are set.
struct DeviceEvent {
    std::string kind;
    // "patch": the user slot (1..250) or "preset"
    Json slot;
    // "patch": the patch number from 0; "running", "mode", "looper",
    // "tuner_type": the first data byte
    std::int64_t value = 0;
    std::vector<std::uint8_t> chain;       // "chain": CHAIN ELEMENT1..49
    std::array<TunerReading, 8> tuner{};   // "tuner"
    ParamChange param;                     // "param"
};

class GT1000 {
public:
    using Clock = std::chrono::steady_clock;
    using Bytes = std::vector<std::uint8_t>;
    // A memory area: "temp" or a user slot number (or "pedalboard").
    using AreaKey = Json;
    using ParamKey = std::pair<std::string, std::string>;  // (block, parameter)

    explicit GT1000(std::shared_ptr<Transport> transport, double timeout = gt1000::DEFAULT_TIMEOUT,
                    int dev = gt1000::DEFAULT_DEV, double settle = gt1000::DEFAULT_SETTLE,
                    std::optional<double> write_timeout = std::nullopt);
    GT1000(const GT1000&) = delete;
    GT1000& operator=(const GT1000&) = delete;

    // ------------------------------------------------- identity and model
    // Asks the unit who it is; sets and returns `dev`, sets `revision`.
    int identify();
    // A "##" line in the link's traffic log; nothing on a link without one.
    void note(std::string_view text) const;
    bool is_core() const;
    std::string model() const;
    std::string label() const;
    bool has_param(std::string_view block, int inst, std::string_view name) const;

    // ------------------------------------------------ unsolicited messages
    void _keep_unsolicited();
    void _unsolicited(sysex::ParsedSysex p);
    void _check_changed() const;
    // Takes what waits on the link, then drops every kept message, or only
    // those at one of `addresses`.
    void discard_unsolicited();
    void discard_unsolicited(std::span<const std::int64_t> addresses);

    // -------------------------------------------------------------- reads
    static std::vector<Piece> _pieces(std::int64_t address, std::int64_t size,
                                      std::span<const int> cuts = {});
    Bytes request(std::int64_t address, std::int64_t size, std::span<const int> cuts = {});
    Bytes _request(std::int64_t address, int size);
    std::map<Piece, Bytes> _fetch_many(const std::vector<Piece>& pieces);
    void _prefetch(const std::vector<Piece>& pieces);
    bool wait_ready(int tries = 40);

    // -------------------------------------------------------- editor mode
    void start_editor();
    void stop_editor();
    void set_running_mode(int mode);
    void set_tuner_type(int kind);
    // (running mode, MODE SWITCH, patch number from 0)
    std::tuple<int, int, std::int64_t> read_state();

    // ------------------------------------------------------------- events
    std::vector<DeviceEvent> poll();
    std::vector<ParamChange> _decode_dt1(std::int64_t addr, std::span<const std::uint8_t> data);
    // (MASTER DELAY TYPE known for the area or none, TIMEx2 known to be "ON")
    std::pair<std::optional<Json>, bool> _mdly(const AreaKey& area) const;

    // -------------------------------------------------- sends and commands
    void send_data(std::int64_t address, std::span<const std::uint8_t> data, int chunk = 128);
    // Waits for a DT1 at one of `addresses` (none: any DT1) for `timeout`
    // seconds (none: write_timeout).
    bool wait_dt1(std::optional<std::span<const std::int64_t>> addresses = std::nullopt,
                  std::optional<double> timeout = std::nullopt);
    bool write_command(int slot);
    bool clear_temp();

    // ------------------------------------------------------------- fields
    std::shared_ptr<Transport> t;
    double timeout;
    double settle;
    double write_timeout;
    int dev;
    std::vector<std::string> skipped;
    // (assign instance, area) -> edits gathered during a whole-patch write
    std::optional<std::map<std::pair<int, AreaKey>, std::vector<std::pair<std::string, Json>>>>
        _assign_defer;
    std::map<std::pair<int, AreaKey>, Bytes> _assign_blocks;
    std::map<AreaKey, std::map<ParamKey, Json>> ctx;
    std::deque<sysex::ParsedSysex> unsolicited;
    std::optional<int> level;
    std::optional<std::array<std::uint8_t, 4>> revision;
    std::optional<int> com_revision;
    // Set by other threads while a read runs on the session's thread.
    std::atomic<bool> watch_patch{false};
    std::atomic<bool> abort_read{false};
    bool _patch_seen = false;
    std::optional<std::pair<std::array<std::uint8_t, 4>, Clock::time_point>> _sent_number;
    double write_gap = 0.0;

    std::string via{gt1000::DEFAULT_VIA};
    int pipeline = gt1000::DEFAULT_PIPELINE;
    int PIPE_BYTES = gt1000::PIPE_BYTES;
    double PIPE_STALL = gt1000::PIPE_STALL;
    int PIPE_RETRIES = gt1000::PIPE_RETRIES;
    std::optional<std::map<Piece, Bytes>> _cache;

private:
    void _keep(sysex::ParsedSysex p);
    void _drop_answers(const std::vector<Piece>& pieces);
    // The next DT1 within `wait` seconds, or none (other frames are dropped).
    std::optional<sysex::ParsedSysex> _next_dt1(double wait);
};

// ------------------------------------------------------------- connect ----

struct ConnectOptions {
    std::shared_ptr<GT1000Simulator> simulator;
    std::optional<double> timeout;  // none or 0: the link's default
    std::optional<std::pair<std::string, std::string>> ports;  // (input, output)
    std::optional<Json> ble;  // {"address": ..., "name": ...}
    std::function<void(int)> ble_step;
};

// Opens the link, builds the session tuned for it, identifies the unit and
// enters editor mode. A failure closes the link it opened.
std::unique_ptr<GT1000> connect(const ConnectOptions& options = {});

namespace gt1000 {

// How connect reaches the real links; tests put doubles in their place.
struct LinkOpeners {
    std::function<std::optional<std::pair<std::string, std::string>>()> find_ports;
    std::function<std::shared_ptr<Transport>(const std::string& in, const std::string& out)>
        open_usb;
    std::function<std::shared_ptr<Transport>(const std::string& address,
                                             const std::optional<std::string>& name,
                                             std::function<void(int)> step)>
        open_ble;
};

namespace testing {
// Replaces the link openers of connect; none restores the real ones.
void set_link_openers(std::optional<LinkOpeners> openers);
// Forgets the address index so that the next use builds it from the
// database in place then.
void reset_index();
}  // namespace testing

}  // namespace gt1000
}  // namespace zelvane::device
