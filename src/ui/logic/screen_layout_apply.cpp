// A block panel reshaped after the unit's screen case for its current values.

#include <algorithm>
#include <map>
#include <unordered_set>

#include "params/models.h"
#include "params/spec.h"
#include "ui/logic/disable_rules.h"
#include "ui/logic/screen_layout.h"
#include "util/arith.h"
#include "util/text.h"

namespace zelvane::ui::screen_layout {

const QRegularExpression& HR_KEY() {
    static const QRegularExpression re = util::text::unicode_regex(
        QStringLiteral(R"(^(HR[12]):\s*(C|Db|D|Eb|E|F|F#|G|Ab|A|Bb|B)$)"));
    return re;
}

std::string _label(const std::string& nid, const std::string& label, const ValueReader& value_of,
                   const std::optional<ParamLoc>& key_loc) {
    const QRegularExpressionMatch m = HR_KEY().match(util::text::q(label));
    if (m.hasMatch()) {
        std::int64_t shift = 0;
        if (key_loc) shift = disable_rules::current_raw(*key_loc, value_of).value_or(0);
        const std::string note = util::text::u8(m.captured(2));
        const auto i = std::int64_t(std::find(KEYS.begin(), KEYS.end(), note) - KEYS.begin());
        return util::text::u8(m.captured(1)) + ": " +
               std::string(KEYS[std::size_t(util::arith::floormod(i + shift % 12, 12))]);
    }
    if ((nid == "MLR1" || nid == "SLR1") && label.rfind("L:", 0) == 0) {
        const std::string side = nid == "MLR1" ? "MAIN" : "SUB";
        if (value_of("PatchEfct", 1, side + ":STEREO LINK") == Json("ON")) return label.substr(2);
    }
    return label;
}

bool apply(const std::string& nid, Panel& panel, const ValueReader& value_of) {
    std::optional<ScreenLayout> layout = case_for(nid, value_of);
    if (!layout) return false;
    const params::spec::ParamDatabase& db = params::spec::load_spec();

    std::vector<ScreenItem> items = std::move(layout->items);
    for (const params::models::ExtraItem& x : params::models::extra_items(nid))
        items.push_back({ParamLoc{std::string(x.block), 1, std::string(x.parameter)},
                         std::string(x.label), std::string(x.kind)});

    std::optional<ParamLoc> key_loc;
    for (const ScreenItem& it : items)
        if (it.loc && it.label == "KEY") {
            key_loc = it.loc;
            break;
        }

    std::vector<PanelItem> types, knobs;
    std::unordered_set<ParamLoc> taken;
    for (const ScreenItem& it : items) {
        if (!it.loc || (panel.power && *it.loc == *panel.power) || taken.count(*it.loc)) continue;
        // Taken before the checks below: a location they leave out still
        // keeps its later duplicates out and its range and dial id in.
        taken.insert(*it.loc);
        const auto& [block, inst, name] = *it.loc;
        const params::spec::Block* params = db.get(block);
        if (params == nullptr || !params->contains(name)) continue;
        if (!params::models::available(block, name) ||
            !params::models::instance_available(block, inst))
            continue;
        std::string text;
        if (!it.label.empty())
            text = params::models::footswitch_label(it.label);
        else
            text = name.substr(name.rfind(':') == std::string::npos ? 0 : name.rfind(':') + 1);
        PanelItem pi{_label(nid, text, value_of, key_loc), block, inst, name};
        (it.kind == "knob" ? knobs : types).push_back(std::move(pi));
    }

    // Two entries that would read alike show their full parameter names.
    std::map<std::string, int> seen;
    for (const auto* list : {&types, &knobs})
        for (const PanelItem& pi : *list) ++seen[pi.label];
    for (auto* list : {&types, &knobs})
        for (PanelItem& pi : *list)
            if (seen[pi.label] > 1) pi.label = pi.name;

    const ScreenRanges& ranges = layout->ranges;
    panel.types = std::move(types);
    panel.knobs = std::move(knobs);
    util::OrderedMap<ParamLoc, ScreenRange> kept_ranges;
    for (const auto& [loc, range] : ranges.ranges)
        if (taken.count(loc)) kept_ranges.insert_or_assign(loc, range);
    panel.ranges = std::move(kept_ranges);
    util::OrderedMap<ParamLoc, std::string> ids;
    for (const auto& [loc, id] : ranges.ids)
        if (taken.count(loc)) ids.insert_or_assign(loc, id);
    panel.dial_ids = std::move(ids);

    NodeRows row_of;
    if (const NodeRows* defaults = ROWS().get(nid)) row_of = *defaults;
    for (const auto& [loc, row] : ranges.rows) row_of.insert_or_assign(loc, row);
    NodeRows rows;
    for (const PanelItem& pi : panel.knobs)
        if (const std::int64_t* row = row_of.get(pi.loc())) rows.insert_or_assign(pi.loc(), *row);
    panel.rows = std::move(rows);
    return true;
}

}  // namespace zelvane::ui::screen_layout
