// datacheck: loads a DATA folder through the program's own loader and checks
// that its files agree with each other and with what the program relies on.
//
//   datacheck [DATA-DIR]
//
// Prints the counts and "0 problems", or one line per problem (file, key,
// what is wrong), and exits non-zero when there is a problem.

#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../datagen/keys.h"
#include "device/session/gt1000.h"
#include "facts.h"
#include "files/tsl.h"
#include "params/address.h"
#include "params/display.h"
#include "params/fx_types.h"
#include "params/models.h"
#include "params/spec.h"
#include "params/validate.h"
#include "params/value_adapter.h"
#include "ui/logic/assign_model.h"
#include "ui/logic/chain_topology.h"
#include "ui/logic/disable_rules.h"
#include "ui/logic/initpatch.h"
#include "ui/logic/numpad.h"
#include "ui/logic/screen_layout.h"
#include "ui/logic/typemap.h"
#include "util/json.h"
#include "util/paths.h"
#include "util/text.h"

namespace {

using namespace zelvane;
namespace fs = std::filesystem;

constexpr std::int64_t SECTION_SIZE = 16384;
constexpr std::int64_t MB = 128LL * 128 * 128;  // one step of the first address byte
constexpr std::int64_t PAGE = 128LL * 128;      // one step of the second address byte

const std::vector<std::string> SECTIONS = {"Patch", "Patch2", "Patch3"};
const std::set<std::string> RESERVED = {"_loc", "_plan", "_screen", "_from_raw"};

std::int64_t addr(int a, int b, int c, int d) {
    return a * MB + b * PAGE + c * 128LL + d;
}

std::int64_t temp_base(const std::string& section) {
    const auto it = std::find(SECTIONS.begin(), SECTIONS.end(), section);
    return addr(16, int(it - SECTIONS.begin()), 0, 0);
}

std::string hex(std::int64_t a) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02X %02X %02X %02X", int(a >> 21 & 127), int(a >> 14 & 127),
                  int(a >> 7 & 127), int(a & 127));
    return buf;
}

int max_for_width(int w) {
    return w == 1 ? 127 : (1 << (4 * w)) - 1;
}

struct Location {
    std::string section;  // a patch section or "SYSTEM"
    std::int64_t offset = 0;
};

class Checker {
public:
    explicit Checker(fs::path data) : data_(std::move(data)) {}

    int run() {
        try {
            db_ = &params::spec::load_spec();
        } catch (const std::exception& e) {
            problem("specs", "load",
                    std::string("the program's loader refuses the data: ") + e.what());
            return finish();
        }
        std::size_t params = 0, labels = 0;
        for (const auto& [name, block] : *db_)
            for (const auto& [pname, e] : block) {
                ++params;
                labels += e.values.size();
            }
        std::printf("blocks %zu, parameters %zu, value labels %zu\n", db_->size(), params, labels);
        check_spec_files();
        read_marks();
        build_locations();
        std::printf("locations %zu\n", locations_.size());
        check_locations();
        check_sections();
        check_system();
        check_marks();
        check_value_texts();
        check_screens();
        check_liveset();
        check_system_init();
        check_init_table();
        check_screen_texts();
        check_disable_rules();
        check_screen_tables();
        check_numpad();
        check_assign();
        check_facts();
        check_typemap();
        return finish();
    }

private:
    fs::path data_;
    const params::spec::ParamDatabase* db_ = nullptr;
    const params::models::Marks* marks_ = nullptr;
    // (block, instance) -> location, in the order the program builds it.
    std::vector<std::pair<std::pair<std::string, int>, Location>> locations_;
    std::map<std::string, std::vector<std::int64_t>> system_;  // block -> [base, count, stride]
    std::map<std::int64_t, std::string> param_at_;             // address -> block.param
    int problems_ = 0;

    void problem(const std::string& file, const std::string& key, const std::string& what) {
        std::printf("%s: %s: %s\n", file.c_str(), key.c_str(), what.c_str());
        ++problems_;
    }

    int finish() {
        std::printf("%d problems\n", problems_);
        return problems_ == 0 ? 0 : 1;
    }

    std::optional<Json> read(const std::string& rel, bool required = true) {
        const fs::path p = data_ / rel;
        if (!fs::exists(p)) {
            if (required) problem(rel, "file", "missing");
            return std::nullopt;
        }
        try {
            return util::json::read_file(p);
        } catch (const std::exception& e) {
            problem(rel, "file", e.what());
            return std::nullopt;
        }
    }

    bool is_section_table(const std::string& block) const {
        return std::find(SECTIONS.begin(), SECTIONS.end(), block) != SECTIONS.end();
    }

    const params::spec::ParamEntry* param(const std::string& block, const std::string& name) const {
        const params::spec::Block* b = db_->get(block);
        if (!b) return nullptr;
        auto it = b->find(name);
        return it == b->end() ? nullptr : &it->second;
    }

    int instances(const std::string& block) const {
        auto it = db_->instances.find(block);
        return it == db_->instances.end() ? 1 : it->second;
    }

    // -------------------------------------------------------- spec files ----
    // Checked on the files as written, before the loader renumbers anything.
    void check_spec_files() {
        for (const auto& de : fs::directory_iterator(data_ / "specs")) {
            if (de.path().extension() != ".json") continue;
            const std::string block = de.path().stem().string();
            if (params::spec::SKIP().count(block) || is_section_table(block)) continue;
            const std::string rel = "specs/" + de.path().filename().string();
            const auto doc = read(rel);
            if (!doc) continue;
            if (!doc->is_object()) {
                problem(rel, "file", "not an object");
                continue;
            }
            std::vector<std::pair<int, std::pair<int, std::string>>> spans;  // start, (end, name)
            for (auto it = doc->begin(); it != doc->end(); ++it) {
                const std::string& name = it.key();
                if (!name.empty() && name[0] == '_') continue;
                const Json& v = it.value();
                if (!v.is_object()) {
                    problem(rel, name, "entry is not an object");
                    continue;
                }
                for (auto m = v.begin(); m != v.end(); ++m)
                    if (RESERVED.count(m.key())) problem(rel, name, "reserved key " + m.key());
                params::spec::ParamEntry e;
                try {
                    e = params::spec::ParamEntry::from_json(v, block + "." + name);
                } catch (const std::exception& ex) {
                    problem(rel, name, ex.what());
                    continue;
                }
                if (!e.offset || e.offset->empty()) {
                    problem(rel, name, "no offset");
                    continue;
                }
                int off = 0;
                for (int b : *e.offset) {
                    if (b < 0 || b > 127) problem(rel, name, "offset byte outside 0..127");
                    off = off * 128 + (b & 127);
                }
                const int w = e.width();
                if (w < 1 || w > 4) problem(rel, name, "width outside 1..4");
                if (!e.value_range) {
                    problem(rel, name, "no value_range");
                    continue;
                }
                const auto [lo, hi] = *e.value_range;
                if (lo > hi) problem(rel, name, "lo above hi");
                if (lo < 0) problem(rel, name, "negative raw value");
                if (w >= 1 && w <= 4 && hi > max_for_width(w))
                    problem(rel, name,
                            "hi " + std::to_string(hi) + " does not fit " + std::to_string(w) +
                                " byte(s)");
                // A range label the value plan cannot use as a range would
                // turn every number of that range into a refusal.
                const params::display::ValuePlan& plan = params::display::_plan(e);
                for (const auto& [label, raw] : e.values) {
                    if (raw < lo || raw > hi)
                        problem(rel, name, "label " + label + " outside the value range");
                    const bool planned = std::any_of(
                        plan.ranges.begin(), plan.ranges.end(),
                        [r0 = raw](const params::display::PlanRange& r) { return r.r0 == r0; });
                    if (params::display::parse_range(label) && !planned)
                        problem(
                            rel, name,
                            "range label " + label + " has no regular step over its raw values");
                }
                params::spec::ParamEntry copy =
                    params::spec::ParamEntry::from_json(v, block + "." + name);
                if (params::display::repair_sequence(copy))
                    problem(rel, name, "the load would renumber its labels");
                spans.push_back({off, {off + w, name}});
            }
            std::sort(spans.begin(), spans.end());
            for (std::size_t i = 1; i < spans.size(); ++i)
                if (spans[i].first < spans[i - 1].second.first)
                    problem(rel, spans[i].second.second, "overlaps " + spans[i - 1].second.second);
        }
        if (auto ov = read("overrides.json")) {
            if (!ov->is_object()) problem("overrides.json", "file", "not an object");
        }
    }

