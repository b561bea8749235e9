#pragma once

// What differs between the GT-1000 and the ZI-1000VUVI: the current model,
// the parameters, values and knob items only one of them has, the labels each
// gives its patches, and the extra controls of the ZI-1000VUVI.
//
// Every rule that depends on the model takes it as its last argument; an
// empty text means the current model, and anything but "ZI-1000VUVI" after
// that fall-back gets the GT-1000 rules (so does no model at all).

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <QString>

#include "util/json.h"
#include "util/ordered_map.h"

namespace zelvane::params::models {

inline constexpr std::string_view GT1000 = "GT-1000";
inline constexpr std::string_view CORE = "ZI-1000VUVI";
inline constexpr std::string_view BOTH = "GT-1000 / ZI-1000VUVI";

// The software revision a ZI-1000VUVI gives in its identity reply.
inline constexpr std::array<int, 4> CORE_REVISION = {2, 0, 0, 0};
// FX blocks of the ZI-1000VUVI; higher FX instances exist on the GT-1000 only.
inline constexpr int CORE_FX = 3;
// Knobs the knob settings show for a ZI-1000VUVI.
inline constexpr int CORE_KNOBS = 5;

// The System Program version the program asks each model to run.
const util::OrderedMap<std::string, std::string>& FIRMWARE();

// What may follow a "GT-1000" that is not to be rewritten: "CORE", or a word
// or slash leading to "ZI-1000VUVI" (the text names both models).
inline constexpr std::string_view _OTHER = R"((?!CORE)(?!\s*(?:ou|or|o|e|y|and|/)\s*ZI-1000VUVI))";

// One extra control of a panel.
struct ExtraItem {
    std::string_view block;
    std::string_view parameter;
    std::string_view label;
    std::string_view kind;  // "list" or "knob"
    friend bool operator==(const ExtraItem&, const ExtraItem&) = default;
};
struct CoreItemRow {
    std::string_view nid;  // chain node or system menu page
    ExtraItem item;
};
// The controls some panels show only on a ZI-1000VUVI, in display order.
inline constexpr std::array<CoreItemRow, 14> CORE_ITEMS = {{
    {"DIV1", {"PatchEfct", "ROUTING", "ROUTING", "list"}},
    {"DIV2", {"PatchEfct", "ROUTING", "ROUTING", "list"}},
    {"DIV3", {"PatchEfct", "ROUTING", "ROUTING", "list"}},
    {"MST", {"PatchCommon", "INPUT SETTING L", "INPUT SETTING L", "list"}},
    {"M_INPUT", {"SysSetupEfct", "INPUT_L_SW", "INPUT L", "list"}},
    {"M_INPUT", {"SysControl", "INPUT SETTING L", "SETTING L:", "list"}},
    {"M_INPUT", {"SysSetupEfct", "INPUT LEVEL L", "INPUT LEVEL L", "knob"}},
    {"M_OUT2", {"SysInOut", "SEND1 SETTING", "SEND1 SETTING", "list"}},
    {"M_OUT2", {"SysInOut", "SEND2 SETTING", "SEND2 SETTING", "list"}},
    {"M_HW", {"SysCommon", "CTL 4,5 SETTING", "CTL 4,5 SETTING", "list"}},
    {"M_HW", {"SysEfct", "OUTPUT:GROUND LIFT", "OUTPUT GND LIFT", "list"}},
    {"M_HW", {"SysEfct", "SEND RETURN:GROUND LIFT", "SEND/RETURN GND LIFT", "list"}},
    {"M_HW", {"SysControl2", "DOWN & UP FUNCTION", "\u25BC+\u25B2 FUNCTION", "list"}},
    {"M_HW", {"SysControl2", "UP & CTL1 FUNCTION", "\u25B2+CTL1 FUNCTION", "list"}},
}};

// The model marks of model_marks.json, checked when read.
struct Marks {
    // block -> parameter -> the key of the only model that has it (null: both)
    util::OrderedMap<std::string, util::OrderedMap<std::string, std::optional<std::string>>> fields;
    // block -> parameter -> model key -> raw values only that model has
    util::OrderedMap<
        std::string,
        util::OrderedMap<std::string, util::OrderedMap<std::string, std::vector<std::int64_t>>>>
        values;
    // model key -> knob items only that model has
    util::OrderedMap<std::string, std::vector<std::int64_t>> knob_items;
};

// ------------------------------------------------------- current model ----

// Sets the model in use ("GT-1000", "ZI-1000VUVI") or clears it (nullopt).
// Anything else is a ValueError "modelo desconhecido: '<text>'" and changes
// nothing. Safe to call while other threads read the model.
void set_current(std::optional<std::string_view> model);
std::optional<std::string_view> current();

bool is_core(std::string_view model = {});
// The model, else the current one, else BOTH; a given text comes back as is.
std::string name(std::string_view model = {});
// "core" or "gt1000".
std::string_view _key(std::string_view model = {});

// Rewrites mentions of the GT-1000 for a ZI-1000VUVI; a bare model name, and
// a mention that names both models, stay.
QString localize(const QString& text, std::string_view model = {});
std::string localize(std::string_view text, std::string_view model = {});
inline std::string localize(const char* text, std::string_view model = {}) {
    return localize(std::string_view(text), model);
}
inline std::string localize(const std::string& text, std::string_view model = {}) {
    return localize(std::string_view(text), model);
}
// Only a text is rewritten; any other value comes back unchanged.
Json localize(const Json& value, std::string_view model = {});

std::string_view from_revision(std::span<const int> revision);
std::string_view from_revision(std::span<const std::uint8_t> revision);
inline std::string_view from_revision(std::nullopt_t) {
    return GT1000;
}

// ----------------------------------------------------------- the marks ----

// Read on first use (defaults when the file is absent) and kept. A file of the
// wrong shape fails with a KeyError or ValueError naming the member; a failed
// read keeps nothing.
const Marks& marks();
// The marks of any DATA folder, read and checked the same way, not kept.
std::unique_ptr<Marks> read_marks(const std::filesystem::path& data_dir);

std::optional<std::string_view> field_model(std::string_view block, std::string_view param);
bool available(std::string_view block, std::string_view param, std::string_view model = {});
bool instance_available(std::string_view block, int inst, std::string_view model = {});
bool value_available(std::string_view block, std::string_view param, std::int64_t raw,
                     std::string_view model = {});
std::set<std::int64_t> hidden_values(std::string_view block, std::string_view param,
                                     std::string_view model = {});
bool knob_item_available(std::int64_t index, std::string_view model = {});

// -------------------------------------------------------------- labels ----

std::string slot_label(std::int64_t slot, std::string_view model = {});
std::string preset_label(std::int64_t n, std::string_view model = {});
// The unit's patch number from 0: user patches first, presets after them.
std::string number_label(std::int64_t number, std::string_view model = {});
std::string footswitch_label(std::string_view name, std::string_view model = {});

std::vector<ExtraItem> extra_items(std::string_view nid, std::string_view model = {});

// --------------------------------------------------- GT-1000-only bytes ----

// Every data-byte Address that holds a GT-1000-only parameter (the FX
// instances above CORE_FX and the parameters marked "gt1000"), built once.
const std::unordered_set<std::int64_t>& gt1000_only_addresses();

// True inside the pedalboard area, 28 00 00 00 up to 28 03 00 00.
bool pedalboard_address(std::int64_t address);

namespace testing {
// Forget the marks and the address set so that the next call reads again.
void reset();
}  // namespace testing

}  // namespace zelvane::params::models
