#include "emit.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "keys.h"
#include "params/display.h"
#include "ui/logic/initpatch.h"
#include "util/errors.h"
#include "util/numtext.h"

namespace zelvane::datagen {

namespace {

using util::json::Style;

constexpr std::int64_t SECTION_SIZE = 16384;

std::string one_line(const Json& v) {
    return util::json::dump(v, Style::one_line(false));
}

}  // namespace

std::int64_t temp_base(const std::string& section) {
    const std::int64_t page = section == "Patch"    ? 0
                              : section == "Patch2" ? 1
                              : section == "Patch3" ? 2
                                                    : -1;
    if (page < 0) throw ValueError("unknown section: " + section);
    return 16LL * 128 * 128 * 128 + page * 128 * 128;
}

std::string hex_address(std::int64_t a) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02X %02X %02X %02X", int(a >> 21 & 127), int(a >> 14 & 127),
                  int(a >> 7 & 127), int(a & 127));
    return buf;
}

namespace {

params::spec::ParamEntry entry_of(const Param& p) {
    params::spec::ParamEntry e;
    e.value_range = params::spec::ValueRange{p.lo, p.hi};
    for (const Label& l : p.labels) e.values.insert_or_assign(l.text, l.raw);
    return e;
}

Json spec_entry(const Param& p) {
    Json e = Json::object();
    e["offset"] = Json::array({p.offset / 128, p.offset % 128});
    if (p.width > 1) e["bytes"] = p.width;
    e["value_range"] = Json::array({p.lo, p.hi});
    if (!p.labels.empty()) {
        Json v = Json::object();
        for (const Label& l : p.labels) v[l.text] = l.raw;
        e["values"] = v;
    }
    if (p.hint) e["hint"] = *p.hint;
    if (p.unit) e["unit"] = *p.unit;
    return e;
}

// The raw value of a display value, through the program's own conversion;
// nothing when it refuses the value.
std::optional<std::int64_t> convert(const Param& p, const Json& value) {
    const params::spec::ParamEntry e = entry_of(p);
    try {
        return params::display::to_raw_value(e, value);
    } catch (const ValueError&) {
        return std::nullopt;
    }
}

// The raw value a parameter holds in the unit's initial patch: the INIT
// table's value, else the description's own initial value, else the raw
// value that shows 0 when there is one, else the lowest raw value.
// (The table itself, not init_value: the SysControl entries that init_value
// adds come from the very database being generated.)
std::int64_t initial_raw(const std::string& block, const Param& p) {
    std::optional<Json> v;
    if (const auto* values = ui::initpatch::INIT().get(block))
        if (const Json* j = values->get(p.name)) v = *j;
    if (!v && p.init) v = *p.init;
    if (v) {
        const auto r = convert(p, *v);
        if (!r)
            throw ValueError(p.where + ": initial value does not convert: " + block + "." + p.name +
                             " = " + one_line(*v));
        return *r;
    }
    if (const auto zero = convert(p, Json(0))) return *zero;
    return p.lo;
}

void encode_into(std::vector<int>& mem, std::size_t at, const Param& p, std::int64_t raw,
                 const std::string& what) {
    if (at + std::size_t(p.width) > mem.size())
        throw ValueError(what + ": runs past the end of its section");
    if (p.width == 1) {
        if (raw < 0 || raw > 127) throw ValueError(what + ": value does not fit one byte");
        mem[at] = int(raw);
        return;
    }
    for (int i = 0; i < p.width; ++i)
        mem[at + std::size_t(i)] = int(raw >> (4 * (p.width - 1 - i)) & 15);
}

std::string hex_bytes(const std::vector<int>& mem, int from, int length) {
    std::string out;
    char buf[4];
    for (int i = 0; i < length; ++i) {
        std::snprintf(buf, sizeof buf, "%02X", mem[std::size_t(from + i)]);
        out += buf;
    }
    return out;
}

std::string liveset_name(const std::string& section, const std::string& key) {
    return "User_patch" + section.substr(5) + "%" + key;
}

// The screen text of raw value r covered by label l: the label itself, or for
// a range label the number it shows at r, with the label's unit.
std::string value_text(const Label& l, std::int64_t r, std::int64_t span_end) {
    const auto rng = params::display::parse_range(l.text);
    if (!rng || l.count <= 1) return l.text;
    const double a = rng->a / rng->k, b = rng->b / rng->k;
    const double step = span_end > l.raw ? (b - a) / double(span_end - l.raw) : 0;
    const double v = a + double(r - l.raw) * step;
    return util::numtext::g(v, 6) + rng->unit_text;
}

}  // namespace

