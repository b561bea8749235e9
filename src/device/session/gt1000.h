#pragma once

// The session with one unit over one link: identification, editor mode, reads
// of any memory range (one request at a time or pipelined), the readiness
// wait, data sends and editor commands, and the unit's own messages turned
// into device events. The patch and memory operations add further methods in
// their own source files. The protocol's constants, error kinds, name codes,
// user messages and the block layout have small headers of their own, which
// this one brings in for the session's callers.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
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

#include "device/link/transport.h"
#include "device/protocol/commands.h"
#include "device/protocol/errors.h"
#include "device/protocol/liveset_blocks.h"
#include "device/protocol/name_codes.h"
#include "device/protocol/sysex.h"
#include "device/session/gt1000_index.h"
#include "device/session/gt1000_layout.h"
#include "device/session/gt1000_messages.h"
#include "params/address.h"
#include "params/patch.h"
#include "util/json.h"

namespace zelvane::params::spec {
struct ParamEntry;
}

namespace zelvane::device {

namespace gt1000 {

// Kept unsolicited messages beyond this many make room: the oldest tuner
// reading goes first, then the oldest message that is not a patch change.
inline constexpr std::size_t UNSOLICITED_LIMIT = 1024;

}  // namespace gt1000

class GT1000Simulator;

// One RQ1's worth of memory: (address, size in bytes).
using Piece = std::pair<std::int64_t, int>;

// The session's records of a patch, under the session's own names.
using params::BlockValues;
using params::Patch;
using params::PatchBlocks;
using params::StompboxUse;

// Called with (done, total) after each unit of a long operation.
using Progress = std::function<void(int, int)>;

// User slot -> name text (or preset index -> name text).
using NameList = std::map<int, std::string>;

// One assign edit waiting to be laid into its block: the parameter and its
// raw value.
using AssignEdit = std::pair<const params::spec::ParamEntry*, std::int64_t>;

// A parameter value the unit reported.
struct ParamChange {
    std::string block;
    int inst = 1;
    std::string name;
    Json value;  // the display value (CHAIN ELEMENTs stay raw)
    friend bool operator==(const ParamChange&, const ParamChange&) = default;
};

// What the unit did on its own, as poll reports it; only the members of its
// kind are set.
struct DeviceEvent {
    enum class Kind {
        chain,
        tuner,
        running,
        patch,
        mode,
        names,
        factory_reset,
        stompbox,
        looper,
        tuner_type,
        param,
    };
    Kind kind = Kind::param;
    // "patch": the user slot (1..250) or "preset"
    Json slot;
    // "patch": the patch number from 0; "running", "mode", "looper",
    // "tuner_type": the first data byte
    std::int64_t value = 0;
    std::vector<std::uint8_t> chain;      // "chain": CHAIN ELEMENT1..49
    std::array<TunerReading, 8> tuner{};  // "tuner"
    ParamChange param;                    // "param"
};

namespace gt1000 {
// The kind's name as the unit's messages are spoken of: "chain", "tuner",
// "running", "patch", "mode", "names", "factory_reset", "stompbox",
// "looper", "tuner_type", "param".
std::string_view kind_text(DeviceEvent::Kind kind);
}  // namespace gt1000

class GT1000 {
public:
    using Clock = std::chrono::steady_clock;
    using Bytes = std::vector<std::uint8_t>;
    // A memory area: the temporary patch, a user slot (or "pedalboard").
    using Area = params::address::Area;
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

    // The link the session talks over.
    const std::shared_ptr<Transport>& t() const { return t_; }
    // The device id the session addresses (identify and the unit's own
    // device-id change set it).
    int dev() const { return dev_; }
    // The communication level start_editor read, none before.
    std::optional<int> level() const { return level_; }
    // The unit's software revision from identify, none before or when the
    // reply lacked it.
    const std::optional<std::array<std::uint8_t, 4>>& revision() const { return revision_; }
    // The editor revision start_editor read, none when the unit did not say.
    std::optional<int> com_revision() const { return com_revision_; }

    // ------------------------------------------------ unsolicited messages
    // Takes what waits on the link, then drops every kept message, or only
    // those at one of `addresses`.
    void discard_unsolicited();
    void discard_unsolicited(std::span<const std::int64_t> addresses);

    // -------------------------------------------------------------- reads
    Bytes request(std::int64_t address, std::int64_t size, std::span<const int> cuts = {});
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

    // -------------------------------------------------- sends and commands
    void send_data(std::int64_t address, std::span<const std::uint8_t> data, int chunk = 128);
    // Waits for a DT1 at one of `addresses` (none: any DT1) for `timeout`
    // seconds (none: write_timeout).
    bool wait_dt1(std::optional<std::span<const std::int64_t>> addresses = std::nullopt,
                  std::optional<double> timeout = std::nullopt);
    bool write_command(int slot);
    bool clear_temp();

