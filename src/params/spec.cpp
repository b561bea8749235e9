#include "params/spec.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#include "params/display.h"
#include "util/errors.h"
#include "util/json.h"
#include "util/parallel.h"
#include "util/paths.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace zelvane::params::spec {
namespace {

using util::json::read_file;

std::string member_text(const std::string& where, const std::string& key) {
    return where + ": " + key;
}

std::vector<int> read_offset(const Json& v, const std::string& where) {
    if (!v.is_array()) throw ValueError(member_text(where, "offset deve ser uma lista"));
    std::vector<int> out;
    out.reserve(v.size());
    for (const auto& b : v) {
        if (!b.is_number_integer())
            throw ValueError(member_text(where, "offset deve ter inteiros"));
        out.push_back(b.get<int>());
    }
    return out;
}

ValueRange read_range(const Json& v, const std::string& where) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number_integer() || !v[1].is_number_integer())
        throw ValueError(member_text(where, "value_range deve ser [lo, hi] inteiros"));
    return {v[0].get<std::int64_t>(), v[1].get<std::int64_t>()};
}

ValueMap read_values(const Json& v, const std::string& where) {
    if (!v.is_object()) throw ValueError(member_text(where, "values deve ser um objeto"));
    ValueMap out;
    out.reserve(v.size());
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (!it.value().is_number_integer())
            throw ValueError(member_text(where, "values[" + it.key() + "] deve ser inteiro"));
        out.insert_or_assign(it.key(), it.value().get<std::int64_t>());
    }
    return out;
}

Json values_json(const ValueMap& values) {
    Json out = Json::object();
    for (const auto& [label, raw] : values) out[label] = raw;
    return out;
}

// Merges `more` into `base`: a label already present keeps its place and takes
// the new raw value; new labels follow in their own order.
void merge_values(ValueMap& base, const ValueMap& more) {
    for (const auto& [label, raw] : more) base.insert_or_assign(label, raw);
}

bool is_comment_key(const std::string& key) {
    return !key.empty() && key[0] == '_';
}

std::string file_sort_key(const std::string& name) {
#if defined(_WIN32)
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return lower;
#else
    return name;
#endif
}

// Override table: block -> parameter -> override object.
using OverrideTable = util::OrderedMap<std::string, util::OrderedMap<std::string, Json>>;

OverrideTable read_overrides(const fs::path& data) {
    const fs::path path = data / "overrides.json";
    const Json doc = read_file(path);
    if (!doc.is_object()) throw ValueError(path.string() + ": deve ser um objeto");
    OverrideTable table;
    for (auto b = doc.begin(); b != doc.end(); ++b) {
        if (!b.value().is_object())
            throw ValueError(path.string() + ": " + b.key() + " deve ser um objeto");
        auto& block = table[b.key()];
        for (auto p = b.value().begin(); p != b.value().end(); ++p) {
            if (!p.value().is_object())
                throw ValueError(path.string() + ": " + b.key() + "." + p.key() +
                                 " deve ser um objeto");
            block.insert_or_assign(p.key(), p.value());
        }
    }

    const fs::path ui_path = data / "overrides_ui.json";
    if (!fs::exists(ui_path)) return table;
    const Json ui = read_file(ui_path);
    if (!ui.is_object()) throw ValueError(ui_path.string() + ": deve ser um objeto");
    for (auto b = ui.begin(); b != ui.end(); ++b) {
        if (is_comment_key(b.key())) continue;
        if (!b.value().is_object())
            throw ValueError(ui_path.string() + ": " + b.key() + " deve ser um objeto");
        auto& block = table[b.key()];
        for (auto p = b.value().begin(); p != b.value().end(); ++p) {
            const std::string where = ui_path.string() + ": " + b.key() + "." + p.key();
            const Json& member = p.value();
            if (!member.is_object()) throw ValueError(where + " deve ser um objeto");
            for (const char* key : {"values", "value_range"})
                if (!member.contains(key)) throw KeyError(where + ": falta \"" + key + "\"");
            Json& ov = block[p.key()];
            if (ov.is_null()) ov = Json::object();
            ValueMap merged = ov.contains("values") ? read_values(ov["values"], where) : ValueMap{};
            merge_values(merged, read_values(member["values"], where));
            ov["values"] = values_json(merged);
            ov["value_range"] = member["value_range"];
        }
    }
    return table;
}

