#include "params/models.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include <QRegularExpression>

#include "params/address.h"
#include "params/spec.h"
#include "util/arith.h"
#include "util/errors.h"
#include "util/once.h"
#include "util/text.h"

namespace zelvane::params::models {

namespace fs = std::filesystem;
namespace {

// ------------------------------------------------------- current model ----

enum CurrentModel : int { kNone = 0, kGt1000 = 1, kCore = 2 };

// One value replaced whole: the interface and the device worker read it
// without a lock while the controller sets it.
std::atomic<int> current_model{kNone};

std::string_view resolved(std::string_view model) {
    if (!model.empty()) return model;
    switch (current_model.load(std::memory_order_acquire)) {
        case kGt1000:
            return GT1000;
        case kCore:
            return CORE;
        default:
            return {};
    }
}

std::string_view other_key(std::string_view model) {
    return is_core(model) ? "gt1000" : "core";
}

// -------------------------------------------------------------- marks ----

constexpr const char* kMarksFile = "model_marks.json";

bool is_comment_key(const std::string& key) {
    return !key.empty() && key[0] == '_';
}

[[noreturn]] void shape_error(const std::string& member, const std::string& expected) {
    throw ValueError(std::string(kMarksFile) + ": " + member + " deve ser " + expected);
}

const Json& object_member(const Json& doc, const char* key) {
    if (!doc.contains(key)) throw KeyError(std::string(kMarksFile) + ": falta \"" + key + "\"");
    const Json& v = doc[key];
    if (!v.is_object()) shape_error(key, "um objeto");
    return v;
}

std::vector<std::int64_t> int_list(const Json& v, const std::string& member) {
    if (!v.is_array()) shape_error(member, "uma lista de inteiros");
    std::vector<std::int64_t> out;
    out.reserve(v.size());
    for (const Json& x : v) {
        if (!x.is_number_integer()) shape_error(member, "uma lista de inteiros");
        out.push_back(x.get<std::int64_t>());
    }
    return out;
}

// Walks the data members of an object (those not beginning with "_").
template <class F>
void each_member(const Json& obj, const std::string& member, F&& f) {
    if (!obj.is_object()) shape_error(member, "um objeto");
    for (auto it = obj.begin(); it != obj.end(); ++it)
        if (!is_comment_key(it.key())) f(it.key(), it.value(), member + "." + it.key());
}

util::BuildOnce<Marks>& marks_slot() {
    static util::BuildOnce<Marks> slot;
    return slot;
}

// The raw values a value entry lists under one model key (nullptr: none).
const std::vector<std::int64_t>* listed_values(std::string_view block, std::string_view param,
                                               std::string_view key) {
    const auto* params = marks().values.get(std::string(block));
    if (params == nullptr) return nullptr;
    const auto* entry = params->get(std::string(param));
    if (entry == nullptr) return nullptr;
    return entry->get(std::string(key));
}

bool contains(const std::vector<std::int64_t>* list, std::int64_t v) {
    return list != nullptr && std::find(list->begin(), list->end(), v) != list->end();
}

// ------------------------------------------------------------- labels ----

// Decimal with leading zeros up to `digits`, never cut.
std::string filled(std::int64_t n, int digits) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*lld", digits, static_cast<long long>(n));
    return buf;
}

std::string bank_label(char letter, std::int64_t index, std::string_view model) {
    using util::arith::floordiv;
    using util::arith::floormod;
    if (is_core(model)) return letter + filled(index + 1, 3);
    return letter + filled(floordiv(index, 5) + 1, 2) + "-" +
           std::to_string(floormod(index, 5) + 1);
}

// ------------------------------------------------- GT-1000-only bytes ----

bool gt1000_only_instance(std::string_view block, int inst) {
    return block.starts_with("PatchFx") && inst > CORE_FX;
}

std::unique_ptr<std::unordered_set<std::int64_t>> build_gt1000_only() {
    const spec::ParamDatabase& db = spec::load_spec();
    auto set = std::make_unique<std::unordered_set<std::int64_t>>();
    for (const auto& [key, loc] : address::block_locations()) {
        const spec::Block* params = db.get(key.block);
        if (params == nullptr) continue;
        address::Address base = 0;
        try {
            base = address::block_address(key.block, key.inst, address::Area::temp());
        } catch (const KeyError&) {
            continue;
        } catch (const ValueError&) {
            continue;
        }
        const bool whole = gt1000_only_instance(key.block, key.inst);
        for (const auto& [name, entry] : *params) {
            if (!entry.offset) continue;
            if (!whole && field_model(key.block, name) != std::optional<std::string_view>("gt1000"))
                continue;
            const address::Address first = base + address::param_offset(entry);
            for (int i = 0; i < address::width(entry); ++i) set->insert(first + i);
        }
    }
    return set;
}

util::BuildOnce<std::unordered_set<std::int64_t>>& gt1000_only_slot() {
    static util::BuildOnce<std::unordered_set<std::int64_t>> slot;
    return slot;
}

}  // namespace

