#include "params/validate.h"

#include <algorithm>
#include <climits>
#include <set>
#include <unordered_map>

#include "params/display.h"
#include "params/models.h"
#include "util/close_match.h"
#include "util/errors.h"
#include "util/numtext.h"
#include "util/text.h"

namespace zelvane::params::validate {
namespace {

using util::WordMatcher;
using util::text::q;
using util::text::u8;

// -------------------------------------------------------------- values ----

const char* type_name(const Json& v) {
    switch (v.type()) {
        case Json::value_t::array:
            return "list";
        case Json::value_t::object:
            return "dict";
        case Json::value_t::binary:
            return "bytes";
        default:
            return "NoneType";
    }
}

std::string without_final_periods(std::string s) {
    while (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

bool is_system_name(std::string_view name) {
    for (std::string_view prefix : SYSTEM_PREFIXES)
        if (name.substr(0, prefix.size()) == prefix) return true;
    return false;
}

// Value of a run of decimal digits of any script; saturates far above any
// instance count.
std::pair<std::int64_t, std::string> instance_number(const QString& digits) {
    std::string text;
    for (char32_t c : digits.toStdU32String()) {
        const int d = QChar::digitValue(c);
        if (text.empty() && d == 0) continue;
        text += char('0' + d);
    }
    if (text.empty()) text = "0";
    const std::int64_t n = text.size() > 18 ? INT64_MAX : std::stoll(text);
    return {n, text};
}

}  // namespace

// ---------------------------------------------------------- block keys ----

const QRegularExpression& BLOCK_RE() {
    static const QRegularExpression re =
        util::text::unicode_regex(R"(^(?P<base>[A-Za-z0-9]+)(?:\[(?P<n>\d+)\])?$)");
    return re;
}

std::optional<BlockKey> split_block_key(std::string_view key) {
    const auto m = BLOCK_RE().match(q(key));
    if (!m.hasMatch()) return std::nullopt;
    BlockKey out;
    out.base = u8(m.captured(u"base"));
    if (m.hasCaptured(u"n")) std::tie(out.n, out.n_text) = instance_number(m.captured(u"n"));
    return out;
}

// ------------------------------------------------------------- suggest ----

std::string _suggest(std::string_view word, const std::vector<std::string>& options) {
    if (options.empty()) return {};
    const WordMatcher matcher(q(word).toUpper().toStdU32String());
    struct Scored {
        double score;
        std::string option;  // UTF-8 orders as code points do
    };
    std::vector<Scored> kept;
    for (const std::string& option : options) {
        const QString up = q(option).toUpper();
        const double score = matcher.ratio(up.toStdU32String());
        if (score >= 0.6) kept.push_back({score, u8(up)});
    }
    std::sort(kept.begin(), kept.end(), [](const Scored& x, const Scored& y) {
        if (x.score != y.score) return x.score > y.score;
        return x.option > y.option;
    });
    if (kept.size() > 3) kept.resize(3);
    if (kept.empty()) return {};
    std::string out = " Quis dizer: ";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i) out += ", ";
        out += kept[i].option;
    }
    return out + "?";
}

// -------------------------------------------------------------- to_raw ----

std::int64_t to_raw(const spec::ParamEntry& param, const Json& value) {
    const spec::ValueMap& values = param.values;
    if (value.is_boolean()) {
        if (const auto* raw = values.get(value.get<bool>() ? "ON" : "OFF")) return *raw;
        throw ValueError("parametro nao e liga/desliga");
    }
    if (!value.is_string() && !value.is_number())
        throw ValueError(std::string("tipo de valor invalido: ") + type_name(value));
    try {
        return display::to_raw_value(param, value);
    } catch (const ValueError& e) {
        const std::string refusal = e.what();
        std::string extra;
        if (value.is_string() && !values.empty())
            extra = _suggest(value.get_ref<const std::string&>(), values.keys());
        const auto hint = display::display_hint(param);
        if (hint && !hint->empty() && refusal.find("fora") != std::string::npos)
            extra += " Faixa na tela: " + *hint + ".";
        std::string message = without_final_periods(refusal);
        if (!extra.empty()) message += extra.rfind(" Quis", 0) == 0 ? extra : "." + extra;
        throw ValueError(message);
    }
}

// ------------------------------------------------------ validate_patch ----

std::vector<Issue> validate_patch(const Json& patch) {
    const spec::ParamDatabase& db = spec::load_spec();
    std::vector<Issue> issues;
    const Json* blocks = nullptr;
    if (patch.is_object())
        if (auto it = patch.find("blocks"); it != patch.end()) blocks = &*it;
    if (blocks == nullptr || !blocks->is_object() || blocks->empty())
        return {{"blocks", "patch precisa de um objeto 'blocks' nao vazio"}};

    for (const auto& [key, params] : blocks->items()) {
        const auto split = split_block_key(key);
        const std::string base = split ? split->base : key;
        const spec::Block* block = db.get(base);
        if (block != nullptr && is_system_name(base)) {
            issues.push_back(
                {key, "bloco de sistema (ajuste da pedaleira) não faz parte do patch."});
            continue;
        }
        if (block == nullptr) {
            std::vector<std::string> names;
            for (const auto& [name, b] : db)
                if (!is_system_name(name)) names.push_back(name);
            issues.push_back({key, "bloco desconhecido." + _suggest(base, names)});
            continue;
        }
        const int* listed = spec::INSTANCES().get(base);
        const std::int64_t limit = listed ? *listed : 1;
        const std::int64_t n = split ? split->n : 1;
        if (n < 1 || n > limit)
            issues.push_back({key, "instancia " + (split ? split->n_text : std::string("1")) +
                                       " invalida (o bloco tem " + std::to_string(limit) + ")"});
        if (!params.is_object()) {
            issues.push_back({key, "parametros devem ser um objeto"});
            continue;
        }
        for (const auto& [name, value] : params.items()) {
            const spec::ParamEntry* entry = block->get(name);
            // Section-table entries (the blocks Patch, Patch2, Patch3) lie in
            // the database but are no parameters: they have no raw range.
            if (entry == nullptr || !entry->value_range) {
                std::vector<std::string> names;
                for (const auto& [pname, pentry] : *block)
                    if (pentry.value_range) names.push_back(pname);
                issues.push_back(
                    {key + "." + name, "parametro desconhecido." + _suggest(name, names)});
                continue;
            }
            try {
                to_raw(*entry, value);
            } catch (const ValueError& e) {
                issues.push_back({key + "." + name, e.what()});
            }
        }
    }
    return issues;
}

// -------------------------------------------------------- model issues ----

const QRegularExpression& CORE_MISSING_TEXT() {
    static const QRegularExpression re = util::text::unicode_regex(
        QString::fromUtf8(
            R"(\b(CTL ?6|CTL ?7|EXP ?3|EXP ?1 ?SW|NUM ?[345]|CUR(?:RENT)? ?NUM(?:BER)?|BANK ?(?:UP|DOWN|▲|▼)|PEDALBOARD|FX ?4|KNOB ?6)\b)"),
        true);
    return re;
}

namespace {

// A member that is present and not empty, zero, false or null.
const Json* present(const Json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end()) return nullptr;
    const Json& v = *it;
    switch (v.type()) {
        case Json::value_t::null:
            return nullptr;
        case Json::value_t::boolean:
            return v.get<bool>() ? &v : nullptr;
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return v.get<std::int64_t>() != 0 ? &v : nullptr;
        case Json::value_t::number_float:
            return v.get<double>() != 0.0 ? &v : nullptr;
        case Json::value_t::string:
        case Json::value_t::array:
        case Json::value_t::object:
            return v.empty() ? nullptr : &v;
        default:
            return &v;
    }
}

std::string trimmed_upper(const std::string& text) {
    return display::upper(u8(q(text).trimmed()));
}

const QRegularExpression& FX4_TARGET() {
    static const QRegularExpression re = util::text::unicode_regex(R"(^PatchFx\w*\[4\])");
    return re;
}

}  // namespace