void apply_overrides(ParamDatabase& db, const OverrideTable& table) {
    for (const auto& [block_name, params] : table) {
        if (is_comment_key(block_name)) continue;
        Block* block = db.get(block_name);
        if (block == nullptr) throw KeyError("overrides.json: bloco desconhecido: " + block_name);
        for (const auto& [param_name, ov] : params) {
            if (is_comment_key(param_name)) continue;
            const std::string where = "overrides.json: " + block_name + "." + param_name;
            ParamEntry* entry = block->get(param_name);
            if (entry == nullptr) {
                for (const char* key : {"offset", "value_range"})
                    if (!ov.contains(key)) throw KeyError(where + ": falta \"" + key + "\"");
                ParamEntry added;
                added.offset = read_offset(ov["offset"], where);
                added.value_range = read_range(ov["value_range"], where);
                entry = &block->insert_or_assign(param_name, std::move(added));
            }
            if (ov.contains("value_range"))
                entry->value_range = read_range(ov["value_range"], where);
            if (ov.contains("hint")) entry->hint = util::json::to_text(ov["hint"]);
            if (ov.contains("unit")) entry->unit = util::json::to_text(ov["unit"]);
            const ValueMap ov_values =
                ov.contains("values") ? read_values(ov["values"], where) : ValueMap{};
            if (ov.contains("replace_values") && util::json::truthy(ov["replace_values"])) {
                if (!ov.contains("values")) throw KeyError(where + ": falta \"values\"");
                entry->values = ov_values;
            } else {
                merge_values(entry->values, ov_values);
            }
        }
    }
}

void fx_instances(ParamDatabase& db, const fs::path& data) {
    for (const auto& [name, block] : db)
        if (name.rfind("PatchFx", 0) == 0) db.instances.insert_or_assign(name, 4);
    const fs::path path = data / "system_blocks.json";
    if (!fs::exists(path)) return;
    const Json doc = read_file(path);
    if (!doc.is_object()) throw ValueError(path.string() + ": deve ser um objeto");
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (is_comment_key(it.key())) continue;
        const Json& v = it.value();
        if (!v.is_array() || v.size() != 3 || !v[1].is_number_integer())
            throw ValueError(path.string() + ": " + it.key() +
                             " deve ser uma lista [base, count, stride]");
        const int count = v[1].get<int>();
        if (count > 1) db.instances.insert_or_assign(it.key(), count);
    }
}

void tuner_labels(ParamDatabase& db) {
    for (auto& [block_name, block] : db) {
        for (auto& [param_name, entry] : block) {
            ValueMap& values = entry.values;
            if (values.empty() || !values.contains("TUNER")) continue;
            std::string numbered;
            for (const auto& [label, raw] : values)
                if (label.rfind("TUNER (", 0) == 0) {
                    numbered = label;
                    break;
                }
            if (numbered.empty()) continue;
            ValueMap renamed;
            renamed.reserve(values.size());
            for (const auto& [label, raw] : values) {
                const std::string& name = label == "TUNER"    ? std::string("TUNER/MANUAL")
                                          : label == numbered ? std::string("TUNER")
                                                              : label;
                renamed.insert_or_assign(name, raw);
            }
            values = std::move(renamed);
        }
    }
}

Block read_block(const fs::path& p) {
    const std::string block_name = p.stem().string();
    const Json doc = read_file(p);
    if (!doc.is_object()) throw ValueError(p.string() + ": deve ser um objeto");
    Block block;
    block.reserve(doc.size());
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (is_comment_key(it.key())) continue;
        block.insert_or_assign(it.key(),
                               ParamEntry::from_json(it.value(), block_name + "." + it.key()));
    }
    return block;
}

util::BuildOnce<ParamDatabase>& database_slot() {
    static util::BuildOnce<ParamDatabase> slot;
    return slot;
}

}  // namespace

// ---------------------------------------------------------------- entry ----

bool ParamEntry::has(const std::string& key) const {
    if (key == "offset") return offset.has_value();
    if (key == "bytes") return bytes.has_value();
    if (key == "value_range") return value_range.has_value();
    if (key == "values" || key == "_loc") return true;
    if (key == "hint") return hint.has_value();
    if (key == "unit") return unit.has_value();
    return extra.contains(key);
}

