#pragma once

// The compact description of the DATA folder (data-src/*.txt) as the
// generator reads it: blocks with their parameters, value labels, model
// marks and initial values, and the layout of blocks in the unit's memory.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "util/json.h"

namespace zelvane::datagen {

namespace fs = std::filesystem;

struct Label {
    std::string text;
    std::int64_t raw = 0;
    std::int64_t count = 1;  // raw values the label stands for
};

struct Param {
    std::string name;
    int offset = 0;  // inside the block, in data bytes
    int width = 1;
    std::vector<Label> labels;
    std::int64_t lo = 0;
    std::int64_t hi = 0;
    std::string mark;  // "gt1000", "core" or empty
    std::vector<std::pair<std::string, std::vector<std::string>>> value_marks;
    std::optional<Json> init;  // display value of the unit's initial patch
    std::optional<std::string> hint;
    std::optional<std::string> unit;
    bool texts = false;  // emit screen value texts for every raw value
    std::string where;   // file:line, for messages
};

struct BlockDef {
    std::string name;
    std::vector<Param> params;
    std::string where;

    const Param* find(const std::string& param) const;
    // End of the farthest parameter; with `model` ("gt1000"/"core") the
    // parameters marked for the other model are left out.
    int size(const std::string& model = "") const;
};

// One placed block instance of a patch section.
struct Placement {
    std::string section;  // "Patch", "Patch2", "Patch3"
    std::string key;      // section-table key
    std::string block;
    int offset = 0;
    bool liveset = true;  // gets a liveset block of its own
};

struct Reserved {
    std::string section;
    int offset = 0;
    int length = 0;
    std::string liveset;  // liveset block name
};

struct LivesetBlock {
    std::string name;
    std::string section;
    int offset = 0;
    int length = 0;
};

struct SystemPlace {
    std::string block;
    std::int64_t base = 0;
    int count = 1;
    std::int64_t stride = 0;
};

struct InitText {
    std::string section;
    int offset = 0;
    std::string text;
};

// ------------------------------------------------- screen tables ----
// Parameters are named; the generator works out their addresses.

// A greying rule's target: a parameter of the trigger's block instance, and
// whether it is disabled (false names it as enabled again).
struct RuleTarget {
    std::string param;
    bool flag = true;
};
struct RuleCase {
    std::vector<std::string> labels;  // trigger values this case is for
    std::vector<RuleTarget> targets;
};
struct RuleDef {
    std::string block;
    int inst = 1;
    std::string trigger;
    std::vector<RuleCase> cases;
    std::vector<RuleTarget> dflt;
    std::string where;
};

// Value texts the screen breaks onto two lines (every instance of the block).
struct LineBreakDef {
    std::string block;
    std::string param;
    std::vector<std::pair<std::string, std::int64_t>> breaks;  // text, first-line length
    std::string where;
};

// The screen's order of a parameter's values (instance 1).
struct OrderDef {
    std::string block;
    std::string param;
    std::vector<std::string> labels;
    std::string where;
};

// What a double click on the knobs of these parameters opens (instance 1).
struct DialKindDef {
    std::string kind;
    std::string block;
    std::vector<std::string> params;
    std::string where;
};

// A number-pad type: "basic", "decimal" or a text pad with its text blocks.
struct PadTypeDef {
    std::string letter;
    std::string kind;
    std::optional<std::int64_t> offset;
    std::vector<std::pair<std::int64_t, std::vector<std::string>>> texts;
    std::string where;
};

// A number-pad dial, at a parameter of instance 1 or reached by its id only.
struct DialDef {
    std::string id;
    std::optional<std::pair<std::string, std::string>> param;  // block, parameter
    std::int64_t min = 0;
    std::int64_t max = 0;
    std::string kind;
    std::optional<std::string> letter;
    std::string where;
};

// A target of the assign catalogue. Its parameter is named; the generator
// works out its address and, unless given, its step range from the parameter.
struct AssignVariantDef {
    std::vector<std::pair<std::int64_t, std::int64_t>> when;  // [TYPE, TIMEx2] raw pairs
    std::int64_t min = 0;
    std::int64_t max = 0;
    std::int64_t ms = 0;
    std::vector<std::string> notes;
};
struct AssignTargetDef {
    std::int64_t value = 0;
    std::string category;
    std::string name;
    std::string kind;
    std::optional<std::tuple<std::string, int, std::string>> param;  // block, instance, name
    std::optional<std::int64_t> min, max, vofs;
    std::optional<double> factor, extra, order;
    std::optional<std::string> id;
    std::optional<std::pair<std::string, std::optional<std::string>>> pad;  // dial, letter
    std::vector<AssignVariantDef> variants;
    std::string where;
};

struct Source {
    std::vector<BlockDef> blocks;  // in source order
    std::vector<Placement> places;
    std::vector<Reserved> reserved;
    std::vector<LivesetBlock> liveset;  // explicit liveset blocks
    std::vector<SystemPlace> system;
    std::vector<InitText> init_texts;
    std::vector<std::string> system_init_blocks;  // blocks of system_init.json, in order
    std::vector<RuleDef> rules;
    std::vector<LineBreakDef> line_breaks;
    std::vector<OrderDef> orders;
    std::vector<DialKindDef> dial_kinds;
    std::vector<PadTypeDef> pad_types;
    std::vector<DialDef> dials;
    std::vector<std::string> assign_categories;
    std::optional<std::int64_t> assign_vof;
    std::vector<AssignTargetDef> assign_targets;

    const BlockDef* find(const std::string& block) const;
};

// Reads every *.txt file of `dir` in name order. Fails with ValueError
// naming the file and line of the first problem.
Source read_source(const fs::path& dir);

}  // namespace zelvane::datagen
