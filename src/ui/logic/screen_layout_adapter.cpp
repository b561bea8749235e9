// The value adapter reshaped to step as the unit's screen does.

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <unordered_map>

#include "params/mdly_time.h"
#include "params/spec.h"
#include "params/validate.h"
#include "ui/logic/screen_layout.h"
#include "ui/logic/screen_layout_detail.h"
#include "util/arith.h"
#include "util/errors.h"

namespace zelvane::ui::screen_layout {
namespace {

// Position `at` of the reshaped adapter: the old position and its raw value
// (none when the value has no raw form).
struct Step {
    int at;
    std::optional<std::int64_t> raw;
};

}  // namespace

ValueTextMap _mdly_texts() {
    using params::mdly_time::NOTE_BASE;
    const std::int64_t delay_time = screen_layout_detail::address_of("PatchDelay", 1, "TIME");
    const auto& table = _texts();
    static const ValueTextMap none;
    const auto found = table.find(delay_time);
    const ValueTextMap& dly = found == table.end() ? none : found->second;
    ValueTextMap out;
    out.reserve(dly.size() + std::size_t(NOTE_BASE - 2000));
    for (const auto& [raw, text] : dly)
        if (raw <= 2000) out.insert_or_assign(raw, text);
    // The ordinary delay's notes follow its 2000 ms; the master delay's
    // follow NOTE_BASE.
    for (const auto& [raw, text] : dly)
        if (raw > 2000) out.insert_or_assign(NOTE_BASE + (raw - 2000), text);
    for (std::int64_t r = 2001; r <= NOTE_BASE; ++r)
        out.insert_or_assign(r, std::to_string(r) + "ms");
    return out;
}

params::Adapter ts_adapter(params::Adapter ad, const params::spec::ParamEntry& param,
                           const std::string& block, int inst, const std::string& name,
                           const std::optional<ScreenRange>& raw_range, const RawFilter& keep) {
    std::shared_ptr<const ValueTextMap> texts;
    if (block == "PatchMstDelay" && name == "TIME")
        texts = std::make_shared<const ValueTextMap>(_mdly_texts());
    else  // the table's own entry, which lives as long as the program
        texts = std::shared_ptr<const ValueTextMap>(std::shared_ptr<void>(),
                                                    &texts_for(block, inst, name));
    const DisplayOrder* order = order_for(block, inst, name);
    const LineBreakMap* breaks = breaks_for(block, inst, name);
    ad.two_line = breaks ? std::optional<LineBreakMap>(*breaks) : std::nullopt;
    if (texts->empty() && !raw_range && !keep && (!order || order->empty())) return ad;

    const std::int64_t hi = param.value_range ? param.value_range->hi : 0;
    std::optional<std::int64_t> scale_div;
    RawFilter admit = keep;
    std::optional<ScreenRange> range = raw_range;
    // A screen range that divides the parameter's top evenly shows every
    // `scale`-th raw value as one step.
    if (!admit && range && range->second != 0 && hi > range->second && hi % range->second == 0) {
        const std::int64_t scale = util::arith::floordiv(hi, range->second);
        const std::int64_t lo_raw = range->first * scale;
        admit = [scale, lo_raw, hi](std::int64_t r) {
            return r % scale == 0 && lo_raw <= r && r <= hi;
        };
        range.reset();
        scale_div = scale;
    }

    auto steps = std::make_shared<std::vector<Step>>();
    for (int i = 0; i < ad.count; ++i) {
        std::optional<std::int64_t> raw;
        try {
            raw = params::validate::to_raw(param, ad.value_at(i));
        } catch (const ValueError&) {
        }
        const bool kept = admit   ? (!raw || admit(*raw))
                          : range ? (!raw || (range->first <= *raw && *raw <= range->second))
                                  : true;
        if (kept) steps->push_back({i, raw});
    }
    if (steps->empty()) return ad;

    if (order && !order->empty()) {
        std::unordered_map<std::int64_t, std::size_t> rank;
        for (std::size_t place = 0; place < order->size(); ++place)
            rank.insert_or_assign((*order)[place], place);
        auto key = [&](const Step& s) {
            if (s.raw)
                if (const auto it = rank.find(*s.raw); it != rank.end()) return it->second;
            return rank.size() + std::size_t(s.at);
        };
        std::stable_sort(steps->begin(), steps->end(),
                         [&](const Step& a, const Step& b) { return key(a) < key(b); });
    }

    auto pos = std::make_shared<std::vector<int>>(std::size_t(ad.count), -1);
    for (std::size_t k = 0; k < steps->size(); ++k) (*pos)[std::size_t((*steps)[k].at)] = int(k);

    ad.count = int(steps->size());
    ad.value_at = [prev = std::move(ad.value_at), steps](int k) {
        return prev(steps->at(std::size_t(k)).at);
    };
    ad.text_at = [prev = std::move(ad.text_at), steps, texts, scale_div](int k) {
        const Step& s = steps->at(std::size_t(k));
        if (s.raw) {
            if (const std::string* t = texts->get(*s.raw)) return *t;
            if (scale_div) return std::to_string(util::arith::floordiv(*s.raw, *scale_div));
        }
        return prev(s.at);
    };
    ad.index_of = [prev = std::move(ad.index_of), steps, pos](const Json& v) {
        const int orig = prev(v);
        if (orig >= 0 && std::size_t(orig) < pos->size() && (*pos)[std::size_t(orig)] >= 0)
            return (*pos)[std::size_t(orig)];
        // A value the screen does not offer: the kept position nearest to
        // its old one, the earliest in screen order among equals.
        int best = 0;
        std::int64_t best_d = -1;
        for (std::size_t k = 0; k < steps->size(); ++k) {
            const std::int64_t d = std::abs(std::int64_t((*steps)[k].at) - orig);
            if (best_d < 0 || d < best_d) {
                best = int(k);
                best_d = d;
            }
        }
        return best;
    };
    return ad;
}

}  // namespace zelvane::ui::screen_layout
