// Canonical block keys of a patch, so that two patches that name the same
// block instance or parameter differently compare and merge as equal.

#include "params/spec.h"
#include "util/errors.h"

namespace zelvane::params::spec {
namespace {

std::string without_blanks(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c != ' ') out += c;
    return out;
}

}  // namespace

Json canonical_blocks(const Json& blocks) {
    Json out = Json::object();
    if (blocks.is_null()) return out;
    if (!blocks.is_object()) throw ValueError("blocks deve ser um objeto");
    const auto& aliases = PARAM_ALIAS();
    for (const auto& [key, value] : blocks.items()) {
        const std::string base = key.substr(0, key.find('['));
        if (!value.is_object()) {
            out[key] = value;
            continue;
        }
        // Only an explicit first instance folds; a blank before the bracket
        // stays part of the base and so keeps the key as written.
        const std::string target = without_blanks(key) == base + "[1]" ? base : key;
        Json& params = out[target];
        if (params.is_null()) params = Json::object();
        if (!params.is_object())
            throw ValueError("bloco " + target + " nao e um objeto de parametros");
        for (const auto& [name, v] : value.items()) {
            const auto alias = aliases.find({base, name});
            params[alias == aliases.end() ? name : alias->second] = v;
        }
    }
    return out;
}

}  // namespace zelvane::params::spec
