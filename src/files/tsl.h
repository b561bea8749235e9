#pragma once

// Liveset (.tsl) documents: reading and writing them, patch names, completion
// of paramSets, and the conversion between liveset patches and Patch records
// through the simulated unit.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "device/protocol/liveset_blocks.h"
#include "params/patch.h"
#include "util/errors.h"
#include "util/json.h"
#include "util/ordered_map.h"

namespace zelvane::device {
class GT1000Simulator;
class GT1000;
}  // namespace zelvane::device

namespace zelvane::files::tsl {

namespace fs = std::filesystem;

// The liveset vocabulary of the layer below, under this module's name.
using device::tsl::_section_of;
using device::tsl::blocks;
using device::tsl::HexNumber;
using device::tsl::LivesetBlock;
using device::tsl::LivesetBlockTable;
using device::tsl::param_set_from_raw;
using device::tsl::ParamSet;
using device::tsl::raw_from_param_set;
using device::tsl::RawPatchImage;
using device::tsl::read_hex;
using device::tsl::TslError;

// ===================================================================
// Liveset documents, patch names, completion of paramSets and the
// conversion of patches through the simulated unit (tsl_document.cpp,
// tsl_parse.cpp, tsl_names.cpp, tsl_model.cpp).
// ===================================================================

// ------------------------------------------------------------ documents ----

inline constexpr std::string_view FORMAT_REV = "0008";
inline constexpr std::string_view DEVICE = "GT-1000";
inline constexpr int LISTS = 4;

// One patch of a liveset: its memo (any JSON value, carried unchanged) and its
// bytes.
struct LivesetRow {
    Json memo = "";
    ParamSet param_set;
    friend bool operator==(const LivesetRow&, const LivesetRow&) = default;
};

// The three lists of a document after the patch list, carried unread.
using ExtraLists = std::array<Json, 3>;

struct Liveset {
    Json name;  // taken as the file has it, whatever its type
    std::vector<LivesetRow> rows;
    ExtraLists extra = {Json::array(), Json::array(), Json::array()};
};

// The compact JSON text of any value, as every liveset and backup file is
// written: no blanks, members in their order, characters outside ASCII as
// they are.
std::string dumps(const Json& doc);

// Reads a liveset as rows of paramSets, each completed to the current block
// layout. Fails with TslError for a file that is not a liveset of the unit,
// with the system's file error when it cannot be read.
Liveset read_liveset_full(const fs::path& path);

// Writes rows and at most three extra lists (missing ones are written empty)
// under `name`, replacing the file only once the whole text is on disk.
fs::path write_liveset(const fs::path& path, const Json& name, const std::vector<LivesetRow>& rows,
                       std::span<const Json> extra = {});

// The file's bytes as one JSON value: UTF-8 when they are valid UTF-8, else
// Windows-1252, else ISO-8859-1. Fails with TslError when the text is not
// JSON or begins with a byte-order mark.
Json _load_json(const fs::path& path);

// The checked patch rows of a document (its "data" not yet known to be a
// list). Fails with TslError naming the first fault.
std::vector<LivesetRow> _rows_of(const Json& doc);

// The liveset JSON reader: strict JSON, TslError with a description and the
// place of the first fault.
Json _parse_json(std::string_view text);

// The same, with every paramSet that is an object of lists of hexadecimal
// texts taken out of the tree into `param_sets`; a binary marker whose
// subtype is the index stands in its place.
struct ParsedText {
    Json doc;
    std::vector<ParamSet> param_sets;
};
ParsedText _parse_liveset_text(std::string_view text);

// A liveset's patch rows as the file holds them, after the document checks and
// the cut of older revisions, for the conversion into Patch records.
Liveset _read_rows_for_patches(const fs::path& path);

// Writes a liveset document: the rows as the first list, then three lists.
fs::path _write_document(const fs::path& path, const Json& name,
                         const std::vector<LivesetRow>& rows, std::span<const Json> extra);

// A paramSet as a JSON object and back, as a Patch record's JSON form
// holds the paramSet it was read from.
using params::patch::param_set_from_json;
using params::patch::param_set_to_json;

// ------------------------------------------------------------ names ----

// Only the characters with codes 32 to 127, in order.
std::string ascii_only(std::string_view text);

// The patch name held in the first 16 entries of "User_patch%common", without
// trailing blanks; codes outside 32..126 show as blanks. Fails with
// ValueError for an entry that is not hexadecimal.
std::string patch_name(const ParamSet& param_set);

// Stores the first 16 characters of `name` (blank-padded, codes outside
// 32..127 as blanks) in the name entries as lower-case hexadecimal; adds the
// block from its initial bytes when the paramSet lacks it. Fails with
// std::out_of_range, changing nothing, when the block has fewer than 16
// entries.
ParamSet& set_patch_name(ParamSet& param_set, std::string_view name);

// ------------------------------------------------- completing paramSets ----

// Two upper-case hexadecimal digits (0A, 7F).
std::string hex_byte(int value);

// Completes a paramSet in place to the block table: every missing or empty
// block from its initial bytes, every short one continued from them. A file
// from before the bass chorus block has its common bytes 16 to 25 reset to
// their initial values first. Blocks the table does not know stay.
ParamSet& standardize_model(ParamSet& param_set);

// A new paramSet with every block of the table, in table order, each the
// source's texts (as they are) over the initial bytes, cut to the block's
// length; then standardised. An absent source counts as empty.
ParamSet full_param_set(const ParamSet* source);
inline ParamSet full_param_set(const ParamSet& source) {
    return full_param_set(&source);
}

// ----------------------------------------- conversions through the simulator ----

// Writes every block's initial bytes into the simulated unit.
void _init_memory(device::GT1000Simulator& sim);

// Writes a paramSet's bytes into the simulated unit over what is there: blocks
// the table does not know and values past a block's length are ignored;
// values are masked to 7 bits. ValueError for a text that is not hexadecimal.
void _load_param_set(device::GT1000Simulator& sim, const ParamSet& param_set);

// A session over a simulated unit, for the conversions below: never identified
// (so it works with the GT-1000's blocks), short time-out.
std::unique_ptr<device::GT1000> _device(std::shared_ptr<device::GT1000Simulator> sim);

// The Patch record of a liveset patch: its bytes laid over the initial bytes
// in a simulated unit (a fresh one unless `sim` is given), read back whole
// as device::GT1000::read_patch reads the temporary patch.
params::Patch from_param_set(const ParamSet& param_set,
                             std::shared_ptr<device::GT1000Simulator> sim = nullptr);

// The liveset patch of a Patch record: every block of the table, the record
// written over `base` (or over the initial bytes when there is none or it is
// empty). Bytes no parameter of the record covers keep the base's values.
ParamSet to_param_set(const params::Patch& patch, const ParamSet* base = nullptr);

// A liveset as Patch records, each with the paramSet it came from (`tsl`)
// and the row's memo (`memo`). (liveset name, records).
std::pair<Json, std::vector<params::Patch>> read_tsl(const fs::path& path);

// Writes Patch records as a liveset, each over the paramSet it keeps (`tsl`).
// The liveset name is `name`, else the first record's name, else the
// program's name.
fs::path write_tsl(const fs::path& path, const std::vector<params::Patch>& patches,
                   const std::optional<std::string>& name = std::nullopt);

namespace testing {
using device::tsl::testing::reset_blocks;
}  // namespace testing

}  // namespace zelvane::files::tsl
