#pragma once

// Whole-unit backups and the program's own backups. The unit's memory is
// walked through tables of blocks (system settings, 250 user patches, the
// STOMPBOX memories and their names, the PEDALBOARD patch) into ALL DATA and
// STOMPBOX DATA documents, the JSON formats of the unit maker's editor; these
// are saved as .alb and .stx files, loaded, checked and written back. The
// program's own JSON backups (one slot, all slots, volume levelling,
// PEDALBOARD) are restored and listed here too.
//
// The transfers talk to the unit through the session only and run on the
// device worker thread, one at a time; the tables, files and listings touch
// no device and may run on any thread.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "device/protocol/commands.h"
#include "device/protocol/liveset_blocks.h"
#include "params/address.h"
#include "util/errors.h"
#include "util/json.h"
#include "util/ordered_map.h"

namespace zelvane::device {
class GT1000;
}

namespace zelvane::files::backup {

namespace fs = std::filesystem;
using device::tsl::RawPatchImage;
using params::address::Address;

// ------------------------------------------------------- failure kinds ----

// The caller's cancel predicate turned true; what was written stays written.
class Cancelled : public std::runtime_error {
public:
    Cancelled() : std::runtime_error("cancelado") {}
};

// A backup file or document that cannot be used; the message is for the user.
class BackupError : public ValueError {
public:
    using ValueError::ValueError;
};

// =====================================================================
// Memory tables (backup_tables.cpp)
// =====================================================================

inline constexpr std::string_view FORMAT_REV = "0008";
inline constexpr std::string_view DEVICE = "GT-1000";
// File extensions without the dot, and the kinds kind_of gives.
inline constexpr std::string_view ALB = "alb";
inline constexpr std::string_view STX = "stx";

// A block of the system part, at its stored address (four 7-bit bytes).
struct SystemBlock {
    std::string_view name;
    std::array<int, 4> at;
    int size;
};

// The system part of ALL DATA, in document order: "System_common" first (a
// restore sends it last), "System2_control" after "Setup_efct".
inline constexpr std::array<SystemBlock, 23> SYSTEM_BLOCKS = {{
    {"System_common", {0, 0, 0, 0}, 29},
    {"System_control", {0, 0, 16, 0}, 57},
    {"System_midi", {0, 0, 48, 0}, 27},
    {"System_inout", {0, 0, 64, 0}, 69},
    {"System_efct", {0, 0, 80, 0}, 11},
    {"System_pitch", {0, 0, 96, 0}, 7},
    {"Pcmap_bank(1)", {0, 16, 0, 0}, 512},
    {"Pcmap_bank(2)", {0, 16, 4, 0}, 512},
    {"Pcmap_bank(3)", {0, 16, 8, 0}, 512},
    {"Pcmap_bank(4)", {0, 16, 12, 0}, 512},
    {"Setup_temp", {0, 32, 0, 0}, 4},
    {"Setup_efct", {0, 32, 1, 0}, 6},
    {"System2_control", {0, 0, 112, 0}, 29},
    {"System2_inputSelect(1)", {0, 1, 0, 0}, 17},
    {"System2_inputSelect(2)", {0, 1, 1, 0}, 17},
    {"System2_inputSelect(3)", {0, 1, 2, 0}, 17},
    {"System2_inputSelect(4)", {0, 1, 3, 0}, 17},
    {"System2_inputSelect(5)", {0, 1, 4, 0}, 17},
    {"System2_inputSelect(6)", {0, 1, 5, 0}, 17},
    {"System2_inputSelect(7)", {0, 1, 6, 0}, 17},
    {"System2_inputSelect(8)", {0, 1, 7, 0}, 17},
    {"System2_inputSelect(9)", {0, 1, 8, 0}, 17},
    {"System2_inputSelect(10)", {0, 1, 9, 0}, 17},
}};

// "System_common" is read for 29 bytes but a document holds 49: the missing
// ones come from this tail.
inline constexpr int SYSTEM_COMMON_FULL = 49;
inline constexpr std::array<std::uint8_t, 20> SYSTEM_COMMON_TAIL = {
    0, 0, 1, 12, 0, 0, 1, 15, 0, 0, 2, 1, 0, 3, 13, 11, 0, 3, 13, 10};

// STOMPBOX memories per block; rows of stompBoxPatch and stompBoxCommon.
inline constexpr int STOMPBOX_ROWS = 10;
// Address step from one STOMPBOX row to the next (00 01 00 00).
inline constexpr Address ROW = device::gt1000::detail::addr(0, 1, 0, 0);

// Added to a liveset block's temporary address to reach STOMPBOX row 0, by
// the section part of its name ("", "2", "3").
struct SectionDelta {
    std::string_view part;
    Address delta;
};
inline constexpr std::array<SectionDelta, 3> STOMPBOX_DELTA = {{
    {"", device::gt1000::detail::addr(32, 0, 0, 0)},
    {"2", device::gt1000::detail::addr(32, 29, 0, 0)},
    {"3", device::gt1000::detail::addr(32, 48, 0, 0)},
}};
// Added to a liveset block's temporary address to reach the PEDALBOARD patch.
inline constexpr Address PEDALBOARD_DELTA = device::gt1000::detail::addr(24, 0, 0, 0);

// The STOMPBOX memory name lists: entry prefix, the first two address bytes
// of row 0, and the number of 16-byte names in a row.
struct NameListSpec {
    std::string_view prefix;
    std::array<int, 2> row0;
    int count;
};
inline constexpr std::array<NameListSpec, 3> NAME_LISTS = {{
    {"StompBox_common", {48, 10}, 37},
    {"StompBox_common2", {48, 20}, 7},
    {"StompBox_common3", {48, 40}, 2},
}};
inline constexpr int NAME_SIZE = 16;

// One block of a backup row: its key in the document, its first byte in the
// unit's memory, and how many bytes are read there (and written at most).
struct BackupTableEntry {
    std::string name;
    Address addr = 0;
    int size = 0;
    friend bool operator==(const BackupTableEntry&, const BackupTableEntry&) = default;
};
// The blocks of one row, in the order they are read, written and saved.
using BackupTable = std::vector<BackupTableEntry>;

// Two upper-case hexadecimal digits per byte: 10 gives "0A".
std::vector<std::string> _hex(std::span<const std::uint8_t> data);

// A document's hex list back to bytes: each entry read as hexadecimal text
// and masked to its low 7 bits ("80" gives 0, "0a" 10, "ABC" 60); a JSON
// whole number is read through its decimal text (10 gives 16). ValueError
// for anything else, or when `data` is not a list.
std::vector<std::uint8_t> _bytes(const Json& data);

// A liveset block name split at its first "%": the section part after
// "User_patch" ("", "2", "3") and the tail from the "%" on.
struct NamePrefix {
    std::string part;
    std::string tail;
    friend bool operator==(const NamePrefix&, const NamePrefix&) = default;
};
NamePrefix _prefix(std::string_view name);

// The liveset block names with "User_patch2%efct" moved right before
// "User_patch2%mstDelay": the order of the STOMPBOX and PEDALBOARD tables.
// ValueError when the block list lacks "User_patch2%mstDelay".
std::vector<std::string> patch_order();

BackupTable system_table();
// User patch `slot` (1..250) in the order of the liveset block list;
// ValueError "patch do usuario invalido: <slot>" outside.
BackupTable user_table(int slot);
// STOMPBOX memory row + 1 (row 0..9) of every block, in patch_order.
BackupTable stompbox_table(int row);
BackupTable pedalboard_table();
// The 46 memory names of STOMPBOX row `row`.
BackupTable names_table(int row);

// The initial bytes of a STOMPBOX or names table entry: sixteen blanks for a
// name, else the liveset block's initial bytes (KeyError for an unknown one).
std::vector<std::uint8_t> stompbox_init(std::string_view name);

// =====================================================================
// Transfers between the unit and the documents (backup_transfer.cpp)
// =====================================================================

// Called with (done, total) after each row.
using Progress = std::function<void(int, int)>;
// Asked before each block; true ends the transfer with Cancelled.
using CancelCheck = std::function<bool()>;

// One part of an ALL DATA document: its key, its number of rows, and the
// table of row r (from 0).
struct DocPart {
    std::string_view key;
    int rows;
    std::function<BackupTable(int)> table;
};
// userPatch, stompBoxPatch, stompBoxCommon, then pedalBoardPatch unless the
// current model is the ZI-1000VUVI.
std::vector<DocPart> _parts();

// The unit's whole memory as an AllDataBackup document. Reports (1, total)
// after the system row and once per row after it; total is 272 (271 on the
// ZI-1000VUVI). Device failures pass through; a cancel raises Cancelled.
Json read_all_data(device::GT1000& dev, const Progress& progress = {},
                   const CancelCheck& cancelled = {});

// Writes an AllDataBackup: the system blocks but "System_common", each part's
// rows, and "System_common" last of all. The whole document is turned into
// its block writes before the first one is sent: a document that cannot be
// written whole raises BackupError ("Arquivo inválido: ...") and sends
// nothing.
void write_all_data(device::GT1000& dev, const Json& doc, const Progress& progress = {},
                    const CancelCheck& cancelled = {});

// The STOMPBOX memories and their names as a StompboxBackup; reports (k, 20).
Json read_stompbox_data(device::GT1000& dev, const Progress& progress = {},
                        const CancelCheck& cancelled = {});

// Writes every STOMPBOX memory and name, completing what the document lacks
// from initial values; checked whole before the first send like
// write_all_data. Returns the 4 bytes read at 00 00 00 00 at the end, once
// the unit has answered.
std::vector<std::uint8_t> write_stompbox_data(device::GT1000& dev, const Json& doc,
                                              const Progress& progress = {},
                                              const CancelCheck& cancelled = {});

// =====================================================================
// .alb and .stx files (backup_files.cpp)
// =====================================================================

// The top-level object of a UTF-8 JSON file. BackupError "Arquivo inválido: "
// and the reader's description for a file that cannot be read, is not
// UTF-8, starts with a byte-order mark or is not JSON (the cause nested);
// "Arquivo inválido." for a value that is not an object.
Json _load(const fs::path& path);

// Cuts the MASTER DELAY list (prefix + "%mstDelay") of a row to 48 entries.
void _cut_mst_delay(Json& row, std::string_view prefix);

// An ALL DATA document, converted when its revision is older than 8.
// BackupError "Este arquivo não é um ALL DATA BACKUP da GT-1000." when a
// required key is missing or `device` is not "GT-1000".
Json load_alb(const fs::path& path);
// The same for STOMPBOX DATA ("... STOMPBOX DATA BACKUP da GT-1000.").
Json load_stx(const fs::path& path);

// Writes the known parts, then formatRev "0008" and device "GT-1000", as
// compact UTF-8 JSON without a final line break, replacing the target only
// once the text is on disk. The file system's errors pass through.
fs::path save_alb(const fs::path& path, const Json& doc);
// KeyError when stompBoxPatch or stompBoxCommon is missing.
fs::path save_stx(const fs::path& path, const Json& doc);

// "alb", "stx", or "json" for every other file (case ignored).
std::string kind_of(const fs::path& path);

// =====================================================================
// PEDALBOARD and the program's backups (backup_restore.cpp)
// =====================================================================

// Sends each block of `image` to its PEDALBOARD address, in patch_order; a
// block the image lacks keeps its content in the unit.
void write_pedalboard(device::GT1000& dev, const RawPatchImage& image);

// Reads the PEDALBOARD patch into "<stamp>_PEDALBOARD.json" in `folder`
// (created when missing); returns the file's path.
fs::path backup_pedalboard(device::GT1000& dev, const fs::path& folder);

// Restores a program backup: a levelling backup into its slots, a PEDALBOARD
// backup into the PEDALBOARD, a slot or complete backup through the session.
// Every slot, key and image is checked before the first write. Returns the
// ascending slot numbers written, or the one text "PEDALBOARD".
std::vector<Json> restore_json(device::GT1000& dev, const fs::path& path,
                               const Progress& progress = {});

// =====================================================================
// Descriptions and listing (backup_listing.cpp)
// =====================================================================

// A local date and time, without a time zone.
using LocalTime = std::chrono::local_time<std::chrono::microseconds>;

struct BackupDescription {
    fs::path path;
    std::string kind;  // "alb", "stx" or "json"
    LocalTime when;
    std::string title;
    std::string detail;
    friend bool operator==(const BackupDescription&, const BackupDescription&) = default;
};

// What a list of backups shows for one file; nothing for a file that is no
// backup the program knows or cannot be read. Never raises.
std::optional<BackupDescription> describe(const fs::path& path);

// Every backup directly inside `folder`, newest first (equal times: greater
// path first); empty when the folder does not exist.
std::vector<BackupDescription> list_backups(const fs::path& folder);

// Name entry -> memory name, for STOMPBOX row `row` of a document (an empty
// map past its rows). ValueError for an entry that is not a hex list.
util::OrderedMap<std::string, std::string> stompbox_names(const Json& doc, std::size_t row);

}  // namespace zelvane::files::backup
