#include "ui/logic/numpad.h"

#include "util/errors.h"
#include "util/once.h"
#include "util/paths.h"

namespace zelvane::ui::numpad {
namespace {

constexpr const char* FILE_NAME = "numpad_dials.json";

util::BuildOnce<Table>& slot() {
    static util::BuildOnce<Table> s;
    return s;
}

std::int64_t whole(const Json& v, const std::string& where) {
    if (!v.is_number_integer()) throw ValueError(where + ": esperado um inteiro");
    return v.get<std::int64_t>();
}

std::optional<std::string> text_or_null(const Json& v, const std::string& where) {
    if (v.is_null()) return std::nullopt;
    if (!v.is_string()) throw ValueError(where + ": esperado um texto ou null");
    return v.get<std::string>();
}

DialEntry dial_entry(const std::string& id, const Json& e) {
    const std::string where = std::string(FILE_NAME) + ": dials." + id;
    if (!e.is_array() || e.size() != 5)
        throw ValueError(where + ": esperada uma lista de cinco elementos");
    if (!e[2].is_string()) throw ValueError(where + ": esperado um texto");
    DialEntry d;
    d.info.minimum = whole(e[0], where);
    d.info.maximum = whole(e[1], where);
    d.info.kind = e[2].get<std::string>();
    d.info.letter = text_or_null(e[3], where);
    if (!e[4].is_null()) d.address = whole(e[4], where);
    return d;
}

}  // namespace

Table read_table(const std::filesystem::path& data_dir) {
    const std::filesystem::path path = data_dir / FILE_NAME;
    Table table;
    if (!std::filesystem::exists(path)) return table;
    const Json doc = util::json::read_file(path);
    if (!doc.is_object()) throw ValueError(std::string(FILE_NAME) + ": deve ser um objeto");
    const auto dials = doc.find("dials");
    if (dials == doc.end()) throw KeyError("dials");
    if (!dials->is_object())
        throw ValueError(std::string(FILE_NAME) + ": dials deve ser um objeto");
    for (const auto& [id, e] : dials->items()) {
        DialEntry d = dial_entry(id, e);
        if (d.address) table.by_addr[*d.address].push_back(id);
        table.dials.insert_or_assign(id, std::move(d));
    }
    if (const auto t = doc.find("types"); t != doc.end()) table.types = *t;
    if (const auto a = doc.find("assign"); a != doc.end()) table.assign = *a;
    return table;
}

const Table& _data() {
    return slot().get([] { return std::make_unique<Table>(read_table(util::paths::data_dir())); });
}

std::optional<DialInfo> dial_info(const std::optional<std::string>& dial_id) {
    if (!dial_id) return std::nullopt;
    const DialEntry* d = _data().dials.get(*dial_id);
    if (d == nullptr) return std::nullopt;
    return d->info;
}

std::optional<std::string> dial_for(Address address, int count,
                                    const std::optional<std::string>& dial_id) {
    const Table& t = _data();
    if (dial_id && !dial_id->empty() && t.dials.contains(*dial_id)) return dial_id;
    const auto ids = t.by_addr.find(address);
    if (ids == t.by_addr.end()) return std::nullopt;
    for (const std::string& id : ids->second) {
        const DialInfo& info = t.dials.at(id).info;
        if (info.maximum - info.minimum + 1 == count) return id;
    }
    return std::nullopt;
}

std::optional<AssignPad> assign_target_numpad(std::int64_t value,
                                              std::pair<std::int64_t, std::int64_t> md) {
    const Table& t = _data();
    if (!t.assign) throw KeyError("assign");
    if (!t.assign->is_object())
        throw ValueError(std::string(FILE_NAME) + ": assign deve ser um objeto");
    const auto entry = t.assign->find(std::to_string(value));
    if (entry == t.assign->end()) return std::nullopt;
    const Json* pad = &*entry;
    if (entry->is_object()) {
        const auto variants = entry->find("md");
        if (variants == entry->end()) throw KeyError("md");
        if (!variants->is_object())
            throw ValueError(std::string(FILE_NAME) + ": md deve ser um objeto");
        const auto fallback = variants->find("0,0");
        if (fallback == variants->end()) throw KeyError("0,0");
        const auto chosen =
            variants->find(std::to_string(md.first) + "," + std::to_string(md.second));
        pad = chosen == variants->end() ? &*fallback : &*chosen;
    }
    const std::string where = std::string(FILE_NAME) + ": assign." + std::to_string(value);
    if (!pad->is_array() || pad->size() < 2)
        throw ValueError(where + ": esperada uma lista [dial, letra]");
    AssignPad out;
    // A dial id that is not a text names no dial.
    if ((*pad)[0].is_string()) out.dial_id = (*pad)[0].get<std::string>();
    out.letter = text_or_null((*pad)[1], where);
    return out;
}

namespace testing {
void reset() {
    slot().reset_for_tests();
}
}  // namespace testing

}  // namespace zelvane::ui::numpad