    // ------------------------------------------------------------- marks ----
    void read_marks() {
        try {
            marks_ = &params::models::marks();
        } catch (const std::exception& e) {
            problem("model_marks.json", "file", e.what());
        }
    }

    std::string field_mark(const std::string& block, const std::string& name) const {
        if (!marks_) return "";
        const auto mark = params::models::field_model(block, name);
        return mark ? std::string(*mark) : std::string();
    }

    static std::string_view model_name(const std::string& key) {
        return key == "core" ? params::models::CORE : params::models::GT1000;
    }

    // The program's own measure of a block on a model ("gt1000"/"core").
    int block_size(const std::string& block, const std::string& model) const {
        try {
            return params::address::block_size(block, model_name(model));
        } catch (const std::exception&) {
            return 0;
        }
    }

    int offset_of(const params::spec::ParamEntry& e) const {
        int off = 0;
        if (e.offset)
            for (int x : *e.offset) off = off * 128 + (x & 127);
        return off;
    }

    // --------------------------------------------------------- locations ----
    bool located(const std::string& block, int inst) const {
        for (const auto& [k, loc] : locations_)
            if (k.first == block && k.second == inst) return true;
        return false;
    }

    void build_locations() {
        // The section tables as files: their shape and keys.
        for (const std::string& section : SECTIONS) {
            const std::string rel = "specs/" + section + ".json";
            const auto doc = read(rel);
            if (!doc || !doc->is_object()) continue;
            std::set<std::pair<std::string, int>> seen;
            for (auto it = doc->begin(); it != doc->end(); ++it) {
                const std::string& key = it.key();
                if (!key.empty() && key[0] == '_') continue;
                const Json& v = it.value();
                if (!v.is_object() || !v.contains("table") || !v.contains("address") ||
                    !v["table"].is_string() || !v["address"].is_array()) {
                    problem(rel, key, "needs \"table\" and \"address\"");
                    continue;
                }
                const std::string block = v["table"].get<std::string>();
                for (const Json& b : v["address"])
                    if (!b.is_number_integer() || b.get<int>() < 0 || b.get<int>() > 127)
                        problem(rel, key, "address byte outside 0..127");
                if (!db_->contains(block)) {
                    problem(rel, key, "places the unknown block " + block);
                    continue;
                }
                const int inst = datagen::instance_of(key);
                if (instances(block) == 1 && key.find_first_of("0123456789") != std::string::npos)
                    problem(rel, key, "key of a single-instance block carries digits");
                if (inst < 1 || inst > instances(block))
                    problem(rel, key,
                            "instance " + std::to_string(inst) + " outside 1.." +
                                std::to_string(instances(block)));
                if (!seen.insert({block, inst}).second)
                    problem(rel, key,
                            "places " + block + " instance " + std::to_string(inst) + " twice");
            }
        }
        try {
            for (const auto& [k, loc] : params::address::block_locations())
                locations_.push_back({{k.block, k.inst}, {std::string(loc.section), loc.offset}});
            for (const auto& [name, sb] : params::address::system_blocks())
                system_[name] = {sb.base, sb.count, sb.stride};
        } catch (const std::exception& e) {
            problem("specs/Patch*.json", "locations", e.what());
        }
        for (const auto& [name, v] : system_)
            if (!db_->contains(name)) problem("system_blocks.json", name, "no such block");
        // Address of every parameter of every located instance.
        for (const auto& [k, loc] : locations_) {
            const params::spec::Block* b = db_->get(k.first);
            if (!b) continue;
            const std::int64_t base =
                loc.section == "SYSTEM" ? loc.offset : temp_base(loc.section) + loc.offset;
            for (const auto& [name, e] : *b)
                param_at_.emplace(base + offset_of(e), k.first + "." + name);
        }
    }

    void check_locations() {
        // Every instance of every patch block and FX type sub-block.
        std::vector<std::string> need(device::gt1000::PATCH_BLOCKS.begin(),
                                      device::gt1000::PATCH_BLOCKS.end());
        for (const auto& [name, block] : *db_)
            if (name.rfind("PatchFx", 0) == 0 && name != "PatchFx") need.push_back(name);
        for (const std::string& block : need) {
            if (!db_->contains(block)) {
                problem("specs", block, "patch block missing");
                continue;
            }
            for (int i = 1; i <= instances(block); ++i)
                if (!located(block, i))
                    problem("specs/Patch*.json", block + "[" + std::to_string(i) + "]",
                            "has no location");
        }
        for (const auto& [alias_view, base_view] : params::address::SAME_BLOCK_AS) {
            const std::string alias(alias_view), base(base_view);
            if (block_size(alias, "gt1000") > block_size(base, "gt1000"))
                problem("specs/" + alias + ".json", alias,
                        "longer than " + base + ", whose place it shares");
        }
    }

    // Blocks of one section, each instance no longer than the room before
    // the next one; every section no longer than 16384 bytes on both models.
    void check_sections() {
        const std::set<std::string> aliases = [] {
            std::set<std::string> s;
            for (const auto& sb : params::address::SAME_BLOCK_AS) s.insert(std::string(sb.alias));
            return s;
        }();
        // The STOMPBOX select areas belong to no block.
        const std::map<std::string, std::pair<std::int64_t, std::int64_t>> stomp = {
            {"Patch", {128, 104}}, {"Patch2", {0, 17}}, {"Patch3", {0, 37}}};
        for (const std::string& section : SECTIONS) {
            std::vector<std::pair<std::int64_t, std::string>> starts;
            for (const auto& [k, loc] : locations_)
                if (loc.section == section && !aliases.count(k.first))
                    starts.push_back({loc.offset, k.first + "[" + std::to_string(k.second) + "]"});
            starts.push_back({stomp.at(section).first, "STOMPBOX area"});
            std::sort(starts.begin(), starts.end());
            for (std::size_t i = 0; i < starts.size(); ++i) {
                const std::string& what = starts[i].second;
                const std::string block = what.substr(0, what.find('['));
                const std::int64_t size = what == "STOMPBOX area" ? stomp.at(section).second
                                                                  : block_size(block, "gt1000");
                const std::int64_t room = i + 1 < starts.size()
                                              ? starts[i + 1].first - starts[i].first
                                              : SECTION_SIZE - starts[i].first;
                if (size > room)
                    problem("specs/" + section + ".json", what,
                            std::to_string(size) + " bytes but only " + std::to_string(room) +
                                " before " +
                                (i + 1 < starts.size() ? starts[i + 1].second
                                                       : "the end of the section"));
            }
            for (const std::string model : {"gt1000", "core"}) {
                params::models::set_current(model_name(model));
                const int end = params::address::section_size(section);
                params::models::set_current(std::nullopt);
                std::printf("section %-6s %-6s %5d bytes\n", section.c_str(), model.c_str(), end);
                if (end > SECTION_SIZE)
                    problem("specs/" + section + ".json", model, "section longer than 16384 bytes");
            }
        }
    }

