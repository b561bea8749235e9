// The screen tables of the DATA folder, from parameters named in the
// description: greying rules, two-line breaks, display orders, double-click
// kinds and the number-pad dials.

#include <algorithm>

#include "emit.h"
#include "keys.h"
#include "util/errors.h"

namespace zelvane::datagen {
namespace {

[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw ValueError(where + ": " + what);
}

const Param& param_of(const Source& src, const std::string& block, const std::string& name,
                      const std::string& where) {
    const BlockDef* b = src.find(block);
    if (!b) fail(where, "unknown block: " + block);
    const Param* p = b->find(name);
    if (!p) fail(where, "unknown parameter: " + block + "." + name);
    return *p;
}

std::int64_t raw_of(const Param& p, const std::string& label, const std::string& where) {
    for (const Label& l : p.labels)
        if (l.text == label) return l.raw;
    fail(where, p.name + " has no label " + label);
}

// Every located instance of a block: (instance, address of its first byte,
// the key that names it).
struct Instance {
    int inst;
    std::int64_t base;
    std::string key;
};

std::vector<Instance> instances(const Source& src, const std::string& block) {
    std::vector<Instance> out;
    for (const Placement& pl : src.places)
        if (pl.block == block)
            out.push_back({instance_of(pl.key), temp_base(pl.section) + pl.offset, pl.key});
    for (const SystemPlace& sp : src.system)
        if (sp.block == block)
            for (int i = 1; i <= sp.count; ++i)
                out.push_back({i, sp.base + (i - 1) * sp.stride,
                               block + (sp.count > 1 ? std::to_string(i) : "")});
    std::sort(out.begin(), out.end(),
              [](const Instance& a, const Instance& b) { return a.inst < b.inst; });
    return out;
}

Instance instance(const Source& src, const std::string& block, int inst, const std::string& where) {
    for (const Instance& i : instances(src, block))
        if (i.inst == inst) return i;
    fail(where, block + "[" + std::to_string(inst) + "] has no location");
}

std::string address_key(std::int64_t a) {
    return std::to_string(a);
}

void emit_rules(const Source& src, Files& files) {
    Json blocks = Json::object(), rules = Json::array();
    for (const RuleDef& r : src.rules) {
        const Instance at = instance(src, r.block, r.inst, r.where);
        // The file names each block by its address once, under its own key.
        blocks[at.key] = hex_address(at.base);
        auto ref = [&](const std::string& name) {
            return at.key + "|" + std::to_string(param_of(src, r.block, name, r.where).offset);
        };
        auto targets = [&](const std::vector<RuleTarget>& list) {
            Json out = Json::object();
            for (const RuleTarget& t : list) out[ref(t.param)] = t.flag;
            return out;
        };
        const Param& trigger = param_of(src, r.block, r.trigger, r.where);
        Json values = Json::object();
        for (const RuleCase& c : r.cases)
            for (const std::string& label : c.labels)
                values[std::to_string(raw_of(trigger, label, r.where))] = targets(c.targets);
        rules.push_back(
            Json{{"trigger", ref(r.trigger)}, {"values", values}, {"default", targets(r.dflt)}});
    }
    files["disable_rules.json"] = grouped_lines(Json{{"blocks", blocks}, {"rules", rules}});
}

void emit_breaks(const Source& src, Files& files) {
    Json obj = Json::object();
    for (const LineBreakDef& d : src.line_breaks) {
        const Param& p = param_of(src, d.block, d.param, d.where);
        Json breaks = Json::object();
        for (const auto& [text, n] : d.breaks) {
            // Counted in characters, as the knob splits the text.
            const auto chars = std::count_if(text.begin(), text.end(), [](char c) {
                return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
            });
            if (n <= 0 || n >= chars)
                fail(d.where, "break " + std::to_string(n) + " outside " + text);
            breaks[text] = n;
        }
        // A text's breaks are looked up at its own instance.
        for (const Instance& i : instances(src, d.block))
            obj[address_key(i.base + p.offset)] = breaks;
    }
    files["two_line.json"] = member_lines(obj);
}

void emit_orders(const Source& src, Files& files) {
    Json obj = Json::object();
    for (const OrderDef& d : src.orders) {
        const Param& p = param_of(src, d.block, d.param, d.where);
        Json raws = Json::array();
        for (const std::string& label : d.labels) {
            const std::int64_t raw = raw_of(p, label, d.where);
            if (std::find(raws.begin(), raws.end(), Json(raw)) != raws.end())
                fail(d.where, "value given twice: " + label);
            raws.push_back(raw);
        }
        obj[address_key(instance(src, d.block, 1, d.where).base + p.offset)] = raws;
    }
    files["param_order.json"] = member_lines(obj);
}

void emit_kinds(const Source& src, Files& files) {
    Json obj = Json::object();
    for (const DialKindDef& d : src.dial_kinds) {
        if (d.kind != "none" && d.kind != "list" && d.kind != "numpad")
            fail(d.where, "unknown double-click kind: " + d.kind);
        const std::int64_t base = instance(src, d.block, 1, d.where).base;
        for (const std::string& name : d.params)
            obj[address_key(base + param_of(src, d.block, name, d.where).offset)] = d.kind;
    }
    files["dial_kinds.json"] = member_lines(obj);
}

void emit_numpad(const Source& src, Files& files) {
    Json types = Json::object(), dials = Json::object();
    for (const PadTypeDef& t : src.pad_types) {
        Json pad = Json{{"kind", t.kind}};
        if (t.kind != "basic" && t.kind != "decimal") {
            Json texts = Json::array();
            for (const auto& [start, labels] : t.texts)
                texts.push_back(Json::array({start, labels}));
            pad["texts"] = texts;
            pad["offset"] = t.offset.value_or(0);
        }
        types[t.letter] = pad;
    }
    for (const DialDef& d : src.dials) {
        if (dials.contains(d.id)) fail(d.where, "dial given twice: " + d.id);
        if (d.letter && !types.contains(*d.letter))
            fail(d.where, "unknown pad letter: " + *d.letter);
        Json address = nullptr;
        if (d.param) {
            const auto& [block, name] = *d.param;
            address =
                instance(src, block, 1, d.where).base + param_of(src, block, name, d.where).offset;
        }
        dials[d.id] = Json::array(
            {d.min, d.max, d.kind, d.letter ? Json(*d.letter) : Json(nullptr), address});
    }
    Json doc = Json{{"types", types}, {"dials", dials}};
    Json assign = Json::object();
    for (const AssignTargetDef& t : src.assign_targets) {
        if (!t.pad) continue;
        if (!dials.contains(t.pad->first)) fail(t.where, "unknown dial: " + t.pad->first);
        assign[std::to_string(t.value)] =
            Json::array({t.pad->first, t.pad->second ? Json(*t.pad->second) : Json(nullptr)});
    }
    if (!src.assign_targets.empty()) doc["assign"] = assign;
    files["numpad_dials.json"] = grouped_lines(doc);
}

bool is_midi_id(const std::optional<std::string>& id) {
    return id && (*id == "assign-midi-cc-dial" || *id == "assign-midi-pc-dial");
}

// One target per line, in the description's order; "addr" and, where the
// description leaves them out, the step range from the named parameter.
void emit_assign(const Source& src, Files& files) {
    if (src.assign_targets.empty()) return;
    if (!src.assign_vof) fail(src.assign_targets.front().where, "assignvof missing");
    std::string out = "{\n\"vof\": " + std::to_string(*src.assign_vof) +
                      ",\n\"categories\": " + Json(src.assign_categories).dump() +
                      ",\n\"targets\": [\n";
    bool first = true;
    for (const AssignTargetDef& t : src.assign_targets) {
        Json j = Json::object();
        j["value"] = t.value;
        j["category"] = t.category;
        j["name"] = t.name;
        j["kind"] = t.kind;
        const Param* p = nullptr;
        if (t.param) {
            const auto& [block, inst, name] = *t.param;
            p = &param_of(src, block, name, t.where);
            j["addr"] = instance(src, block, inst, t.where).base + p->offset;
        } else {
            j["addr"] = nullptr;
        }
        const bool needs_range = t.kind != "switch" && !is_midi_id(t.id) && t.variants.empty();
        if (needs_range) {
            if (!p && (!t.min || !t.max)) fail(t.where, "min and max needed without a parameter");
            j["min"] = t.min ? *t.min : p->lo;
            j["max"] = t.max ? *t.max : p->hi;
            if (!t.factor) j["vofs"] = t.vofs.value_or(0);
        }
        if (t.factor) j["factor"] = *t.factor;
        if (t.extra) j["extra"] = *t.extra;
        if (t.id) j["id"] = *t.id;
        if (t.order) j["order"] = *t.order;
        if (!t.variants.empty()) {
            Json vs = Json::array();
            for (const AssignVariantDef& v : t.variants) {
                Json when = Json::array();
                for (const auto& [a, b] : v.when) when.push_back(Json::array({a, b}));
                vs.push_back(Json{{"when", when},
                                  {"min", v.min},
                                  {"max", v.max},
                                  {"ms", v.ms},
                                  {"notes", v.notes}});
            }
            j["variants"] = vs;
        }
        out += (first ? "" : ",\n") + j.dump();
        first = false;
    }
    out += "\n]\n}\n";
    files["assign_targets.json"] = out;
}

}  // namespace

void emit_screen(const Source& src, Files& files) {
    emit_rules(src, files);
    emit_breaks(src, files);
    emit_orders(src, files);
    emit_kinds(src, files);
    emit_numpad(src, files);
    emit_assign(src, files);
}

}  // namespace zelvane::datagen
