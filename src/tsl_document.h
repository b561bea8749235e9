#pragma once

// Liveset files (.tsl) of the unit's own editor software: the document, its
// checks and its exact compact text, and the patch name kept inside a
// paramSet.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/errors.h"
#include "util/json.h"
#include "util/ordered_map.h"

namespace zelvane::tsl {

namespace fs = std::filesystem;

// A liveset that cannot be read; the message is shown to the user and sorted
// by the error log on its words.
class TslError : public ValueError {
public:
    using ValueError::ValueError;
};

// Liveset block name -> the block's bytes as hexadecimal texts.
using ParamSet = util::OrderedMap<std::string, std::vector<std::string>>;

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

// A paramSet as a JSON object and back (for Patch records, which keep the
// paramSet they were read from). The reverse takes only blocks whose values
// are lists of texts.
Json param_set_to_json(const ParamSet& ps);
ParamSet param_set_from_json(const Json& obj);

// A text of a paramSet read as a hexadecimal integer: blanks around it, an
// optional sign, an optional 0x, then hexadecimal digits in either case, any
// number of them.
struct HexNumber {
    bool negative = false;
    bool overflow = false;        // more than 64 bits of magnitude
    std::uint64_t magnitude = 0;  // modulo 2^64 when `overflow`

    // The low 7 bits of the value in two's complement (FF gives 7F, -1 gives 7F).
    int low7() const;
    // The value, held at the int64 limits when it lies beyond them.
    std::int64_t clamped() const;
};
std::optional<HexNumber> read_hex(std::string_view text);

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

}  // namespace zelvane::tsl