Json ParamEntry::get(const std::string& key) const {
    if (key == "offset") return offset ? Json(*offset) : Json();
    if (key == "bytes") return bytes ? Json(*bytes) : Json();
    if (key == "value_range")
        return value_range ? Json::array({value_range->lo, value_range->hi}) : Json();
    if (key == "values") return values_json(values);
    if (key == "hint") return hint ? Json(*hint) : Json();
    if (key == "unit") return unit ? Json(*unit) : Json();
    if (key == "_loc") return Json::array({loc.first, loc.second});
    auto it = extra.find(key);
    return it == extra.end() ? Json() : *it;
}

Json ParamEntry::to_json() const {
    Json out = Json::object();
    if (offset) out["offset"] = *offset;
    if (bytes) out["bytes"] = *bytes;
    if (value_range) out["value_range"] = Json::array({value_range->lo, value_range->hi});
    out["values"] = values_json(values);
    if (hint) out["hint"] = *hint;
    if (unit) out["unit"] = *unit;
    for (auto it = extra.begin(); it != extra.end(); ++it) out[it.key()] = it.value();
    return out;
}

ParamEntry ParamEntry::from_json(const Json& obj, const std::string& where) {
    if (!obj.is_object()) throw ValueError(where + ": deve ser um objeto");
    ParamEntry e;
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        const std::string& key = it.key();
        const Json& v = it.value();
        if (key == "offset") {
            e.offset = read_offset(v, where);
        } else if (key == "bytes") {
            if (!v.is_number_integer()) throw ValueError(where + ": bytes deve ser inteiro");
            e.bytes = v.get<int>();
        } else if (key == "value_range") {
            e.value_range = read_range(v, where);
        } else if (key == "values") {
            e.values = read_values(v, where);
        } else if (key == "hint") {
            e.hint = util::json::to_text(v);
        } else if (key == "unit") {
            e.unit = util::json::to_text(v);
        } else {
            e.extra[key] = v;
        }
    }
    return e;
}

// ------------------------------------------------------------- database ----

std::unique_ptr<ParamDatabase> build_database(const fs::path& data) {
    auto db = std::make_unique<ParamDatabase>();
    db->instances = BASE_INSTANCES();

    const fs::path specs = data / "specs";
    std::vector<fs::path> files;
    for (const auto& de : fs::directory_iterator(specs)) {
        const fs::path& p = de.path();
        if (p.extension() == ".json") files.push_back(p);
    }
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return file_sort_key(a.filename().string()) < file_sort_key(b.filename().string());
    });

    files.erase(
        std::remove_if(files.begin(), files.end(),
                       [](const fs::path& p) { return SKIP().count(p.stem().string()) > 0; }),
        files.end());
    // Parsing dominates the load and the files are independent.
    std::vector<Block> blocks(files.size());
    util::parallel_for(files.size(), [&](std::size_t i) { blocks[i] = read_block(files[i]); });
    for (std::size_t i = 0; i < files.size(); ++i)
        db->insert_or_assign(files[i].stem().string(), std::move(blocks[i]));

    apply_overrides(*db, read_overrides(data));
    fx_instances(*db, data);
    tuner_labels(*db);

    for (const ParamAlias& alias : PARAM_ALIAS_LIST()) {
        Block* block = db->get(alias.block);
        if (block && block->contains(alias.old_name) && block->contains(alias.current_name))
            block->erase(alias.old_name);
    }

    // Each entry is finished on its own, so blocks can be done side by side.
    util::parallel_for(db->size(), [&](std::size_t i) {
        auto& [block_name, block] = *(db->begin() + std::ptrdiff_t(i));
        for (auto& [param_name, entry] : block) {
            entry.loc = {block_name, param_name};
            if (entry.value_range) display::repair_sequence(entry);
        }
    });
    return db;
}

const ParamDatabase& load_spec() {
    return database_slot().get([] { return build_database(DATA()); });
}

fs::path DATA() {
    return util::paths::data_dir();
}

const InstanceMap& BASE_INSTANCES() {
    static const InstanceMap table = {
        {"PatchPreamp", 2}, {"PatchDist", 2}, {"PatchEq", 4},      {"PatchNs", 2},
        {"PatchDelay", 4},  {"PatchFx", 4},   {"PatchAssign", 16},
    };
    return table;
}

const InstanceMap& INSTANCES() {
    if (const ParamDatabase* db = database_slot().peek()) return db->instances;
    return BASE_INSTANCES();
}

