#include "ui/logic/assign_model.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <memory>

#include "ui/logic/disable_rules.h"
#include "util/errors.h"
#include "util/once.h"
#include "util/paths.h"

namespace zelvane::ui::ctl_exp {
namespace {

constexpr const char* FILE_NAME = "assign_targets.json";

util::BuildOnce<AssignTargetCatalogue>& slot() {
    static util::BuildOnce<AssignTargetCatalogue> s;
    return s;
}

std::string where_of(std::int64_t value) {
    return std::string(FILE_NAME) + ": alvo " + std::to_string(value);
}

std::int64_t whole(const Json& v, const std::string& where) {
    if (!v.is_number_integer()) throw ValueError(where + ": esperado um inteiro");
    return v.get<std::int64_t>();
}

std::string text(const Json& v, const std::string& where) {
    if (!v.is_string()) throw ValueError(where + ": esperado um texto");
    return v.get<std::string>();
}

// Members left out or null stay empty.
std::optional<std::int64_t> opt_whole(const Json& obj, const char* key, const std::string& where) {
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return std::nullopt;
    return whole(*it, where + "." + key);
}
std::optional<std::string> opt_text(const Json& obj, const char* key, const std::string& where) {
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return std::nullopt;
    return text(*it, where + "." + key);
}
std::optional<double> opt_number(const Json& obj, const char* key, const std::string& where) {
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return std::nullopt;
    if (!it->is_number()) throw ValueError(where + "." + key + ": esperado um número");
    return it->get<double>();
}

const Json& member(const Json& obj, const char* key) {
    const auto it = obj.find(key);
    if (it == obj.end()) throw KeyError(key);
    return *it;
}

TargetVariant variant_of(const Json& v, const std::string& where) {
    if (!v.is_object()) throw ValueError(where + ": esperado um objeto");
    TargetVariant out;
    for (const Json& pair : member(v, "when")) {
        if (!pair.is_array() || pair.size() != 2)
            throw ValueError(where + ".when: esperado um par");
        out.when.emplace_back(whole(pair[0], where), whole(pair[1], where));
    }
    out.min = whole(member(v, "min"), where + ".min");
    out.max = whole(member(v, "max"), where + ".max");
    out.ms = whole(member(v, "ms"), where + ".ms");
    for (const Json& n : member(v, "notes")) out.notes.push_back(text(n, where + ".notes"));
    return out;
}

AssignTarget target_of(const Json& t, const std::map<std::int64_t, ParamLoc>& index) {
    if (!t.is_object()) throw ValueError(std::string(FILE_NAME) + ": alvo deve ser um objeto");
    AssignTarget out;
    out.value = whole(member(t, "value"), std::string(FILE_NAME) + ": value");
    const std::string where = where_of(out.value);
    const Json& addr = member(t, "addr");
    if (!addr.is_null()) {
        out.addr = whole(addr, where + ".addr");
        if (const auto it = index.find(*out.addr); it != index.end()) out.loc = it->second;
    }
    out.category = opt_text(t, "category", where);
    out.name = opt_text(t, "name", where);
    out.kind = opt_text(t, "kind", where);
    out.min = opt_whole(t, "min", where);
    out.max = opt_whole(t, "max", where);
    out.vofs = opt_whole(t, "vofs", where);
    out.factor = opt_number(t, "factor", where);
    out.extra = opt_number(t, "extra", where);
    out.id = opt_text(t, "id", where);
    out.order = opt_number(t, "order", where);
    if (const auto v = t.find("variants"); v != t.end() && !v->is_null()) {
        if (!v->is_array()) throw ValueError(where + ".variants: esperada uma lista");
        out.variants.emplace();
        for (const Json& one : *v) out.variants->push_back(variant_of(one, where + ".variants"));
    }
    return out;
}

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::filesystem::filesystem_error(
            "não foi possível ler", path,
            std::make_error_code(std::errc::no_such_file_or_directory));
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string_view strip(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

}  // namespace

const AssignTarget* TargetMap::get(std::int64_t value) const {
    const auto it = index_.find(value);
    return it == index_.end() ? nullptr : &items_[it->second];
}

const AssignTarget& TargetMap::at(std::int64_t value) const {
    const AssignTarget* t = get(value);
    if (t == nullptr) throw KeyError(std::to_string(value));
    return *t;
}

void TargetMap::put(AssignTarget t) {
    const auto it = index_.find(t.value);
    if (it != index_.end()) {
        items_[it->second] = std::move(t);
        return;
    }
    index_.emplace(t.value, items_.size());
    items_.push_back(std::move(t));
}

AssignTargetCatalogue parse_catalogue(const std::string& text_in) {
    const Json doc = util::json::parse(text_in, FILE_NAME);
    if (!doc.is_object()) throw ValueError(std::string(FILE_NAME) + ": deve ser um objeto");
    const Json& targets = member(doc, "targets");
    const Json& categories = member(doc, "categories");
    const Json& vof = member(doc, "vof");
    if (!targets.is_array())
        throw ValueError(std::string(FILE_NAME) + ": targets deve ser uma lista");
    if (!categories.is_array())
        throw ValueError(std::string(FILE_NAME) + ": categories deve ser uma lista");
    const auto& index = disable_rules::_by_address();
    AssignTargetCatalogue cat;
    for (const Json& t : targets) cat.targets.put(target_of(t, index));
    for (const Json& c : categories) cat.categories.push_back(text(c, FILE_NAME));
    cat.vof = whole(vof, std::string(FILE_NAME) + ": vof");
    return cat;
}

const AssignTargetCatalogue& assign_data() {
    return slot().get([] {
        return std::make_unique<AssignTargetCatalogue>(
            parse_catalogue(read_text(util::paths::data_dir() / FILE_NAME)));
    });
}

std::optional<chain::NodeId> target_node(const Json& category) {
    if (category.is_string())
        return target_node(std::string_view(category.get_ref<const std::string&>()));
    return target_node(std::string_view(util::json::to_text(category)));
}

std::optional<chain::NodeId> target_node(std::string_view category) {
    const std::string_view cat = strip(category.substr(0, category.find(':')));
    for (const auto& [prefix, stem] : _CAT_NODE) {
        const bool wants_inst = prefix.ends_with(' ');
        const std::string_view key = wants_inst ? prefix : strip(prefix);
        if (!cat.starts_with(key)) continue;
        const std::string_view rest = strip(cat.substr(strip(prefix).size()));
        static constexpr std::array<std::string_view, 7> plain = {"CMP", "MDLY", "CHO", "REV",
                                                                  "PFX", "FV",   "LOOP"};
        if (std::find(plain.begin(), plain.end(), stem) != plain.end()) return std::string(stem);
        const bool digits = !rest.empty() && std::all_of(rest.begin(), rest.end(), [](char c) {
            return c >= '0' && c <= '9';
        });
        if (digits) return std::string(stem) + std::string(rest);
        return std::nullopt;
    }
    return std::nullopt;
}

std::vector<const AssignTarget*> targets_in(const std::string& category) {
    const AssignTargetCatalogue& cat = assign_data();
    std::vector<const AssignTarget*> all;
    for (const AssignTarget& t : cat.targets) all.push_back(&t);
    std::sort(all.begin(), all.end(),
              [](const AssignTarget* a, const AssignTarget* b) { return a->value < b->value; });
    std::vector<std::pair<double, const AssignTarget*>> items;
    for (const AssignTarget* t : all) {
        if (!t->category) throw KeyError("category");
        if (*t->category != category) continue;
        const double key = t->order ? *t->order : static_cast<double>(items.size());
        items.emplace_back(key, t);
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const AssignTarget*> out;
    for (const auto& [key, t] : items) out.push_back(t);
    return out;
}

namespace testing {
void reset() {
    slot().reset_for_tests();
}
}  // namespace testing

}  // namespace zelvane::ui::ctl_exp