    void check_system() {
        struct Span {
            std::int64_t from, to;
            std::string what;
        };
        std::vector<Span> spans = {
            {addr(16, 0, 0, 0), addr(16, 3, 0, 0), "temporary patch"},
            {addr(32, 0, 0, 0), addr(35, 116, 0, 0) + 250 * PAGE, "user patches"},
            {addr(40, 0, 0, 0), addr(40, 3, 0, 0), "pedalboard"},
            {addr(82, 0, 0, 0), addr(82, 0, 62, 64), "patch names"},
            {addr(96, 16, 0, 0), addr(96, 16, 57, 64), "STOMPBOX names"},
            {addr(127, 0, 0, 0), 128 * MB, "command area"},
        };
        for (const auto& [block, v] : system_)
            for (std::int64_t i = 0; i < v[1]; ++i) {
                const std::int64_t from = v[0] + i * v[2];
                spans.push_back({from, from + block_size(block, "gt1000"),
                                 block + "[" + std::to_string(i + 1) + "]"});
            }
        std::sort(spans.begin(), spans.end(),
                  [](const Span& a, const Span& b) { return a.from < b.from; });
        for (std::size_t i = 1; i < spans.size(); ++i)
            if (spans[i].from < spans[i - 1].to)
                problem("system_blocks.json", spans[i].what, "overlaps " + spans[i - 1].what);
        for (const std::string& block : datacheck::system_blocks_in_use())
            if (!system_.count(block))
                problem("system_blocks.json", block, "system block in use has no location");
        if (system_.count("SystemCommon") && system_["SystemCommon"][0] != 0)
            problem("system_blocks.json", "SystemCommon", "must begin at 00 00 00 00");
        if (system_.count("SystemCommon") && system_.count("SysCommon") &&
            system_["SystemCommon"][0] == system_["SysCommon"][0])
            problem("system_blocks.json", "SysCommon", "shares its address with SystemCommon");
        auto expect_at = [&](std::int64_t a, const std::string& what) {
            auto it = param_at_.find(a);
            if (it == param_at_.end() || it->second != what)
                problem("specs", what,
                        "expected at " + hex(a) + ", found " +
                            (it == param_at_.end() ? std::string("nothing") : it->second));
        };
        expect_at(0, "SystemCommon.Patch Number");
        expect_at(5, "SystemCommon.TUNER TYPE");
        expect_at(addr(0, 0, 16, 54), "SysControl.MODE SWITCH");
        if (const auto* e = param("SystemCommon", "Patch Number"); e && e->width() != 4)
            problem("specs/SystemCommon.json", "Patch Number", "must be 4 bytes wide");
        if (const auto* e = param("SysControl", "MODE SWITCH")) {
            auto raw = [&](const std::string& l) {
                auto it = e->values.find(l);
                return it == e->values.end() ? -1 : it->second;
            };
            if (raw("MEMORY") != 0 || raw("PEDALBOARD") != 2)
                problem("specs/SysControl.json", "MODE SWITCH",
                        "needs MEMORY at 0 and PEDALBOARD at 2");
        }
        try {
            std::printf("GT-1000-only addresses %zu\n",
                        params::models::gt1000_only_addresses().size());
        } catch (const std::exception& e) {
            problem("model_marks.json", "addresses", e.what());
        }
        if (instances("SysInputSelect") != 10)
            problem("system_blocks.json", "SysInputSelect", "needs 10 instances");
        if (block_size("SysInputSelect", "gt1000") < 16)
            problem("specs/SysInputSelect.json", "NAME", "needs 16 name bytes");
    }

    void check_marks() {
        if (!marks_) return;
        const std::string rel = "model_marks.json";
        for (const auto& [block, params] : marks_->fields)
            for (const auto& [name, mark] : params) {
                if (!param(block, name)) problem(rel, block + "." + name, "no such parameter");
                if (mark && *mark != "gt1000" && *mark != "core")
                    problem(rel, block + "." + name, "mark is neither gt1000 nor core");
            }
        for (const auto& [block, params] : marks_->values)
            for (const auto& [name, models] : params) {
                const params::spec::ParamEntry* e = param(block, name);
                if (!e) {
                    problem(rel, block + "." + name, "no such parameter");
                    continue;
                }
                for (const auto& [model, raws] : models) {
                    if (model != "gt1000" && model != "core")
                        problem(rel, block + "." + name, "unknown model " + model);
                    for (std::int64_t raw : raws) {
                        bool found = false;
                        for (const auto& [label, r] : e->values) found = found || r == raw;
                        if (!found)
                            problem(rel, block + "." + name,
                                    "marks raw " + std::to_string(raw) + ", which no label has");
                    }
                }
            }
        const auto* knob = param("SysCommon", "KNOB1 SETTING");
        for (const auto& [model, items] : marks_->knob_items) {
            if (model != "gt1000" && model != "core")
                problem(rel, "knob_items." + model, "unknown model");
            for (std::int64_t k : items)
                if (knob && (k < knob->value_range->lo || k > knob->value_range->hi))
                    problem(rel, "knob_items." + model,
                            "item " + std::to_string(k) + " is no knob setting value");
        }
    }

    void check_value_texts() {
        const auto doc = read("value_texts.json");
        if (!doc) return;
        for (auto it = doc->begin(); it != doc->end(); ++it) {
            std::int64_t a = 0;
            try {
                a = std::stoll(it.key());
            } catch (const std::exception&) {
                problem("value_texts.json", it.key(), "key is not a decimal address");
                continue;
            }
            if (!param_at_.count(a))
                problem("value_texts.json", it.key(), "no parameter lies at " + hex(a));
            if (!it.value().is_object()) {
                problem("value_texts.json", it.key(), "not an object");
                continue;
            }
            for (auto r = it.value().begin(); r != it.value().end(); ++r) {
                if (r.key().find_first_not_of("-0123456789") != std::string::npos)
                    problem("value_texts.json", it.key() + "." + r.key(),
                            "raw value is not a decimal integer");
                if (!r.value().is_string())
                    problem("value_texts.json", it.key() + "." + r.key(), "text is not a string");
            }
        }
    }

    void check_screens() {
        const auto doc = read("screens.json");
        if (!doc) return;
        if (!doc->is_object()) {
            problem("screens.json", "file", "not an object");
            return;
        }
        for (auto it = doc->begin(); it != doc->end(); ++it) {
            if (!it.value().is_array()) {
                problem("screens.json", it.key(), "not a list of cases");
                continue;
            }
            for (const Json& c : it.value()) {
                if (!c.is_object() || !c.contains("items") || !c["items"].is_array()) {
                    problem("screens.json", it.key(), "a case without items");
                    continue;
                }
                for (const Json& item : c["items"])
                    if (!item.is_array() || item.size() < 3 || !item[0].is_number_integer() ||
                        !param_at_.count(item[0].get<std::int64_t>()))
                        problem("screens.json", it.key(),
                                "item " + item.dump() + " names no parameter address");
            }
        }
    }

    // ---------------------------------------------------- screen tables ----
    const std::map<std::int64_t, ui::ParamLoc>* index() {
        try {
            return &ui::disable_rules::_by_address();
        } catch (const std::exception& e) {
            problem("specs", "address index", e.what());
            return nullptr;
        }
    }