    // ------------------------------------------------ block and patch reads
    // The display values of one block instance of an area (system blocks
    // ignore the area). Remembers the values for later writes of MASTER
    // DELAY TIME and, for PatchAssign, the block's bytes for assign writes.
    BlockValues read_block(std::string_view block, int inst = 1, const Area& area = Area::temp());
    // The 16-character name of the patch in an area, trailing blanks removed.
    std::string read_name(const Area& area = Area::temp());
    // The whole patch of an area, block by block; a read of the temporary
    // patch adds which blocks use a STOMPBOX memory. `light` leaves out the
    // FX type sub-blocks that no FX block uses and lists them in `pending`.
    Patch read_patch(const Area& area = Area::temp(), bool light = false);
    // BlockKey -> block values for each (block, instance) in order.
    PatchBlocks read_blocks(const std::vector<std::pair<std::string, int>>& items,
                            const Area& area = Area::temp());
    // Forgets the assign blocks read so far, so the next assign write reads
    // its block again.
    void forget_assigns();

    // ------------------------------------------------------------- writes
    // False when the model or the address table lacks the parameter (it is
    // then listed in `skipped`).
    bool write_param(std::string_view block, int inst, std::string_view name, const Json& value,
                     const Area& area = Area::temp());
    void write_chain(std::span<const int> order, const Area& area = Area::temp());
    void write_name(const std::optional<std::string>& name, const Area& area = Area::temp());
    // The name (unless empty) and every parameter of the patch's blocks; the
    // number of parameters accepted.
    int write_patch(const Patch& patch, const Area& area = Area::temp());
    // What the last write_patch (and every write_param since) left out:
    // "Block[inst].PARAM", "SysBlock.PARAM" or "PatchAssign[n]".
    const std::vector<std::string>& skipped() const { return skipped_; }
    // `slot` 1..250 a user patch, 251 + i preset i.
    void select_patch(int slot, bool leave_pedalboard = false);

    // ------------------------------- looper, page, CTL/EXP, tuner, inputs
    bool looper();
    void set_looper(bool on);
    void editor_page(int page);
    // {"PatchCommon": {...}, "SysControl": {...}, "SysControl2": {...}}
    PatchBlocks read_ctl_exp(const Area& area = Area::temp());
    int read_tuner_type();
    std::vector<std::string> read_input_names();
    void write_input_setting(std::string_view name);

    // -------------------------------------------------------- patch names
    // `slots` none: all user slots.
    NameList read_names(const std::optional<std::vector<int>>& slots = std::nullopt,
                        const Progress& progress = {});
    // (user names 1..250, preset names 0..249)
    std::pair<NameList, NameList> read_all_patch_names(const Progress& progress = {});
    NameList read_preset_names();

    // -------------------------------------------- memory areas, raw images
    void pedalboard(bool on = true);
    // `area` "temp", "pedalboard" or a user slot.
    tsl::RawPatchImage read_area(const Area& area, const Progress& progress = {});
    void write_area(const Area& area, const tsl::RawPatchImage& data);
    tsl::RawPatchImage read_slot_raw(int slot);
    // `raw` is a RawPatchImage, or a section image ({"Patch": [...], ...}).
    void write_slot_raw(int slot, const tsl::RawPatchImage& raw);

    // ---------------------------------------------- slot backups, restore
    std::filesystem::path backup_slot(int slot, const std::filesystem::path& folder);
    // All user slots into one "_BACKUP_COMPLETO.json" file in `folder`.
    std::filesystem::path backup_all(const std::filesystem::path& folder,
                                     const Progress& progress = {});
    std::optional<std::filesystem::path> write_temp_to_slot(
        int slot, const std::optional<std::filesystem::path>& backup_dir = std::nullopt);
    // The slots written, ascending.
    std::vector<int> restore(const std::filesystem::path& path, const Progress& progress = {});

    // ----------------------------------------------------- liveset preview
    // Loads a liveset patch into the temporary patch; the unit's patch number
    // afterwards, or none when `cancelled` answered true before a block.
    std::optional<std::int64_t> send_param_set_to_temp(const tsl::ParamSet& param_set,
                                                       std::optional<double> wait = 0.1,
                                                       const std::function<bool()>& cancelled = {});

    // ---------------------------------------------------- STOMPBOX memories
    // `nid` a chain node ("CMP", "FX2" ...); `fx_type` the raw FX TYPE of
    // FX1..FX4.
    std::vector<std::string> stompbox_names(std::string_view nid,
                                            std::optional<int> fx_type = std::nullopt);
    int stompbox_current(std::string_view nid, std::optional<int> fx_type = std::nullopt);
    void stompbox_select(std::string_view nid, std::optional<int> fx_type, int number);
    void stompbox_write(std::string_view nid, std::optional<int> fx_type, int number,
                        std::string_view name);
    void stompbox_copy(std::string_view nid, std::optional<int> fx_type, int number);
    bool wait_stompbox_loaded(std::optional<double> timeout = std::nullopt);
    // NodeId -> memory number in use, for the temporary patch whose block
    // values are `blocks` (may be null).
    StompboxUse read_stompbox_use(const PatchBlocks* blocks = nullptr);

