#include "ui/logic/disable_rules.h"

#include <charconv>

#include "device/session/gt1000_index.h"
#include "params/address.h"
#include "params/spec.h"
#include "params/validate.h"
#include "util/errors.h"
#include "util/once.h"
#include "util/paths.h"

namespace zelvane::ui::disable_rules {
namespace {

constexpr const char* FILE_NAME = "disable_rules.json";

util::BuildOnce<std::vector<DisableRule>>& slot() {
    static util::BuildOnce<std::vector<DisableRule>> s;
    return s;
}

std::int64_t decimal(std::string_view text, const std::string& what) {
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    std::int64_t v = 0;
    const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (digits.empty() || res.ec != std::errc() || res.ptr != digits.data() + digits.size())
        throw ValueError(std::string(FILE_NAME) + ": " + what +
                         " nao e um inteiro: " + std::string(text));
    return v;
}

// The block's address bytes, "10 00 2A 7f": hexadecimal numbers separated by
// white space, each counting by its low 7 bits.
Address block_bytes(const std::string& text, const std::string& key) {
    std::vector<int> bytes;
    std::size_t i = 0;
    while (i < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j]))) ++j;
        std::uint64_t b = 0;
        const auto res = std::from_chars(text.data() + i, text.data() + j, b, 16);
        if (res.ec != std::errc() || res.ptr != text.data() + j)
            throw ValueError(std::string(FILE_NAME) + ": blocks." + key +
                             ": bytes hexadecimais invalidos: " + text);
        bytes.push_back(int(b & 127));
        i = j;
    }
    return params::address::to_int(std::span<const int>(bytes));
}

const Json& member(const Json& obj, const char* name) {
    if (!obj.is_object()) throw ValueError(std::string(FILE_NAME) + ": esperado um objeto");
    const auto it = obj.find(name);
    if (it == obj.end()) throw KeyError(name);
    return *it;
}

TargetFlags targets(const Json& doc, const Json& map, const std::map<Address, ParamLoc>& index) {
    if (!map.is_object()) throw ValueError(std::string(FILE_NAME) + ": alvos devem ser um objeto");
    TargetFlags out;
    for (const auto& [ref, flag] : map.items()) {
        const auto at = index.find(_addr(doc, ref));
        if (at != index.end()) out.insert_or_assign(at->second, flag);
    }
    return out;
}

}  // namespace

const std::map<Address, ParamLoc>& _by_address() {
    return device::gt1000::_by_address();
}

Address _addr(const Json& doc, const std::string& ref) {
    const std::size_t bar = ref.rfind('|');
    if (bar == std::string::npos)
        throw ValueError(std::string(FILE_NAME) + ": referencia sem '|': " + ref);
    const std::string key = ref.substr(0, bar);
    const Json& blocks = member(doc, "blocks");
    if (!blocks.is_object())
        throw ValueError(std::string(FILE_NAME) + ": blocks deve ser um objeto");
    const auto block = blocks.find(key);
    if (block == blocks.end()) throw KeyError(key);
    if (!block->is_string())
        throw ValueError(std::string(FILE_NAME) + ": blocks." + key + " deve ser um texto");
    return block_bytes(block->get<std::string>(), key) +
           decimal(std::string_view(ref).substr(bar + 1), "deslocamento");
}

std::vector<DisableRule> read_rules(const Json& doc) {
    const std::map<Address, ParamLoc>& index = _by_address();
    const Json& list = member(doc, "rules");
    if (!list.is_array()) throw ValueError(std::string(FILE_NAME) + ": rules deve ser uma lista");
    std::vector<DisableRule> out;
    for (const Json& rule : list) {
        const Json& trigger_ref = member(rule, "trigger");
        if (!trigger_ref.is_string())
            throw ValueError(std::string(FILE_NAME) + ": trigger deve ser um texto");
        const auto trigger = index.find(_addr(doc, trigger_ref.get<std::string>()));
        if (trigger == index.end()) continue;
        DisableRule r{trigger->second, {}, {}};
        const Json& values = member(rule, "values");
        if (!values.is_object())
            throw ValueError(std::string(FILE_NAME) + ": values deve ser um objeto");
        for (const auto& [raw, map] : values.items())
            r.by_value.insert_or_assign(decimal(raw, "valor"), targets(doc, map, index));
        r.dflt = targets(doc, member(rule, "default"), index);
        out.push_back(std::move(r));
    }
    return out;
}

const std::vector<DisableRule>& rules() {
    return slot().get([] {
        return std::make_unique<std::vector<DisableRule>>(
            read_rules(util::json::read_file(util::paths::data_dir() / FILE_NAME)));
    });
}

bool ordinary_failure(const std::exception& e) {
    return dynamic_cast<const KeyError*>(&e) != nullptr ||
           dynamic_cast<const ValueError*>(&e) != nullptr ||
           dynamic_cast<const Json::type_error*>(&e) != nullptr ||
           dynamic_cast<const Json::out_of_range*>(&e) != nullptr;
}

std::optional<std::int64_t> current_raw(const ParamLoc& loc, const ValueReader& value_of) {
    const params::spec::ParamDatabase& db = params::spec::load_spec();
    try {
        const params::spec::ParamEntry& entry = db.at(loc.block).at(loc.name);
        return params::validate::to_raw(entry, value_of(loc.block, loc.inst, loc.name));
    } catch (const std::exception& e) {
        if (!ordinary_failure(e)) throw;
        return std::nullopt;
    }
}

std::set<std::string> disabled_items(const ValueSource& /*source*/,
                                     const std::vector<PanelItem>& items,
                                     const ValueReader& value_of) {
    util::OrderedMap<ParamLoc, const Json*> status;
    for (const DisableRule& rule : rules()) {
        const std::optional<std::int64_t> raw = current_raw(rule.trigger, value_of);
        if (!raw) continue;
        const TargetFlags* chosen = rule.by_value.get(*raw);
        for (const auto& [loc, flag] : chosen ? *chosen : rule.dflt)
            status.insert_or_assign(loc, &flag);
    }
    std::set<std::string> out;
    for (const PanelItem& item : items)
        if (const Json* const* flag = status.get(item.loc()); flag && util::json::truthy(**flag))
            out.insert(item.name);
    return out;
}

namespace testing {
void reset() {
    slot().reset_for_tests();
}
}  // namespace testing

}  // namespace zelvane::ui::disable_rules