    // The parameter at a decimal address key of a screen table, or a problem.
    const ui::ParamLoc* resolve(const std::string& rel, const std::string& key) {
        const auto* idx = index();
        if (!idx) return nullptr;
        std::int64_t a = 0;
        if (key.empty() || key.find_first_not_of("0123456789") != std::string::npos) {
            problem(rel, key, "key is not a decimal address");
            return nullptr;
        }
        a = std::stoll(key);
        const auto at = idx->find(a);
        if (at == idx->end()) {
            problem(rel, key, "no parameter starts at " + hex(a));
            return nullptr;
        }
        return &at->second;
    }

    static std::string loc_text(const ui::ParamLoc& loc) {
        return loc.block + "[" + std::to_string(loc.inst) + "]." + loc.name;
    }

    void check_disable_rules() {
        const std::string rel = "disable_rules.json";
        const auto doc = read(rel);
        if (!doc) return;
        try {
            std::printf("disable rules %zu\n", ui::disable_rules::rules().size());
        } catch (const std::exception& e) {
            problem(rel, "load", e.what());
        }
        const auto* idx = index();
        if (!idx || !doc->is_object() || !doc->contains("rules") || !(*doc)["rules"].is_array())
            return;
        // The parameter a reference names, or a problem.
        auto loc_of = [&](const std::string& ref) -> const ui::ParamLoc* {
            try {
                const auto at = idx->find(ui::disable_rules::_addr(*doc, ref));
                if (at != idx->end()) return &at->second;
                problem(rel, ref, "no parameter starts there");
            } catch (const std::exception& e) {
                problem(rel, ref, e.what());
            }
            return nullptr;
        };
        auto check_targets = [&](const Json& map, const std::string& where) {
            if (!map.is_object()) return problem(rel, where, "targets are not an object");
            for (auto t = map.begin(); t != map.end(); ++t) {
                loc_of(t.key());
                if (!t.value().is_boolean())
                    problem(rel, where + " " + t.key(), "flag is not true or false");
            }
        };
        int n = 0;
        for (const Json& rule : (*doc)["rules"]) {
            const std::string where = "rules[" + std::to_string(n++) + "]";
            if (!rule.is_object() || !rule.contains("trigger") || !rule["trigger"].is_string() ||
                !rule.contains("values") || !rule["values"].is_object() ||
                !rule.contains("default")) {
                problem(rel, where, "needs \"trigger\", \"values\" and \"default\"");
                continue;
            }
            const ui::ParamLoc* trigger = loc_of(rule["trigger"].get<std::string>());
            const params::spec::ParamEntry* e =
                trigger ? param(trigger->block, trigger->name) : nullptr;
            for (auto v = rule["values"].begin(); v != rule["values"].end(); ++v) {
                const std::string key = where + ".values." + v.key();
                std::int64_t raw = 0;
                try {
                    std::size_t used = 0;
                    raw = std::stoll(v.key(), &used);
                    if (used != v.key().size()) throw std::invalid_argument(v.key());
                } catch (const std::exception&) {
                    problem(rel, key, "not a decimal raw value");
                    continue;
                }
                if (e && e->value_range && (raw < e->value_range->lo || raw > e->value_range->hi))
                    problem(rel, key, "no raw value of " + loc_text(*trigger));
                check_targets(v.value(), key);
            }
            check_targets(rule["default"], where + ".default");
        }
    }

    void check_screen_tables() {
        std::size_t breaks = 0, orders = 0, kinds = 0;
        if (const auto doc = read("two_line.json", false); doc && doc->is_object()) {
            for (auto it = doc->begin(); it != doc->end(); ++it) {
                resolve("two_line.json", it.key());
                if (!it.value().is_object()) {
                    problem("two_line.json", it.key(), "not an object of texts");
                    continue;
                }
                for (auto t = it.value().begin(); t != it.value().end(); ++t) {
                    ++breaks;
                    const std::int64_t chars = util::text::q(t.key()).size();
                    if (!t.value().is_number_integer() || t.value().get<std::int64_t>() <= 0 ||
                        t.value().get<std::int64_t>() >= chars)
                        problem("two_line.json", it.key() + "." + t.key(),
                                "break " + t.value().dump() + " is not inside the text");
                }
            }
        }
        if (const auto doc = read("param_order.json", false); doc && doc->is_object()) {
            for (auto it = doc->begin(); it != doc->end(); ++it) {
                ++orders;
                const ui::ParamLoc* loc = resolve("param_order.json", it.key());
                const params::spec::ParamEntry* e = loc ? param(loc->block, loc->name) : nullptr;
                if (!it.value().is_array()) {
                    problem("param_order.json", it.key(), "not a list of raw values");
                    continue;
                }
                std::set<std::int64_t> seen;
                for (const Json& raw : it.value()) {
                    if (!raw.is_number_integer()) {
                        problem("param_order.json", it.key(), raw.dump() + " is not a raw value");
                        continue;
                    }
                    const std::int64_t r = raw.get<std::int64_t>();
                    if (!seen.insert(r).second)
                        problem("param_order.json", it.key(), std::to_string(r) + " given twice");
                    if (e && e->value_range && (r < e->value_range->lo || r > e->value_range->hi))
                        problem("param_order.json", it.key(),
                                std::to_string(r) + " is no raw value of " + loc_text(*loc));
                }
            }
        }
        if (const auto doc = read("dial_kinds.json", false); doc && doc->is_object()) {
            for (auto it = doc->begin(); it != doc->end(); ++it) {
                ++kinds;
                resolve("dial_kinds.json", it.key());
                const Json& k = it.value();
                if (!k.is_string() || (k != "none" && k != "list" && k != "numpad"))
                    problem("dial_kinds.json", it.key(),
                            "kind " + k.dump() + " is not \"none\", \"list\" or \"numpad\"");
            }
        }
        // Each through the program's own reader as well.
        for (const auto& [rel, load] : std::vector<std::pair<std::string, std::function<void()>>>{
                 {"two_line.json", [] { (void)ui::screen_layout::_twoline(); }},
                 {"param_order.json", [] { (void)ui::screen_layout::_orders(); }},
                 {"dial_kinds.json", [] { (void)ui::screen_layout::_dblclick(); }}}) {
            try {
                load();
            } catch (const std::exception& e) {
                problem(rel, "load", e.what());
            }
        }
        std::printf("two-line texts %zu, screen orders %zu, double-click kinds %zu\n", breaks,
                    orders, kinds);
    }

    // The widths of the knob ranges screens.json gives an address.
    std::set<std::int64_t> screen_spans(std::int64_t address) {
        std::set<std::int64_t> out;
        const auto doc = read("screens.json", false);
        if (!doc || !doc->is_object()) return out;
        for (const auto& [nid, cases] : doc->items()) {
            if (!cases.is_array()) continue;
            for (const Json& c : cases) {
                if (!c.is_object() || !c.contains("items") || !c["items"].is_array()) continue;
                for (const Json& item : c["items"])
                    if (item.is_array() && item.size() > 4 && item[0] == address &&
                        item[3].is_number_integer() && item[4].is_number_integer())
                        out.insert(item[4].get<std::int64_t>() - item[3].get<std::int64_t>() + 1);
            }
        }
        return out;
    }