    // ----------------------------------------------------------- settings
    // Set by the link's opener (connect) before the session is used.
    double timeout;                           // seconds a read waits for the unit
    double settle;                            // seconds wait_ready waits before asking
    double write_timeout;                     // seconds a command waits for its confirmation
    double write_gap = 0.0;                   // seconds between two data messages
    std::string via{gt1000::DEFAULT_VIA};     // "usb", "bluetooth" or "sim"
    int pipeline = gt1000::DEFAULT_PIPELINE;  // requests in flight at once; 0: one at a time
    // Set by other threads while a read runs on the session's thread: with
    // `watch_patch`, a patch change on the unit (or `abort_read`) ends the
    // read with PatchChanged.
    std::atomic<bool> watch_patch{false};
    std::atomic<bool> abort_read{false};

private:
    friend class GT1000TestPeer;

    // The unit's own messages kept for the next poll.
    void _keep_unsolicited();
    void _unsolicited(sysex::ParsedSysex p);
    void _keep(sysex::ParsedSysex p);
    void _check_changed() const;
    void _drop_answers(const std::vector<Piece>& pieces);
    // The next DT1 within `wait` seconds, or none (other frames are dropped).
    std::optional<sysex::ParsedSysex> _next_dt1(double wait);

    static std::vector<Piece> _pieces(std::int64_t address, std::int64_t size,
                                      std::span<const int> cuts = {});
    Bytes _request(std::int64_t address, int size);
    std::map<Piece, Bytes> _fetch_many(const std::vector<Piece>& pieces);
    void _prefetch(const std::vector<Piece>& pieces);

    std::vector<ParamChange> _decode_dt1(std::int64_t addr, std::span<const std::uint8_t> data);
    // (MASTER DELAY TYPE known for the area or none, TIMEx2 known to be "ON")
    std::pair<std::optional<Json>, bool> _mdly(const Area& area) const;

    std::vector<Piece> _patch_pieces(const Area& area, bool light = false);
    Patch _read_patch(const Area& area, bool light = false);
    void _write_assign(int inst, const Area& area, const std::vector<AssignEdit>& edits);
    int _write_patch(const Patch& patch, const Area& area);
    NameList _read_all_names(const Progress& progress = {});
    // `area` "temp", "pedalboard" or a user slot.
    std::int64_t _area_address(std::string_view section, std::int64_t offset,
                               const Area& area) const;

    std::shared_ptr<Transport> t_;
    int dev_;
    std::optional<int> level_;
    std::optional<std::array<std::uint8_t, 4>> revision_;
    std::optional<int> com_revision_;
    std::vector<std::string> skipped_;

    int PIPE_BYTES = gt1000::PIPE_BYTES;
    double PIPE_STALL = gt1000::PIPE_STALL;
    int PIPE_RETRIES = gt1000::PIPE_RETRIES;

    // (assign instance, area) -> edits gathered during a whole-patch write
    // (kept in the order each block was first edited)
    std::optional<std::vector<std::pair<std::pair<int, Area>, std::vector<AssignEdit>>>>
        _assign_defer;
    std::map<std::pair<int, Area>, Bytes> _assign_blocks;
    // Area -> the values last read or written there.
    std::map<Area, std::map<ParamKey, Json>> ctx;
    std::deque<sysex::ParsedSysex> unsolicited;
    bool _patch_seen = false;
    // The program's own patch change awaiting its echo: (the data sent, until when).
    std::optional<std::pair<std::array<std::uint8_t, 4>, Clock::time_point>> _sent_number;
    // The pieces of the read under way, fetched ahead (pipelined links).
    std::optional<std::map<Piece, Bytes>> _cache;
};

// ------------------------------------------------------------- connect ----

struct ConnectOptions {
    std::shared_ptr<GT1000Simulator> simulator;
    std::optional<double> timeout;                             // none or 0: the link's default
    std::optional<std::pair<std::string, std::string>> ports;  // (input, output)
    std::optional<Json> ble;                                   // {"address": ..., "name": ...}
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
// While it lives, connect opens its links through `openers`; when it goes,
// the openers it replaced (the real ones, unless guards nest) come back.
class ScopedLinkOpeners {
public:
    explicit ScopedLinkOpeners(LinkOpeners openers);
    ~ScopedLinkOpeners();
    ScopedLinkOpeners(const ScopedLinkOpeners&) = delete;
    ScopedLinkOpeners& operator=(const ScopedLinkOpeners&) = delete;

private:
    std::optional<LinkOpeners> previous_;
};
// Forgets the address index so that the next use builds it from the
// database in place then.
void reset_index();
}  // namespace testing

}  // namespace gt1000
}  // namespace zelvane::device
