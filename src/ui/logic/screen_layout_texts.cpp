// The screen's value texts, two-line breaks, display orders and double-click
// kinds of a parameter, and the number-pad dial set-up of a knob.

#include <charconv>

#include "params/address.h"
#include "params/display.h"
#include "ui/logic/numpad.h"
#include "ui/logic/screen_layout.h"
#include "ui/logic/screen_layout_detail.h"
#include "util/errors.h"
#include "util/once.h"
#include "util/paths.h"

namespace zelvane::ui::screen_layout_detail {

bool lookup_failure(const std::exception& e) {
    return dynamic_cast<const KeyError*>(&e) != nullptr ||
           dynamic_cast<const Json::type_error*>(&e) != nullptr ||
           dynamic_cast<const Json::out_of_range*>(&e) != nullptr;
}

std::int64_t decimal_key(const std::string& text, const std::string& file) {
    std::int64_t v = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || res.ec != std::errc() || res.ptr != text.data() + text.size())
        throw ValueError(file + ": chave nao e um inteiro: " + text);
    return v;
}

const params::spec::ParamEntry& entry_of(const std::string& block, const std::string& name) {
    return params::spec::load_spec().at(block).at(name);
}

std::int64_t address_of(const std::string& block, int inst, const std::string& name) {
    return params::address::block_address(block, inst) +
           params::address::param_offset(entry_of(block, name));
}

}  // namespace zelvane::ui::screen_layout_detail