    // The assign catalogue: it loads, its numbers are unique, its parameters
    // exist and hold its steps, its categories are the listed ones, every
    // stored value fits TARGET MIN/MAX, its master delay ranges are whole,
    // and the number pad's assign entries name its targets.
    void check_assign() {
        const std::string rel = "assign_targets.json";
        const auto doc = read(rel);
        if (!doc) return;
        const ui::ctl_exp::AssignTargetCatalogue* cat = nullptr;
        try {
            cat = &ui::ctl_exp::assign_data();
            std::printf("assign targets %zu\n", cat->targets.size());
        } catch (const std::exception& e) {
            problem(rel, "load", e.what());
            return;
        }
        std::set<std::int64_t> seen;
        for (const Json& t : (*doc)["targets"])
            if (t.contains("value") && t["value"].is_number_integer() &&
                !seen.insert(t["value"].get<std::int64_t>()).second)
                problem(rel, "targets." + t["value"].dump(), "value given twice");
        const params::spec::ParamEntry* tmin = param(ui::ctl_exp::ASSIGN, "TARGET MIN");
        const std::set<std::string> listed(cat->categories.begin(), cat->categories.end());
        std::set<std::string> used;
        const auto* idx = index();
        for (const ui::ctl_exp::AssignTarget& t : cat->targets) {
            const std::string key = "targets." + std::to_string(t.value);
            if (t.category) {
                used.insert(*t.category);
                if (!listed.count(*t.category))
                    problem(rel, key, "category " + *t.category + " is not listed");
            }
            if (t.addr && idx) {
                const auto at = idx->find(*t.addr);
                if (at == idx->end()) {
                    problem(rel, key, "no parameter starts at " + hex(*t.addr));
                } else if (t.min && t.max && t.vofs) {
                    const auto* e = param(at->second.block, at->second.name);
                    if (e && e->value_range &&
                        (*t.min + *t.vofs < e->value_range->lo ||
                         *t.max + *t.vofs > e->value_range->hi))
                        problem(rel, key, "steps run outside " + loc_text(at->second));
                }
            }
            if (t.variants) {
                bool zero = false;
                for (const auto& v : *t.variants) {
                    for (const auto& w : v.when) zero = zero || (w.first == 0 && w.second == 0);
                    if (v.min > v.ms || v.ms > v.max)
                        problem(rel, key, "variant without min <= ms <= max");
                    if (static_cast<std::int64_t>(v.notes.size()) < v.max - v.ms)
                        problem(rel, key, "variant with fewer notes than steps past ms");
                }
                if (!zero) problem(rel, key, "no variant for [0, 0]");
            }
            try {
                // Every variant's range must fit, not just the one a patch picks.
                const auto fits = [&](const params::Adapter& ad) {
                    for (int k = 0; tmin && tmin->value_range && k < ad.count; ++k) {
                        const double v = ad.value_at(k).get<double>();
                        if (v < double(tmin->value_range->lo) ||
                            v > double(tmin->value_range->hi)) {
                            problem(rel, key,
                                    "stored value " + ad.value_at(k).dump() +
                                        " does not fit TARGET MIN/MAX");
                            return;
                        }
                    }
                };
                if (t.variants && !t.variants->empty()) {
                    for (const auto& v : *t.variants) {
                        ui::ctl_exp::AssignTarget one = t;
                        one.variants = std::vector<ui::ctl_exp::TargetVariant>{v};
                        fits(ui::ctl_exp::target_adapter(one, cat->vof));
                    }
                } else {
                    fits(ui::ctl_exp::target_adapter(t, cat->vof));
                }
            } catch (const std::exception& e) {
                problem(rel, key, std::string("no adapter: ") + e.what());
            }
        }
        for (const std::string& c : cat->categories)
            if (!used.count(c)) problem(rel, "categories", c + " has no target");
        const auto pads = read("numpad_dials.json", false);
        if (!pads || !pads->is_object() || !pads->contains("assign")) return;
        const Json& assign = (*pads)["assign"];
        for (auto it = assign.begin(); assign.is_object() && it != assign.end(); ++it) {
            const std::string key = "assign." + it.key();
            std::int64_t v = -1;
            try {
                std::size_t used_chars = 0;
                v = std::stoll(it.key(), &used_chars);
                if (used_chars != it.key().size()) v = -1;
            } catch (const std::exception&) {
            }
            if (v < 0 || !cat->targets.contains(v))
                problem("numpad_dials.json", key, "is no TARGET value");
            if (it.value().is_object() &&
                !(it.value().contains("md") && it.value()["md"].is_object() &&
                  it.value()["md"].contains("0,0")))
                problem("numpad_dials.json", key, "has no \"0,0\" entry");
        }
    }

    void check_numpad() {
        const std::string rel = "numpad_dials.json";
        const auto doc = read(rel, false);
        if (!doc) return;
        try {
            const ui::numpad::Table& t = ui::numpad::_data();
            std::printf("number-pad dials %zu, pad types %zu\n", t.dials.size(),
                        t.types && t.types->is_object() ? t.types->size() : 0);
        } catch (const std::exception& e) {
            problem(rel, "load", e.what());
        }
        if (!doc->is_object() || !doc->contains("dials") || !(*doc)["dials"].is_object()) {
            problem(rel, "dials", "missing or not an object");
            return;
        }
        const Json types = doc->contains("types") ? (*doc)["types"] : Json::object();
        if (!types.is_object()) problem(rel, "types", "not an object");
        for (auto it = types.begin(); types.is_object() && it != types.end(); ++it)
            if (!it.value().is_object() || !it.value().contains("kind") ||
                !it.value()["kind"].is_string())
                problem(rel, "types." + it.key(), "needs a \"kind\" text");
        for (auto it = (*doc)["dials"].begin(); it != (*doc)["dials"].end(); ++it) {
            const std::string key = "dials." + it.key();
            const Json& d = it.value();
            if (!d.is_array() || d.size() != 5 || !d[0].is_number_integer() ||
                !d[1].is_number_integer() || !d[2].is_string() ||
                !(d[3].is_null() || d[3].is_string()) ||
                !(d[4].is_null() || d[4].is_number_integer())) {
                problem(rel, key, "not [minimum, maximum, kind, letter, address]");
                continue;
            }
            if (d[3].is_string() && !d[3].get<std::string>().empty() &&
                !(types.is_object() && types.contains(d[3].get<std::string>())))
                problem(rel, key, "pad letter " + d[3].get<std::string>() + " is not in types");
            if (d[4].is_null()) continue;
            const std::int64_t a = d[4].get<std::int64_t>();
            const auto* idx = index();
            if (!idx) continue;
            const auto at = idx->find(a);
            if (at == idx->end()) {
                problem(rel, key, "no parameter starts at " + hex(a));
                continue;
            }
            const params::spec::ParamEntry* e = param(at->second.block, at->second.name);
            if (!e) continue;
            const std::int64_t span = d[1].get<std::int64_t>() - d[0].get<std::int64_t>() + 1;
            std::set<std::int64_t> counts = screen_spans(a);
            try {
                counts.insert(params::model::adapter_for(*e).count);
            } catch (const std::exception& ex) {
                problem(rel, key, std::string("no adapter: ") + ex.what());
            }
            if (!counts.count(span))
                problem(rel, key,
                        "span " + std::to_string(span) + " is not the count of " +
                            loc_text(at->second) + " (" +
                            std::to_string(counts.empty() ? 0 : *counts.rbegin()) + ")");
        }
    }