std::vector<Issue> model_issues(const Json& patch, std::string_view model) {
    namespace models = params::models;
    if (!models::is_core(model) || !patch.is_object()) return {};
    const spec::ParamDatabase& db = spec::load_spec();
    std::vector<Issue> issues;

    if (const Json* blocks = present(patch, "blocks"); blocks && blocks->is_object()) {
        for (const auto& [key, params] : blocks->items()) {
            const auto split = split_block_key(key);
            if (!split || !params.is_object()) continue;
            const int n = int(std::min<std::int64_t>(split->n, INT32_MAX));
            if (!models::instance_available(split->base, n, model)) {
                issues.push_back({key, "a ZI-1000VUVI não tem FX4: use FX1 a FX3."});
                continue;
            }
            const spec::Block* block = db.get(split->base);
            for (const auto& [name, value] : params.items()) {
                const spec::ParamEntry* entry = block ? block->get(name) : nullptr;
                if (entry == nullptr) continue;
                const std::string path = key + "." + name;
                if (!models::available(split->base, name, model)) {
                    issues.push_back({path, "este controle não existe na ZI-1000VUVI."});
                    continue;
                }
                std::int64_t raw = 0;
                try {
                    raw = to_raw(*entry, value);
                } catch (const ValueError&) {
                    continue;  // validate_patch reports it
                }
                if (!models::value_available(split->base, name, raw, model))
                    issues.push_back({path, "o valor " + util::json::to_text(value) +
                                                " não existe na ZI-1000VUVI."});
            }
        }
    }

    // Read before the assigns are looked at: a database without it is broken.
    const spec::ValueMap& sources = display::_spec_param("PatchAssign", "SOURCE").values;
    if (const Json* assigns = present(patch, "assign"); assigns && assigns->is_array()) {
        std::size_t i = 0;
        for (const Json& item : *assigns) {
            ++i;
            if (!item.is_object()) continue;
            const std::string where = "assign[" + std::to_string(i) + "].";
            auto member_text = [&](const char* key) {
                auto it = item.find(key);
                return it == item.end() ? std::string() : util::json::to_text(*it);
            };
            const std::string src = trimmed_upper(member_text("SOURCE"));
            const std::int64_t* raw = sources.get(src);
            if (raw == nullptr && (src == "CUR NUM" || src == "CNUM"))
                raw = sources.get("CURRENT NUMBER");
            if (raw && !models::value_available("PatchAssign", "SOURCE", *raw, model))
                issues.push_back(
                    {where + "SOURCE",
                     src + " não existe na ZI-1000VUVI: use CTL1 a CTL5, EXP1 ou EXP2."});
            if (FX4_TARGET().match(q(member_text("TARGET"))).hasMatch())
                issues.push_back({where + "TARGET", "a ZI-1000VUVI não tem FX4."});
        }
    }

    if (const Json* chain = present(patch, "cadeia"); chain && chain->is_array())
        for (const Json& node : *chain)
            if (node.is_string() && trimmed_upper(node.get<std::string>()) == "FX4")
                issues.push_back({"cadeia", "a ZI-1000VUVI não tem FX4."});

    if (const Json* explanation = present(patch, "explicacao")) {
        std::set<std::string> named;  // UTF-8 sorts as character codes do
        auto it = CORE_MISSING_TEXT().globalMatch(q(util::json::to_text(*explanation)));
        while (it.hasNext()) named.insert(display::upper(u8(it.next().captured(0))));
        if (!named.empty()) {
            std::string list;
            for (const auto& n : named) list += (list.empty() ? "" : ", ") + n;
            issues.push_back({"explicacao", "cita " + list +
                                                ", que a ZI-1000VUVI não tem (ela tem [▼] [▲], "
                                                "CTL1 e as entradas CTL2-CTL5/EXP1-EXP2)."});
        }
    }
    return issues;
}

}  // namespace zelvane::params::validate