namespace zelvane::ui::screen_layout {
namespace {

using namespace screen_layout_detail;

LineBreakMap to_breaks(const Json& v, const std::string& file) {
    LineBreakMap out;
    if (!util::json::truthy(v)) return out;
    if (!v.is_object()) throw ValueError(file + ": esperado um objeto de quebras");
    for (const auto& [text, count] : v.items()) {
        if (!count.is_number_integer())
            throw ValueError(file + ": " + text + ": esperado um inteiro");
        out.insert_or_assign(text, count.get<std::int64_t>());
    }
    return out;
}

DisplayOrder to_order(const Json& v, const std::string& file) {
    DisplayOrder out;
    if (!util::json::truthy(v)) return out;
    if (!v.is_array()) throw ValueError(file + ": esperada uma lista de valores");
    for (const Json& raw : v) {
        if (!raw.is_number_integer()) throw ValueError(file + ": esperado um inteiro");
        out.push_back(raw.get<std::int64_t>());
    }
    return out;
}

std::string to_kind(const Json& v, const std::string& file) {
    if (!util::json::truthy(v)) return {};
    if (!v.is_string()) throw ValueError(file + ": esperado um texto");
    return v.get<std::string>();
}

// One of the optional tables: address (decimal text) -> value; empty when the
// file is absent.
template <class T, class Convert>
std::unordered_map<Address, T> read_optional(const std::filesystem::path& data_dir,
                                             const std::string& file, Convert convert) {
    std::unordered_map<Address, T> out;
    const std::filesystem::path path = data_dir / file;
    if (!std::filesystem::exists(path)) return out;
    const Json doc = util::json::read_file(path);
    if (!doc.is_object()) throw ValueError(file + ": deve ser um objeto");
    for (const auto& [key, value] : doc.items())
        out.insert_or_assign(decimal_key(key, file), convert(value, file));
    return out;
}

template <class T>
util::BuildOnce<std::unordered_map<Address, T>>& table_slot() {
    static util::BuildOnce<std::unordered_map<Address, T>> s;
    return s;
}

template <class T, class Read>
const std::unordered_map<Address, T>& cached(Read read) {
    return table_slot<T>().get([&] {
        return std::make_unique<std::unordered_map<Address, T>>(read(util::paths::data_dir()));
    });
}

// The entry at (block, inst) and else at instance 1 that is not empty;
// nothing for an unknown parameter or instance.
template <class T>
const T* with_fallback(const std::unordered_map<Address, T>& table, const std::string& block,
                       int inst, const std::string& name) {
    try {
        const std::int64_t off = params::address::param_offset(entry_of(block, name));
        for (const int i : {inst, 1}) {
            const auto it = table.find(params::address::block_address(block, i) + off);
            if (it != table.end() && !it->second.empty()) return &it->second;
        }
    } catch (const std::exception& e) {
        if (!lookup_failure(e)) throw;
    }
    return nullptr;
}

// The entry at the parameter's own address; texts and breaks of an assign
// are those of the first assign.
template <class T>
const T* exact(const std::unordered_map<Address, T>& table, const std::string& block, int inst,
               const std::string& name) {
    try {
        const auto it = table.find(address_of(block, block == "PatchAssign" ? 1 : inst, name));
        return it == table.end() ? nullptr : &it->second;
    } catch (const std::exception& e) {
        if (!lookup_failure(e)) throw;
    }
    return nullptr;
}

}  // namespace

std::unordered_map<Address, LineBreakMap> read_twoline(const std::filesystem::path& data_dir) {
    return read_optional<LineBreakMap>(data_dir, "two_line.json", to_breaks);
}
std::unordered_map<Address, DisplayOrder> read_orders(const std::filesystem::path& data_dir) {
    return read_optional<DisplayOrder>(data_dir, "param_order.json", to_order);
}
std::unordered_map<Address, std::string> read_dblclick(const std::filesystem::path& data_dir) {
    return read_optional<std::string>(data_dir, "dial_kinds.json", to_kind);
}

const std::unordered_map<Address, ValueTextMap>& _texts() {
    return params::display::_screen_data().texts;
}
const std::unordered_map<Address, LineBreakMap>& _twoline() {
    return cached<LineBreakMap>(read_twoline);
}
const std::unordered_map<Address, DisplayOrder>& _orders() {
    return cached<DisplayOrder>(read_orders);
}
const std::unordered_map<Address, std::string>& _dblclick() {
    return cached<std::string>(read_dblclick);
}

const ValueTextMap& texts_for(const std::string& block, int inst, const std::string& name) {
    static const ValueTextMap none;
    const ValueTextMap* found = exact(_texts(), block, inst, name);
    return found ? *found : none;
}

const LineBreakMap* breaks_for(const std::string& block, int inst, const std::string& name) {
    return exact(_twoline(), block, inst, name);
}

const DisplayOrder* order_for(const std::string& block, int inst, const std::string& name) {
    return with_fallback(_orders(), block, inst, name);
}

std::string dblclick_kind(const std::string& block, int inst, const std::string& name) {
    const std::string* kind = with_fallback(_dblclick(), block, inst, name);
    return kind ? *kind : "numpad";
}

KnobDial& setup_dial(KnobDial& knob, const std::string& block, int inst, const std::string& name,
                     const std::optional<std::string>& dial_id) {
    // A dial table that cannot be read is the caller's failure, not "no dial".
    (void)numpad::_data();
    std::optional<std::string> did;
    try {
        const std::int64_t off = params::address::param_offset(entry_of(block, name));
        for (const int i : {inst, 1}) {
            did = numpad::dial_for(params::address::block_address(block, i) + off, knob.count,
                                   dial_id);
            if (did) break;
        }
    } catch (const std::exception& e) {
        if (!lookup_failure(e)) throw;
        did.reset();
    }
    const std::optional<numpad::DialInfo> info = did ? numpad::dial_info(did) : std::nullopt;
    if (!info) {
        knob.dbl_kind = dblclick_kind(block, inst, name);
        return knob;
    }
    knob.dbl_kind = info->kind;
    knob.dial = NumpadDial{info->minimum, info->maximum, info->letter};
    return knob;
}

KnobDial& setup_assign_target(KnobDial& knob, std::int64_t target_value,
                              std::pair<std::int64_t, std::int64_t> md) {
    const std::optional<numpad::AssignPad> pad = numpad::assign_target_numpad(target_value, md);
    const std::optional<numpad::DialInfo> info =
        pad ? numpad::dial_info(pad->dial_id) : std::nullopt;
    if (!info) {
        knob.dbl_kind = "numpad";
        return knob;
    }
    knob.dbl_kind = info->kind;
    knob.dial = NumpadDial{info->minimum, info->maximum, pad->letter};
    return knob;
}

}  // namespace zelvane::ui::screen_layout

namespace zelvane::ui::screen_layout_detail {
void reset_tables() {
    using screen_layout::DisplayOrder;
    using screen_layout::LineBreakMap;
    screen_layout::table_slot<LineBreakMap>().reset_for_tests();
    screen_layout::table_slot<DisplayOrder>().reset_for_tests();
    screen_layout::table_slot<std::string>().reset_for_tests();
}
}  // namespace zelvane::ui::screen_layout_detail