    // The knob and drop-down tables of the effect types name the database's
    // own type labels and parameters.
    void check_typemap() {
        auto need_label = [&](const std::string& block, const std::string& name,
                              const std::string& label, const std::string& table) {
            const params::spec::ParamEntry* e = param(block, name);
            if (e && !e->values.contains(label))
                problem("typemap", table + " " + label, block + "." + name + " has no such label");
        };
        auto need_knob = [&](const std::string& block, const std::string& knob,
                             const std::string& table) {
            if (knob.rfind('@', 0) == 0) {
                const auto s = ui::typemap::special_item(knob);
                if (!s)
                    problem("typemap", table + " " + knob, "unknown item code");
                else if (!param(std::string(s->block), std::string(s->name)))
                    problem("typemap", table + " " + knob, "names no parameter");
            } else if (!param(block, knob)) {
                problem("typemap", table + " " + knob, "no parameter of " + block);
            }
        };
        std::size_t keys = 0;
        for (const auto& [block, table] : ui::typemap::TABLES())
            for (const auto& [type, knobs] : *table) {
                ++keys;
                need_label(block, "TYPE", type, block);
                for (const std::string& k : *knobs) need_knob(block, k, block + " " + type);
            }
        // The FX block's compressor reads the same table.
        for (const auto& [type, knobs] : ui::typemap::COMPRESSOR())
            need_label("PatchFxComp", "TYPE", type, "COMPRESSOR");
        for (const auto& d : ui::typemap::EXTRA_DROPDOWNS()) {
            ++keys;
            const std::string block(d.block);
            need_label(block, "TYPE", std::string(d.type_value), "EXTRA_DROPDOWNS");
            for (const auto& item : d.items)
                need_knob(block, std::string(item.name), "EXTRA_DROPDOWNS");
        }
        for (const auto& o : ui::typemap::FX_OVERRIDES()) {
            ++keys;
            const std::string type(o.fx_type);
            need_label("PatchFx", "TYPE", type, "FX_OVERRIDES");
            const auto sub = params::prompt::fx_type_block(o.fx_type);
            const params::spec::Block* b = sub ? db_->get(std::string(*sub)) : nullptr;
            if (!b) {
                problem("typemap", "FX_OVERRIDES " + type, "no FX sub-block");
                continue;
            }
            const std::string sub_block(*sub);
            if (o.selector) {
                const std::string first = b->empty() ? "" : b->front().first;
                if (std::find(ui::typemap::FX_DROPDOWN.begin(), ui::typemap::FX_DROPDOWN.end(),
                              first) == ui::typemap::FX_DROPDOWN.end())
                    problem("typemap", "FX_OVERRIDES " + type, sub_block + " has no selector");
                else
                    need_label(sub_block, first, std::string(*o.selector), "FX_OVERRIDES " + type);
            }
            for (const std::string& k : *o.knobs) need_knob(sub_block, k, "FX_OVERRIDES " + type);
        }
        std::printf("effect type table keys %zu\n", keys);
    }

    // ----------------------------------------------------------- liveset ----
    void check_liveset() {
        const std::string rel = "tsl_blocks.json";
        try {
            std::printf("liveset blocks %zu\n", files::tsl::blocks().size());
        } catch (const std::exception& e) {
            problem(rel, "file", std::string("the program's loader refuses it: ") + e.what());
        }
        const auto doc = read(rel);
        if (!doc) return;
        if (!doc->is_object() || !doc->contains("blocks") || !(*doc)["blocks"].is_object()) {
            problem(rel, "blocks", "missing");
            return;
        }
        struct Live {
            std::string name, section;
            std::int64_t offset, length;
        };
        std::vector<Live> blocks;
        for (auto it = (*doc)["blocks"].begin(); it != (*doc)["blocks"].end(); ++it) {
            const std::string& name = it.key();
            const Json& v = it.value();
            if (!v.is_object() || !v.contains("addr") || !v.contains("init") ||
                !v["addr"].is_string() || !v["init"].is_string()) {
                problem(rel, name, "needs text members addr and init");
                continue;
            }
            std::int64_t a = 0;
            int n = 0;
            std::string hexaddr = v["addr"].get<std::string>();
            for (std::size_t p = 0; p < hexaddr.size();) {
                const std::size_t q = hexaddr.find(' ', p);
                a = a * 128 + (std::stoi(hexaddr.substr(p, q - p), nullptr, 16) & 127);
                ++n;
                if (q == std::string::npos) break;
                p = q + 1;
            }
            const std::string init = v["init"].get<std::string>();
            if (n != 4) problem(rel, name, "addr is not four bytes");
            if (init.size() % 2 || init.find_first_not_of("0123456789ABCDEF") != std::string::npos)
                problem(rel, name, "init is not upper-case hexadecimal byte pairs");
            for (std::size_t i = 0; i + 1 < init.size(); i += 2)
                if (std::stoi(init.substr(i, 2), nullptr, 16) > 127)
                    problem(rel, name, "init byte above 7F");
            const std::int64_t length = std::int64_t(init.size() / 2);
            std::string section;
            for (const std::string& s : SECTIONS)
                if (a >= temp_base(s) && a < temp_base(s) + SECTION_SIZE) section = s;
            if (section.empty()) {
                problem(rel, name, "address " + hex(a) + " lies in no temporary section");
                continue;
            }
            const std::int64_t off = a - temp_base(section);
            if (off + length > SECTION_SIZE) problem(rel, name, "runs past the end of its section");
            const auto pct = name.find('%');
            const std::string head = name.substr(0, pct);
            if (pct == std::string::npos ||
                (head != "User_patch" && head != "User_patch2" && head != "User_patch3"))
                problem(rel, name,
                        "name must begin with User_patch, User_patch2 or User_patch3 and %");
            else if (head.substr(10) != section.substr(5))
                problem(rel, name, "its digit does not match its section " + section);
            blocks.push_back({name, section, off, length});
        }
        auto find = [&](const std::string& n) -> const Live* {
            for (const Live& l : blocks)
                if (l.name == n) return &l;
            return nullptr;
        };
        auto need = [&](const std::string& n, const std::string& section, std::int64_t off,
                        std::int64_t min_len, std::int64_t exact_len = -1) {
            const Live* l = find(n);
            if (!l) {
                problem(rel, n, "missing");
                return;
            }
            if (off >= 0 && (l->section != section || l->offset != off))
                problem(rel, n, "expected at " + hex(temp_base(section) + off));
            if (l->length < min_len)
                problem(rel, n, "shorter than " + std::to_string(min_len) + " bytes");
            if (exact_len >= 0 && l->length != exact_len)
                problem(rel, n, "must be " + std::to_string(exact_len) + " bytes");
        };
        need("User_patch%common", "Patch", 0, 26);
        need("User_patch%efct", "Patch", -1, 104);
        need("User_patch%efctB", "Patch", -1, 57);
        need("User_patch%mstDelay", "Patch", -1, 49);
        need("User_patch2%efct", "Patch2", -1, 1);
        need("User_patch2%mstDelay", "Patch2", -1, 1);
        need("User_patch2%fx1ChorusBass", "Patch2", -1, 1);
        need("User_patch%stompBox", "Patch", 128, 104, 104);
        need("User_patch2%stompBox", "Patch2", 0, 17, 17);
        need("User_patch3%stompBox", "Patch3", 0, 37, 37);

        // Liveset blocks do not overlap, each lies inside one located block's
        // room (or a STOMPBOX area), and together they cover every parameter.
        const std::set<std::string> aliases = [] {
            std::set<std::string> s;
            for (const auto& sb : params::address::SAME_BLOCK_AS) s.insert(std::string(sb.alias));
            return s;
        }();
        for (const std::string& section : SECTIONS) {
            std::vector<std::pair<std::int64_t, std::int64_t>> starts;  // block starts
            for (const auto& [k, loc] : locations_)
                if (loc.section == section && !aliases.count(k.first))
                    starts.push_back({loc.offset, 0});
            std::sort(starts.begin(), starts.end());
            std::vector<const Live*> mine;
            for (const Live& l : blocks)
                if (l.section == section) mine.push_back(&l);
            std::sort(mine.begin(), mine.end(),
                      [](const Live* a, const Live* b) { return a->offset < b->offset; });
            for (std::size_t i = 1; i < mine.size(); ++i)
                if (mine[i]->offset < mine[i - 1]->offset + mine[i - 1]->length)
                    problem(rel, mine[i]->name, "overlaps " + mine[i - 1]->name);
            for (const Live* l : mine) {
                if (l->name.find("%stompBox") != std::string::npos) continue;
                auto next = std::upper_bound(starts.begin(), starts.end(),
                                             std::make_pair(l->offset, std::int64_t(1)));
                if (next == starts.begin()) {
                    problem(rel, l->name, "lies before every block of its section");
                    continue;
                }
                const std::int64_t room_end = next == starts.end() ? SECTION_SIZE : next->first;
                if (l->offset + l->length > room_end)
                    problem(rel, l->name, "runs into the next block");
            }
            for (const auto& [k, loc] : locations_) {
                if (loc.section != section) continue;
                const params::spec::Block* b = db_->get(k.first);
                if (!b) continue;
                for (const auto& [name, e] : *b) {
                    const std::int64_t at = loc.offset + offset_of(e);
                    bool covered = false;
                    for (const Live* l : mine)
                        covered =
                            covered || (at >= l->offset && at + e.width() <= l->offset + l->length);
                    if (!covered)
                        problem(rel, k.first + "[" + std::to_string(k.second) + "]." + name,
                                "in no liveset block");
                }
            }
        }
    }

