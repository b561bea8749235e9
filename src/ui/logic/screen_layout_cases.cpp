// The screen cases of screens.json and the choice of the case that fits a
// node's current values.

#include <algorithm>
#include <map>

#include "device/session/gt1000_index.h"
#include "params/display.h"
#include "ui/logic/disable_rules.h"
#include "ui/logic/screen_layout.h"
#include "ui/logic/screen_layout_detail.h"
#include "util/errors.h"
#include "util/once.h"
#include "util/paths.h"

namespace zelvane::ui::screen_layout {
namespace {

constexpr const char* FILE_NAME = "screens.json";

util::BuildOnce<ScreensTable>& slot() {
    static util::BuildOnce<ScreensTable> s;
    return s;
}

[[noreturn]] void bad(const std::string& what) {
    throw ValueError(std::string(FILE_NAME) + ": " + what);
}

std::int64_t whole(const Json& v, const std::string& what) {
    if (!v.is_number_integer()) bad(what + " deve ser um inteiro");
    return v.get<std::int64_t>();
}

std::string text_or_empty(const Json& v, const std::string& what) {
    if (v.is_null()) return {};
    if (!v.is_string()) bad(what + " deve ser um texto");
    return v.get<std::string>();
}

const Json& member(const Json& obj, const char* name) {
    const auto it = obj.find(name);
    if (it == obj.end()) throw KeyError(name);
    return *it;
}

// Reads one case into `out`; false when a condition on an unknown address
// leaves the case out.
bool read_case(const Json& c, const std::map<Address, ParamLoc>& index, NodeRows& node_rows,
               ScreenCase& out) {
    if (!c.is_object()) bad("um caso deve ser um objeto");
    const Json& state = member(c, "state");
    const Json& items = member(c, "items");
    if (!state.is_object()) bad("state deve ser um objeto");
    if (!items.is_array()) bad("items deve ser uma lista");
    bool drop = false;
    for (const auto& [text, value] : state.items()) {
        const Address a = screen_layout_detail::decimal_key(text, FILE_NAME);
        std::optional<std::int64_t> raw;
        if (!value.is_null()) raw = whole(value, "valor de state");
        const auto at = index.find(a);
        if (at != index.end())
            out.state.insert_or_assign(at->second, raw);
        else if (!raw || *raw != 0)
            drop = true;
    }
    if (drop) return false;
    for (const Json& item : items) {
        if (!item.is_array() || item.size() < 3) bad("item com menos de tres elementos");
        std::optional<ParamLoc> loc;
        if (item[0].is_number_integer())
            if (const auto at = index.find(item[0].get<Address>()); at != index.end())
                loc = at->second;
        out.items.push_back(
            {loc, text_or_empty(item[1], "rotulo"), text_or_empty(item[2], "tipo")});
        if (!loc) continue;
        if (item.size() > 5 && !item[5].is_null()) {
            const std::int64_t row = whole(item[5], "linha");
            if (!node_rows.contains(*loc)) node_rows.insert_or_assign(*loc, row);
            if (!out.ranges.rows.contains(*loc)) out.ranges.rows.insert_or_assign(*loc, row);
        }
        if (item.size() > 4 && !item[3].is_null() && !out.ranges.ranges.contains(*loc))
            out.ranges.ranges.insert_or_assign(
                *loc, ScreenRange{whole(item[3], "faixa"), whole(item[4], "faixa")});
        if (item.size() > 6 && util::json::truthy(item[6]) && !out.ranges.ids.contains(*loc)) {
            if (!item[6].is_string()) bad("id de mostrador deve ser um texto");
            out.ranges.ids.insert_or_assign(*loc, item[6].get<std::string>());
        }
    }
    return true;
}

// A case's whole condition map in one comparable form.
using StateKey = std::vector<std::pair<ParamLoc, std::optional<std::int64_t>>>;

StateKey key_of(const util::OrderedMap<ParamLoc, std::optional<std::int64_t>>& state) {
    StateKey k(state.begin(), state.end());
    std::sort(k.begin(), k.end());
    return k;
}

bool contains(const std::vector<ScreenItem>& items, const ScreenItem& item) {
    return std::find(items.begin(), items.end(), item) != items.end();
}

template <class Map>
void overlay(Map& into, const Map& from) {
    for (const auto& [k, v] : from) into.insert_or_assign(k, v);
}

}  // namespace

ScreensTable read_screens(const Json& doc) {
    if (!doc.is_object()) bad("deve ser um objeto");
    const std::map<Address, ParamLoc>& index = disable_rules::_by_address();
    ScreensTable table;
    for (const auto& [nid, cases] : doc.items()) {
        // Comments, as the parameter display's reader of this file skips them.
        if (nid.rfind('_', 0) == 0) continue;
        if (!cases.is_array()) bad(nid + " deve ser uma lista");
        std::vector<ScreenCase> kept;
        NodeRows rows;
        for (const Json& c : cases) {
            ScreenCase sc;
            if (read_case(c, index, rows, sc)) kept.push_back(std::move(sc));
        }
        table.nodes.insert_or_assign(nid, std::move(kept));
        if (!rows.empty()) table.rows.insert_or_assign(nid, std::move(rows));
    }
    return table;
}

const ScreensTable& screens() {
    return slot().get([] {
        return std::make_unique<ScreensTable>(
            read_screens(util::json::read_file(util::paths::data_dir() / FILE_NAME)));
    });
}

const util::OrderedMap<std::string, NodeRows>& ROWS() {
    static const util::OrderedMap<std::string, NodeRows> none;
    const ScreensTable* t = slot().peek();
    return t ? t->rows : none;
}

bool _matches(const util::OrderedMap<ParamLoc, std::optional<std::int64_t>>& state,
              const ValueReader& value_of) {
    for (const auto& [loc, raw] : state) {
        const std::optional<std::int64_t> now = disable_rules::current_raw(loc, value_of);
        if (!now || !raw || *now != *raw) return false;
    }
    return true;
}

std::optional<std::int64_t> _current(const ParamLoc& loc, const ValueReader& value_of) {
    try {
        return disable_rules::current_raw(loc, value_of);
    } catch (const std::exception& e) {
        if (!disable_rules::ordinary_failure(e)) throw;
        return std::nullopt;
    }
}

std::optional<ScreenLayout> case_for(const std::string& nid, const ValueReader& value_of) {
    const std::vector<ScreenCase>* cases = screens().nodes.get(nid);
    if (cases == nullptr) return std::nullopt;
    std::vector<const ScreenCase*> matching;
    for (const ScreenCase& c : *cases)
        if (_matches(c.state, value_of)) matching.push_back(&c);
    if (matching.empty()) return std::nullopt;

    const ScreenCase* base = matching.front();
    for (const ScreenCase* c : matching)
        if (c->state.size() < base->state.size()) base = c;

    // A case that pins two or more conditions beyond the base was written for
    // exactly this combination and wins outright.
    const ScreenCase* combination = nullptr;
    for (const ScreenCase* c : matching)
        if (c->state.size() >= base->state.size() + 2 &&
            (!combination || c->state.size() > combination->state.size()))
            combination = c;
    if (combination) return ScreenLayout{combination->items, combination->ranges};

    std::map<StateKey, const ScreenCase*> by_state;
    for (const ScreenCase& c : *cases) by_state[key_of(c.state)] = &c;

    // Selectors in the order they first appear in the node's cases.
    std::vector<ParamLoc> selectors;
    for (const ScreenCase& c : *cases)
        for (const auto& [loc, raw] : c.state)
            if (!base->state.contains(loc) &&
                std::find(selectors.begin(), selectors.end(), loc) == selectors.end())
                selectors.push_back(loc);

    std::vector<const ScreenCase*> variants;
    for (const ParamLoc& sel : selectors) {
        StateKey want = key_of(base->state);
        want.emplace_back(sel, _current(sel, value_of));
        std::sort(want.begin(), want.end());
        if (const auto it = by_state.find(want); it != by_state.end())
            variants.push_back(it->second);
    }
    if (variants.size() == 1) return ScreenLayout{variants[0]->items, variants[0]->ranges};

    ScreenLayout out{base->items, base->ranges};
    for (const ScreenCase* v : variants) {
        std::vector<ScreenItem> added, removed;
        for (const ScreenItem& it : v->items)
            if (!contains(base->items, it)) added.push_back(it);
        for (const ScreenItem& it : base->items)
            if (!contains(v->items, it)) removed.push_back(it);
        if (added.empty() && removed.empty()) continue;
        std::vector<ScreenItem> merged;
        std::size_t next = 0;
        for (ScreenItem& it : out.items) {
            if (!contains(removed, it))
                merged.push_back(std::move(it));
            else if (next < added.size())
                merged.push_back(added[next++]);
        }
        merged.insert(merged.end(), added.begin() + std::ptrdiff_t(next), added.end());
        out.items = std::move(merged);
        overlay(out.ranges.ranges, v->ranges.ranges);
        overlay(out.ranges.rows, v->ranges.rows);
        overlay(out.ranges.ids, v->ranges.ids);
    }
    return out;
}

}  // namespace zelvane::ui::screen_layout

namespace zelvane::ui::screen_layout_detail {
void reset_screens() {
    screen_layout::slot().reset_for_tests();
}
}  // namespace zelvane::ui::screen_layout_detail

namespace zelvane::ui::screen_layout::testing {
void reset() {
    screen_layout_detail::reset_screens();
    screen_layout_detail::reset_tables();
    params::display::testing::reset_screen_data();
}
}  // namespace zelvane::ui::screen_layout::testing