const util::OrderedMap<std::string, std::string>& FIRMWARE() {
    static const util::OrderedMap<std::string, std::string> table = {
        {std::string(GT1000), "4.00"},
        {std::string(CORE), "2.00"},
    };
    return table;
}

// ------------------------------------------------------- current model ----

void set_current(std::optional<std::string_view> model) {
    int value = kNone;
    if (model) {
        if (*model == GT1000)
            value = kGt1000;
        else if (*model == CORE)
            value = kCore;
        else
            throw ValueError("modelo desconhecido: '" + std::string(*model) + "'");
    }
    current_model.store(value, std::memory_order_release);
}

std::optional<std::string_view> current() {
    const std::string_view m = resolved({});
    if (m.empty()) return std::nullopt;
    return m;
}

bool is_core(std::string_view model) {
    return resolved(model) == CORE;
}

std::string name(std::string_view model) {
    const std::string_view m = resolved(model);
    return std::string(m.empty() ? BOTH : m);
}

std::string_view _key(std::string_view model) {
    return is_core(model) ? "core" : "gt1000";
}

QString localize(const QString& text, std::string_view model) {
    if (!is_core(model) || !text.contains(QStringLiteral("GT-1000"))) return text;
    const QString bare = text.trimmed();
    if (bare == QStringLiteral("GT-1000") || bare == QStringLiteral("BOSS GT-1000")) return text;
    static const QRegularExpression mention =
        util::text::unicode_regex(QStringLiteral("GT-1000") + util::text::q(_OTHER));
    QString out = text;
    out.replace(mention, QStringLiteral("ZI-1000VUVI"));
    return out;
}

std::string localize(std::string_view text, std::string_view model) {
    if (!is_core(model) || text.find("GT-1000") == std::string_view::npos) return std::string(text);
    return util::text::u8(localize(util::text::q(text), model));
}

Json localize(const Json& value, std::string_view model) {
    if (!value.is_string()) return value;
    return localize(value.get_ref<const std::string&>(), model);
}

std::string_view from_revision(std::span<const int> revision) {
    return std::equal(revision.begin(), revision.end(), CORE_REVISION.begin(), CORE_REVISION.end())
               ? CORE
               : GT1000;
}

std::string_view from_revision(std::span<const std::uint8_t> revision) {
    return std::equal(revision.begin(), revision.end(), CORE_REVISION.begin(), CORE_REVISION.end(),
                      [](std::uint8_t a, int b) { return int(a) == b; })
               ? CORE
               : GT1000;
}

// ----------------------------------------------------------- the marks ----