    // ------------------------------------------------------ system init ----
    void check_system_init() {
        const auto doc = read("system_init.json", false);
        if (!doc) return;
        for (auto b = doc->begin(); b != doc->end(); ++b)
            for (auto p = b.value().begin(); p != b.value().end(); ++p) {
                const params::spec::ParamEntry* e = param(b.key(), p.key());
                const std::string key = b.key() + "." + p.key();
                if (!e) {
                    problem("system_init.json", key, "no such parameter");
                    continue;
                }
                if (p.value().is_null()) continue;
                if (!p.value().is_number_integer()) {
                    problem("system_init.json", key, "raw value is not an integer");
                    continue;
                }
                const std::int64_t raw = p.value().get<std::int64_t>();
                if (raw < e->value_range->lo || raw > e->value_range->hi)
                    problem("system_init.json", key, "raw value outside the range");
            }
    }

    // The INIT patch: its patch blocks validate as a patch, its system
    // values convert.
    void check_init_table() {
        Json patch = Json::object();
        patch["blocks"] = Json::object();
        auto add_system = [&](const std::string& block, const std::string& name, const Json& v) {
            const params::spec::ParamEntry* e = param(block, name);
            if (!e) return problem("INIT", block + "." + name, "no such parameter");
            try {
                params::validate::to_raw(*e, v);
            } catch (const ValueError& ex) {
                problem("INIT", block + "." + name, ex.what());
            }
        };
        for (const auto& [block, values] : ui::initpatch::INIT()) {
            const bool system = block.rfind("Sys", 0) == 0;
            for (const auto& [name, v] : values) {
                if (system)
                    add_system(block, name, v);
                else
                    patch["blocks"][block][name] = v;
            }
        }
        if (const params::spec::Block* sc = db_->get("SysControl"))
            for (const auto& [name, e] : *sc)
                if (auto v = ui::initpatch::init_value("SysControl", name))
                    add_system("SysControl", name, *v);
        for (const params::validate::Issue& issue : params::validate::validate_patch(patch))
            problem("INIT", issue.path, issue.message);
    }

    // Every parameter's screen texts build (value_texts.json and screens.json
    // readable, every block addressed).
    void check_screen_texts() {
        for (const auto& [block, params] : *db_) {
            if (is_section_table(block)) continue;
            for (const auto& [name, e] : params) {
                const params::display::ScreenTexts& t = params::display::screen_texts(e);
                if (t.error) problem("value_texts.json", block + "." + name, *t.error);
            }
        }
    }

    // ------------------------------------------------------------- facts ----
    void need_param(const std::string& block, const std::string& name, const std::string& why) {
        if (!param(block, name)) problem("specs/" + block + ".json", name, "missing (" + why + ")");
    }

    std::optional<std::int64_t> label_raw(const std::string& block, const std::string& name,
                                          const std::string& label) {
        const params::spec::ParamEntry* e = param(block, name);
        if (!e) return std::nullopt;
        auto it = e->values.find(label);
        if (it == e->values.end()) {
            problem("specs/" + block + ".json", name, "has no label " + label);
            return std::nullopt;
        }
        return it->second;
    }

    void need_mark(const std::string& block, const std::string& name, const std::string& mark) {
        if (field_mark(block, name) != mark)
            problem("model_marks.json", block + "." + name, "should be marked " + mark);
    }

