// Raw values to display values, and block keys.

#include <algorithm>
#include <climits>

#include "device/session/gt1000.h"
#include "device/session/gt1000_session_detail.h"
#include "params/spec.h"
#include "params/validate.h"
#include "params/value_adapter.h"
#include "util/errors.h"

namespace zelvane::device::gt1000 {

Json _from_raw(const params::spec::ParamEntry& param, std::int64_t raw) {
    const FromRawTable& table = param.from_raw_cache.get([&] {
        FromRawTable made;
        const params::Adapter adapter = params::model::adapter_for(param);
        for (int i = 0; i < adapter.count; ++i) {
            const Json value = adapter.value_at(i);
            try {
                made.values.emplace(params::validate::to_raw(param, value),
                                    value);  // the first wins
            } catch (const ValueError&) {
            }
        }
        return made;
    });
    const auto it = table.values.find(raw);
    return it == table.values.end() ? Json(raw) : it->second;
}

std::pair<std::string, int> _split_key(const std::string& key) {
    const auto k = params::validate::split_block_key(key);
    if (!k) return {key, 1};
    return {k->base, int(std::clamp<std::int64_t>(k->n, 0, INT_MAX))};
}

}  // namespace zelvane::device::gt1000