const std::set<std::string>& SKIP() {
    static const std::set<std::string> skip = {"base-addresses", "ChainElement"};
    return skip;
}

const std::vector<ParamAlias>& PARAM_ALIAS_LIST() {
    static const std::vector<ParamAlias> list = {
        {"PatchEfct", "FX EXPANSION(*)", "FX EXPANSION"},
        {"PatchEfct", "MAIN CH SELECT(*)", "MAIN CH SELECT"},
        {"PatchEfct", "SUB CH SELECT(*)", "SUB CH SELECT"},
        {"PatchEfct", "ROUTING(**)", "ROUTING"},
        {"PatchCommon", "N/A(fixed value)15", "INPUT SETTING L"},
    };
    return list;
}

const std::map<std::pair<std::string, std::string>, std::string>& PARAM_ALIAS() {
    static const auto table = [] {
        std::map<std::pair<std::string, std::string>, std::string> m;
        for (const auto& a : PARAM_ALIAS_LIST()) m[{a.block, a.old_name}] = a.current_name;
        return m;
    }();
    return table;
}

namespace testing {
void reset_database() {
    database_slot().reset_for_tests();
}
}  // namespace testing

// ---------------------------------------------------------- atomic write ----

namespace {

std::string lower_case(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

bool is_utf8_name(const std::string& encoding) {
    const std::string lower = lower_case(encoding);
    return lower == "utf-8" || lower == "utf8";
}

std::string encode_text(const std::string& text, const std::string& encoding) {
    if (is_utf8_name(encoding)) return text;
    const std::string lower = lower_case(encoding);
    if (lower == "latin-1" || lower == "latin1" || lower == "iso-8859-1") {
        std::string out;
        out.reserve(text.size());
        for (std::size_t i = 0; i < text.size();) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c < 0x80) {
                out += char(c);
                ++i;
            } else if ((c & 0xE0) == 0xC0 && i + 1 < text.size()) {
                const unsigned cp =
                    ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
                if (cp > 0xFF) throw ValueError("caractere fora de latin-1");
                out += char(cp);
                i += 2;
            } else {
                throw ValueError("caractere fora de latin-1");
            }
        }
        return out;
    }
    throw ValueError("codificacao desconhecida: " + encoding);
}

std::string platform_newlines(const std::string& text) {
#if defined(_WIN32)
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
#else
    return text;
#endif
}

std::string unique_suffix() {
    static std::atomic<unsigned long> counter{0};
    thread_local std::mt19937_64 rng{std::random_device{}()};
    std::ostringstream s;
    s << '.' << std::hex << rng() << '-' << counter.fetch_add(1) << ".tmp";
    return s.str();
}

[[noreturn]] void fail(const std::string& what, const fs::path& p, int err) {
    throw fs::filesystem_error(what, p, std::error_code(err, std::generic_category()));
}

void write_synced(const fs::path& tmp, const std::string& bytes) {
#if defined(_WIN32)
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) fail("nao foi possivel criar", tmp, EACCES);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.flush();
    if (!out) fail("falha ao gravar", tmp, EIO);
    out.close();
    if (!out) fail("falha ao gravar", tmp, EIO);
#else
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail("nao foi possivel criar", tmp, errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            fail("falha ao gravar", tmp, err);
        }
        done += std::size_t(n);
    }
    if (::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        fail("falha ao sincronizar", tmp, err);
    }
    if (::close(fd) != 0) fail("falha ao fechar", tmp, errno);
#endif
}

}  // namespace

fs::path atomic_write_text(const fs::path& path, const std::string& text,
                           const std::string& encoding) {
    // UTF-8 text where lines end in "\n" goes out as it is: a large file is
    // not copied twice on the way.
#if defined(_WIN32)
    const bool as_is = false;
#else
    const bool as_is = is_utf8_name(encoding);
#endif
    std::string converted;
    if (!as_is) converted = encode_text(platform_newlines(text), encoding);
    const std::string& bytes = as_is ? text : converted;
    // Each writer gets its own temporary name, so two writers of one target
    // cannot interleave their bytes; the last rename wins with a whole file.
    fs::path tmp = path;
    tmp += unique_suffix();
    try {
        write_synced(tmp, bytes);
        fs::rename(tmp, path);
    } catch (...) {
        std::error_code ec;
        fs::remove(tmp, ec);
        throw;
    }
    return path;
}

}  // namespace zelvane::params::spec