    void check_facts() {
        // FX types and their sub-blocks, numbered as the STOMPBOX memories expect.
        for (const auto& [label_view, sub_view] : params::prompt::FX_TYPE_BLOCK) {
            const std::string label(label_view), sub(sub_view);
            if (!db_->contains(sub)) problem("specs", sub, "FX type sub-block missing");
            label_raw("PatchFx", "TYPE", label);
        }
        const std::vector<std::string> bass = {"CHORUS BASS", "DEFRETTER BASS", "FLANGER BASS",
                                               "OCTAVE BASS", "SLOW GEAR BASS", "TOUCH WAH BASS"};
        std::set<std::int64_t> bass_raws;
        for (const std::string& b : bass)
            if (auto r = label_raw("PatchFx", "TYPE", b)) bass_raws.insert(*r);
        if (bass_raws != std::set<std::int64_t>{26, 27, 28, 29, 30, 31})
            problem("specs/PatchFx.json", "TYPE", "the six bass types must be raw 26 to 31");
        if (auto r = label_raw("PatchFx", "TYPE", "DISTORTION"); r && *r != 32)
            problem("specs/PatchFx.json", "TYPE", "DISTORTION must be raw 32");
        if (const auto* e = param("PatchFx", "TYPE"); e && e->value_range->hi != 33)
            problem("specs/PatchFx.json", "TYPE", "needs exactly the types 0 to 33");

        for (const auto& row : params::models::CORE_ITEMS) {
            const std::string block(row.item.block), name(row.item.parameter);
            need_param(block, name, "ZI-1000VUVI panel item");
            need_mark(block, name, "core");
        }
        for (const params::spec::ParamAlias& a : params::spec::PARAM_ALIAS_LIST())
            need_param(a.block, a.current_name, "parameter alias");
        for (const auto& [block, name] : datacheck::named_params())
            need_param(block, name, "named by the program");
        // The chain's speaker simulators, and the SEND jacks that serve as SUB
        // outputs on the ZI-1000VUVI.
        for (const auto& [nid, name] : ui::chain::SP_PARAM)
            need_param("PatchEfct", std::string(name), "SP TYPE of " + std::string(nid));
        for (const char* jack : {"SEND1 SETTING", "SEND2 SETTING"})
            for (const auto& [setting, pattern] : ui::chain::SR_LABELS)
                label_raw("SysInOut", jack, std::string(setting));
        for (const std::string& f : datacheck::assign_fields())
            need_param("PatchAssign", f, "assign field");

        // The controllers: patch functions and modes, system functions and preferences.
        auto ctl_rows = [&](const std::string& field, const std::string& sname, bool gt_only,
                            bool has_mode) {
            need_param("PatchCommon", field + " Function", "controller");
            if (has_mode) need_param("PatchCommon", field + " Mode", "controller");
            need_param("SysControl", sname + " FUNCTION", "controller");
            need_param("SysControl", sname + " PREFERENCE", "controller");
            if (gt_only) {
                need_mark("PatchCommon", field + " Function", "gt1000");
                if (has_mode) need_mark("PatchCommon", field + " Mode", "gt1000");
            }
        };
        for (int n = 1; n <= 5; ++n)
            ctl_rows("Num" + std::to_string(n), "NUM" + std::to_string(n), n >= 3, true);
        ctl_rows("BankDown", "BANKDOWN", true, true);
        ctl_rows("BankUp", "BANKUP", true, true);
        for (int n = 1; n <= 7; ++n)
            ctl_rows("Ctl" + std::to_string(n), "CTL" + std::to_string(n), n >= 6, true);
        ctl_rows("CNum", "CNUM", true, true);
        ctl_rows("Exp1Sw", "EXP1SW", true, true);
        for (int n = 1; n <= 3; ++n)
            ctl_rows("Exp" + std::to_string(n), "EXP" + std::to_string(n), n == 3, false);
        for (int n = 1; n <= 5; ++n)
            for (const char* s : {" FUNCTION", " MODE", " PREFERENCE"}) {
                const std::string name = "MANUAL NUM" + std::to_string(n) + s;
                need_param("SysControl2", name, "manual mode");
                if (n >= 3) need_mark("SysControl2", name, "gt1000");
            }
        for (const char* led : {"NUM3 ON", "NUM4 ON", "NUM5 ON", "BANKDOWN ON", "BANKUP ON",
                                "EXP1 SW ON", "CUR NUM ON"})
            need_mark("PatchLed", led, "gt1000");
        need_mark("SysCommon", "KNOB6 SETTING", "gt1000");

        // Assign sources and their model marks.
        for (const char* s : {"CURRENT NUMBER", "CTL1"}) label_raw("PatchAssign", "SOURCE", s);
        const std::vector<std::pair<std::string, std::int64_t>> fixed_sources = {
            {"INT PEDAL", 19}, {"WAVE PEDAL", 20}, {"INPUT LEVEL", 21}};
        for (const auto& [label, raw] : fixed_sources)
            if (auto r = label_raw("PatchAssign", "SOURCE", label); r && *r != raw)
                problem("specs/PatchAssign.json", "SOURCE",
                        label + " must be raw " + std::to_string(raw));
        const std::set<std::int64_t> gt_sources =
            marks_ ? params::models::hidden_values("PatchAssign", "SOURCE", params::models::CORE)
                   : std::set<std::int64_t>{};
        for (const char* s : {"CTL6", "CTL7", "EXP3", "EXP1 SW", "NUM3", "NUM4", "NUM5",
                              "CURRENT NUMBER", "BANK UP", "BANK DOWN"})
            if (auto r = label_raw("PatchAssign", "SOURCE", s); r && !gt_sources.count(*r))
                problem("model_marks.json", std::string("PatchAssign.SOURCE ") + s,
                        "should be a GT-1000-only value");
        auto need_hi = [&](const std::string& block, const std::string& name, std::int64_t hi,
                           int width) {
            const params::spec::ParamEntry* e = param(block, name);
            if (!e) return need_param(block, name, "fixed fact");
            if (e->value_range->hi < hi)
                problem("specs/" + block + ".json", name, "must reach " + std::to_string(hi));
            if (width && e->width() != width)
                problem("specs/" + block + ".json", name,
                        "must be " + std::to_string(width) + " bytes wide");
        };
        need_hi("PatchAssign", "TARGET", 998, 4);
        for (const char* s :
             {"ACT RANGE LO", "ACT RANGE HI", "MIDI CC VALUE MIN", "MIDI CC VALUE MAX"})
            need_hi("PatchAssign", s, 16256, 4);
        for (int k = 1; k <= 6; ++k)
            need_hi("SysCommon", "KNOB" + std::to_string(k) + " SETTING", 992, 0);

        // Master delay and delay times.
        for (const char* t : {"ANALOG", "ANALOG ST", "GLITCH", "SDE-3000", "WARP", "MONO"})
            label_raw("PatchMstDelay", "TYPE", t);
        if (const auto* e = param("PatchMstDelay", "TIME");
            e && (e->value_range->lo != 0 || e->value_range->hi != 4018))
            problem("specs/PatchMstDelay.json", "TIME",
                    "must hold 0 to 4018 (milliseconds, then the 18 notes)");
        label_raw("PatchMstDelay2", "TIMEx2", "OFF");
        label_raw("PatchMstDelay2", "TIMEx2", "ON");
        if (const auto* e = param("PatchDelay", "TIME")) {
            bool note1 = false;
            for (const auto& [label, raw] : e->values)
                note1 = note1 || (raw == 2001 && !params::display::parse_range(label));
            if (!note1 || e->value_range->hi < 2001)
                problem("specs/PatchDelay.json", "TIME", "raw 2001 must be the first note");
        }

        // Fixed places of the patch.
        auto need_loc = [&](const std::string& block, int inst, const std::string& section,
                            std::int64_t off) {
            for (const auto& [k, loc] : locations_)
                if (k.first == block && k.second == inst) {
                    if (loc.section != section || loc.offset != off)
                        problem("specs/" + section + ".json", block,
                                "must lie at " + hex(temp_base(section) + off));
                    return;
                }
        };
        need_loc("PatchCommon", 1, "Patch", 0);
        need_loc("PatchEfct", 1, "Patch", 2048);
        need_loc("PatchMstDelay2", 1, "Patch2", 1408);
        for (int n = 1; n <= 16; ++n) need_loc("PatchAssign", n, "Patch", 384 + 64 * (n - 1));
        if (block_size("PatchAssign", "gt1000") > 64)
            problem("specs/PatchAssign.json", "size", "an assign block must fit 64 bytes");
        // The name characters: bytes 0 to 15, named so that block reads,
        // which leave out every "Patch Name..." parameter, pass them over.
        for (int i = 1; i <= 16; ++i) {
            const std::string n = "Patch Name " + std::to_string(i);
            const auto* e = param("PatchCommon", n);
            if (!e)
                need_param("PatchCommon", n, "patch name character");
            else if (offset_of(*e) != i - 1)
                problem("specs/PatchCommon.json", n, "the name is bytes 0 to 15");
        }
        for (int i = 1; i <= 49; ++i) {
            const std::string n = "CHAIN ELEMENT" + std::to_string(i);
            const auto* e = param("PatchEfct", n);
            if (!e) {
                need_param("PatchEfct", n, "chain");
                continue;
            }
            if (offset_of(*e) != 103 + i || e->width() != 1 || e->value_range->lo != 0 ||
                e->value_range->hi != 48)
                problem("specs/PatchEfct.json", n,
                        "must be one byte at " + std::to_string(103 + i) + " with range 0..48");
        }
        const std::map<std::string, int> counts = {
            {"PatchPreamp", 2}, {"PatchDist", 2}, {"PatchEq", 4},     {"PatchNs", 2},
            {"PatchDelay", 4},  {"PatchFx", 4},   {"PatchAssign", 16}};
        for (const auto& [block, n] : counts)
            if (instances(block) != n)
                problem("specs", block, "must have " + std::to_string(n) + " instances");
    }
};

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc > 2) {
            std::fprintf(stderr, "usage: datacheck [DATA-DIR]\n");
            return 2;
        }
        // Everything below reads the folder through the program's own
        // loaders, which take their files from the DATA folder.
        std::optional<util::paths::ScopedDataDir> folder;
        if (argc > 1) folder.emplace(fs::absolute(argv[1]));
        std::printf("DATA: %s\n", params::spec::DATA().string().c_str());
        params::display::set_screen_log_hook({});
        return Checker(params::spec::DATA()).run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "datacheck: %s\n", e.what());
        return 1;
    }
}