std::unique_ptr<Marks> read_marks(const fs::path& data_dir) {
    auto marks = std::make_unique<Marks>();
    const fs::path path = data_dir / kMarksFile;
    if (!fs::exists(path)) {
        marks->knob_items.insert_or_assign("gt1000", std::vector<std::int64_t>{});
        marks->knob_items.insert_or_assign("core", std::vector<std::int64_t>{});
        return marks;
    }
    const Json doc = util::json::read_file(path);
    if (!doc.is_object()) throw ValueError(std::string(kMarksFile) + ": deve ser um objeto");

    each_member(object_member(doc, "fields"), "fields",
                [&](const auto& block, const auto& params, const auto& where) {
                    auto& out = marks->fields[block];
                    each_member(params, where,
                                [&](const auto& param, const auto& mark, const auto& pwhere) {
                                    if (mark.is_null()) {
                                        out.insert_or_assign(param, std::nullopt);
                                    } else if (mark.is_string()) {
                                        out.insert_or_assign(param,
                                                             mark.template get<std::string>());
                                    } else {
                                        shape_error(pwhere, "um texto ou null");
                                    }
                                });
                });
    each_member(object_member(doc, "values"), "values",
                [&](const auto& block, const auto& params, const auto& where) {
                    auto& out = marks->values[block];
                    each_member(params, where,
                                [&](const auto& param, const auto& entry, const auto& pwhere) {
                                    auto& per_model = out[param];
                                    if (entry.is_null()) return;
                                    each_member(
                                        entry, pwhere,
                                        [&](const auto& key, const auto& list, const auto& kwhere) {
                                            per_model.insert_or_assign(key, int_list(list, kwhere));
                                        });
                                });
                });
    each_member(object_member(doc, "knob_items"), "knob_items",
                [&](const auto& key, const auto& list, const auto& where) {
                    marks->knob_items.insert_or_assign(key, int_list(list, where));
                });
    return marks;
}

const Marks& marks() {
    return marks_slot().get([] { return read_marks(spec::DATA()); });
}

std::optional<std::string_view> field_model(std::string_view block, std::string_view param) {
    const auto* params = marks().fields.get(std::string(block));
    if (params == nullptr) return std::nullopt;
    const std::optional<std::string>* mark = params->get(std::string(param));
    if (mark == nullptr || !*mark) return std::nullopt;
    return std::string_view(**mark);
}

bool available(std::string_view block, std::string_view param, std::string_view model) {
    const auto mark = field_model(block, param);
    return !mark || *mark == _key(model);
}

bool instance_available(std::string_view block, int inst, std::string_view model) {
    return !(is_core(model) && gt1000_only_instance(block, inst));
}

bool value_available(std::string_view block, std::string_view param, std::int64_t raw,
                     std::string_view model) {
    return !contains(listed_values(block, param, other_key(model)), raw);
}

std::set<std::int64_t> hidden_values(std::string_view block, std::string_view param,
                                     std::string_view model) {
    const auto* list = listed_values(block, param, other_key(model));
    if (list == nullptr) return {};
    return {list->begin(), list->end()};
}

bool knob_item_available(std::int64_t index, std::string_view model) {
    return !contains(marks().knob_items.get(std::string(other_key(model))), index);
}

// -------------------------------------------------------------- labels ----

std::string slot_label(std::int64_t slot, std::string_view model) {
    return bank_label('U', slot - 1, model);
}

std::string preset_label(std::int64_t n, std::string_view model) {
    return bank_label('P', n, model);
}

std::string number_label(std::int64_t number, std::string_view model) {
    if (number < address::USER_SLOTS) return slot_label(number + 1, model);
    return preset_label(number - address::USER_SLOTS, model);
}

std::string footswitch_label(std::string_view name, std::string_view model) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kPrefixes = {{
        {"NUM1", "DOWN"},
        {"NUM2", "UP"},
        {"NUM 1", "DOWN"},
        {"NUM 2", "UP"},
        {"Num1", "Down"},
        {"Num2", "Up"},
    }};
    if (is_core(model))
        for (const auto& [prefix, replacement] : kPrefixes)
            if (name.starts_with(prefix))
                return std::string(replacement) + std::string(name.substr(prefix.size()));
    return std::string(name);
}

std::vector<ExtraItem> extra_items(std::string_view nid, std::string_view model) {
    std::vector<ExtraItem> out;
    if (!is_core(model)) return out;
    for (const CoreItemRow& row : CORE_ITEMS)
        if (row.nid == nid) out.push_back(row.item);
    return out;
}

// --------------------------------------------------- GT-1000-only bytes ----

const std::unordered_set<std::int64_t>& gt1000_only_addresses() {
    return gt1000_only_slot().get(build_gt1000_only);
}

bool pedalboard_address(std::int64_t address) {
    return address::to_int({0x28, 0, 0, 0}) <= address &&
           address < address::to_int({0x28, 3, 0, 0});
}

namespace testing {
void reset() {
    marks_slot().reset_for_tests();
    gt1000_only_slot().reset_for_tests();
}
}  // namespace testing

}  // namespace zelvane::params::models
