// The one-line description of a parameter that the language model reads.

#include "params/display.h"
#include "params/spec.h"
#include "util/errors.h"
#include "util/text.h"

namespace zelvane::params::spec {
namespace {

constexpr std::size_t MAX_LABELS = 12;
constexpr std::size_t KEEP_EACH_END = 3;

}  // namespace

std::string describe_param(const std::string& block_name, const std::string& name) {
    const ParamDatabase& db = load_spec();
    const Block* block = db.get(block_name);
    if (block == nullptr) throw KeyError(block_name);
    const ParamEntry* entry = block->get(name);
    if (entry == nullptr) throw KeyError(name);
    if (!entry->value_range) throw KeyError("value_range");
    const auto [lo, hi] = *entry->value_range;

    std::vector<std::string> labels;
    for (const auto& [label, raw] : entry->values)
        if (lo <= raw && raw <= hi) labels.push_back(label);
    std::vector<std::string> shown;
    if (labels.size() <= MAX_LABELS) {
        shown = labels;
    } else {
        shown.assign(labels.begin(), labels.begin() + KEEP_EACH_END);
        shown.push_back("...");
        shown.insert(shown.end(), labels.end() - KEEP_EACH_END, labels.end());
    }
    std::string list;
    for (std::size_t i = 0; i < shown.size(); ++i) list += (i ? ", " : "valores: ") + shown[i];

    const bool own = entry->hint && !entry->hint->empty();
    const std::optional<std::string> hint = own ? entry->hint : display::display_hint(*entry);
    if (hint && !hint->empty()) {
        std::string out = name + " (" + *hint + ")";
        // A computed hint already says what the labels would.
        if (own && !shown.empty()) out += " ou " + util::text::u8(util::text::q(list).trimmed());
        return out;
    }
    return name + " (raw " + std::to_string(lo) + "-" + std::to_string(hi) + ")" +
           (list.empty() ? "" : " " + list);
}

}  // namespace zelvane::params::spec