std::string member_lines(const Json& obj) {
    if (obj.empty()) return "{}\n";
    std::string out = "{\n";
    bool first = true;
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        if (!first) out += ",\n";
        first = false;
        out += " " + one_line(Json(it.key())) + ": " + one_line(it.value());
    }
    return out + "\n}\n";
}

std::string grouped_lines(const Json& obj) {
    std::string out = "{\n";
    bool first = true;
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        out += std::string(first ? "" : ",\n") + " " + one_line(Json(it.key())) + ": ";
        first = false;
        const Json& group = it.value();
        if (group.empty()) {
            out += one_line(group);
            continue;
        }
        const bool list = group.is_array();
        out += list ? "[\n" : "{\n";
        bool first_inner = true;
        for (auto in = group.begin(); in != group.end(); ++in) {
            out += std::string(first_inner ? "" : ",\n") + "  ";
            first_inner = false;
            if (!list) out += one_line(Json(in.key())) + ": ";
            out += one_line(in.value());
        }
        out += list ? "\n ]" : "\n }";
    }
    return out + "\n}\n";
}

Files emit(const Source& src) {
    Files files;

    // One file per block.
    for (const BlockDef& b : src.blocks) {
        Json obj = Json::object();
        for (const Param& p : b.params) obj[p.name] = spec_entry(p);
        files["specs/" + b.name + ".json"] = member_lines(obj);
    }

    // Section tables, in layout order.
    for (const std::string section : {"Patch", "Patch2", "Patch3"}) {
        Json obj = Json::object();
        for (const Placement& pl : src.places) {
            if (pl.section != section) continue;
            if (obj.contains(pl.key))
                throw ValueError("key given twice in section " + section + ": " + pl.key);
            obj[pl.key] = Json{{"table", pl.block},
                               {"address", Json::array({pl.offset / 128, pl.offset % 128})}};
        }
        files["specs/" + section + ".json"] = member_lines(obj);
    }

    // System blocks.
    {
        Json obj = Json::object();
        for (const SystemPlace& s : src.system)
            obj[s.block] = Json::array({s.base, s.count, s.stride});
        files["system_blocks.json"] = member_lines(obj);
    }

    // Model marks.
    {
        Json fields = Json::object(), values = Json::object();
        for (const BlockDef& b : src.blocks) {
            for (const Param& p : b.params) {
                if (!p.mark.empty()) fields[b.name][p.name] = p.mark;
                for (const auto& [model, labels] : p.value_marks) {
                    Json& list = values[b.name][p.name][model];
                    if (list.is_null()) list = Json::array();
                    for (const std::string& label : labels) {
                        auto it = std::find_if(p.labels.begin(), p.labels.end(),
                                               [&](const Label& l) { return l.text == label; });
                        if (it == p.labels.end())
                            throw ValueError(p.where +
                                             ": model mark names a missing label: " + label);
                        list.push_back(it->raw);
                    }
                }
            }
        }
        std::string text = "{\n \"fields\": {\n";
        bool first = true;
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            text += std::string(first ? "" : ",\n") + "  " + one_line(Json(it.key())) + ": " +
                    one_line(it.value());
            first = false;
        }
        text += "\n },\n \"values\": {\n";
        first = true;
        for (auto it = values.begin(); it != values.end(); ++it) {
            text += std::string(first ? "" : ",\n") + "  " + one_line(Json(it.key())) + ": " +
                    one_line(it.value());
            first = false;
        }
        text += "\n },\n \"knob_items\": {\"gt1000\": [], \"core\": []}\n}\n";
        files["model_marks.json"] = text;
    }

    // The initial patch in memory, section by section.
    std::map<std::string, std::vector<int>> image;
    for (const std::string section : {"Patch", "Patch2", "Patch3"})
        image[section].assign(SECTION_SIZE, 0);
    for (const Placement& pl : src.places) {
        const BlockDef* b = src.find(pl.block);
        for (const Param& p : b->params)
            encode_into(image[pl.section], std::size_t(pl.offset + p.offset), p,
                        initial_raw(b->name, p), p.where + " (" + pl.key + ")");
    }
    for (const InitText& t : src.init_texts)
        for (std::size_t i = 0; i < t.text.size(); ++i)
            image[t.section][std::size_t(t.offset) + i] = t.text[i];

    // Liveset blocks, by address.
    {
        std::vector<LivesetBlock> blocks = src.liveset;
        for (const Placement& pl : src.places)
            if (pl.liveset)
                blocks.push_back({liveset_name(pl.section, pl.key), pl.section, pl.offset,
                                  src.find(pl.block)->size()});
        for (const Reserved& r : src.reserved)
            blocks.push_back({r.liveset, r.section, r.offset, r.length});
        std::sort(blocks.begin(), blocks.end(), [](const LivesetBlock& a, const LivesetBlock& b) {
            return temp_base(a.section) + a.offset < temp_base(b.section) + b.offset;
        });
        Json obj = Json::object();
        for (const LivesetBlock& lb : blocks) {
            if (obj.contains(lb.name)) throw ValueError("liveset block given twice: " + lb.name);
            if (lb.offset + lb.length > SECTION_SIZE)
                throw ValueError(lb.name + ": runs past the end of its section");
            obj[lb.name] = Json{{"addr", hex_address(temp_base(lb.section) + lb.offset)},
                                {"init", hex_bytes(image[lb.section], lb.offset, lb.length)}};
        }
        files["tsl_blocks.json"] = grouped_lines(Json{{"blocks", obj}});
    }

    // Screen value texts of the parameters that ask for them.
    {
        Json obj = Json::object();
        for (const BlockDef& b : src.blocks) {
            for (const Param& p : b.params) {
                if (!p.texts) continue;
                auto pl =
                    std::find_if(src.places.begin(), src.places.end(), [&](const Placement& x) {
                        return x.block == b.name && instance_of(x.key) == 1;
                    });
                if (pl == src.places.end())
                    throw ValueError(p.where + ": texts for a block without a location");
                const std::int64_t addr = temp_base(pl->section) + pl->offset + p.offset;
                Json texts = Json::object();
                for (std::size_t i = 0; i < p.labels.size(); ++i) {
                    const Label& l = p.labels[i];
                    const std::int64_t end = l.raw + l.count - 1;
                    for (std::int64_t r = l.raw; r <= end; ++r)
                        texts[std::to_string(r)] = value_text(l, r, end);
                }
                obj[std::to_string(addr)] = texts;
            }
        }
        files["value_texts.json"] = member_lines(obj);
    }

    // System values of the simulated unit.
    {
        Json obj = Json::object();
        for (const std::string& name : src.system_init_blocks) {
            const BlockDef* b = src.find(name);
            Json vals = Json::object();
            for (const Param& p : b->params) vals[p.name] = initial_raw(b->name, p);
            obj[name] = vals;
        }
        files["system_init.json"] = member_lines(obj);
    }
    emit_screen(src, files);
    return files;
}

}  // namespace zelvane::datagen
