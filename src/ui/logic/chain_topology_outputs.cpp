#include <limits>

#include <QRegularExpression>
#include <QString>

#include "params/models.h"
#include "ui/logic/chain_topology.h"
#include "ui/logic/model.h"
#include "ui/logic/panels.h"
#include "util/errors.h"
#include "util/text.h"

namespace zelvane::ui::chain {

namespace {

// What SEND jack n (1 or 2) is set to; "SEND" until the unit says otherwise.
Json send_setting(int n) {
    const std::string name = "SEND" + std::to_string(n) + " SETTING";
    return panels::SYSTEM().get("SysInOut", name).value_or(Json("SEND"));
}

std::string label_for(const Json& kind, std::string_view jack) {
    const std::string_view* pattern =
        kind.is_string() ? find(SR_LABELS, kind.get<std::string>()) : nullptr;
    std::string out(pattern ? *pattern : *find(SR_LABELS, "SEND"));
    out.replace(out.find("{}"), 2, jack);
    return out;
}

bool sends_sub(int n) {
    return send_setting(n) != Json("SEND");
}

struct CabRow {
    bool bass;
    int count, inch;
    int cols, rows;
    double aspect, size;
    bool slant = false, stacked = false, port = false, tweeter = false;
};
constexpr std::array<CabRow, 12> CABINETS = {{
    {false, 1, 8, 1, 1, 0.9, 0.6},
    {false, 1, 10, 1, 1, 0.95, 0.7},
    {false, 1, 12, 1, 1, 1.05, 0.82},
    {false, 2, 12, 2, 1, 1.55, 1.0},
    {false, 4, 10, 2, 2, 1.0, 0.92},
    {false, 4, 12, 2, 2, 0.98, 1.0, true},
    {false, 8, 12, 2, 4, 0.56, 1.0, false, true},
    {true, 1, 15, 1, 1, 0.78, 0.92, false, false, true, true},
    {true, 1, 18, 1, 1, 0.86, 0.98, false, false, true},
    {true, 2, 15, 1, 2, 0.55, 1.0},
    {true, 4, 10, 2, 2, 0.92, 0.96, false, false, false, true},
    {true, 8, 10, 2, 4, 0.5, 1.0, false, false, false, true},
}};

// Whether a value names a type at all: none, false, zero and empty values
// count as no type.
bool names_a_type(const Json& v) {
    if (v.is_null()) return false;
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return v.get<double>() != 0;
    if (v.is_string() || v.is_array() || v.is_object()) return !v.empty();
    return true;
}

// A run of decimal digits (any script's) as a number; absurdly long runs
// saturate instead of overflowing.
std::int64_t digits_value(const QString& digits) {
    constexpr std::int64_t cap = std::numeric_limits<std::int64_t>::max();
    std::int64_t v = 0;
    for (const QChar ch : digits) {
        const int d = ch.digitValue();
        if (v > (cap - d) / 10) return cap;
        v = v * 10 + d;
    }
    return v;
}

}  // namespace

std::optional<std::string> sr_label(std::string_view nid) {
    if (!params::models::is_core()) return std::nullopt;
    if (nid == "SR12") {
        const Json one = send_setting(1), two = send_setting(2);
        return label_for(one == two ? one : Json("SEND"), "1/2");
    }
    if (nid == "SR1" || nid == "SR2") {
        const int jack = nid.back() - '0';
        return label_for(send_setting(jack), nid.substr(nid.size() - 1));
    }
    return std::nullopt;
}

std::string_view group_plug(std::string_view group) {
    if (group == "SUB" && params::models::is_core()) return "p10";
    if (const std::string_view* plug = find(GROUP_PLUG, group)) return *plug;
    throw KeyError(std::string(group));
}

std::optional<std::string_view> icon_plug(std::string_view nid) {
    const std::string_view* kind = find(ICONS, nid);
    if (!kind) return std::nullopt;
    if (*kind == "xlr" && group_plug("SUB") == "p10") return "jack";
    return *kind;
}

bool sub_ready(std::string_view nid) {
    if (!params::models::is_core()) return true;
    const std::string_view* group = find(OUT_GROUP, nid);
    if (!group || *group != "SUB") return true;
    if (nid == "SLR1" || nid == "SLR2") return sends_sub(1) || sends_sub(2);
    return sends_sub(nid.back() == 'L' ? 1 : 2);
}

std::optional<Json> sp_type_of(std::string_view nid, const ValueSource* model) {
    const std::string_view* name = find(SP_PARAM, nid);
    if (!name || !model) return std::nullopt;
    if (std::optional<Json> v = model->get("PatchEfct", 1, std::string(*name))) return v;
    try {
        return model::shown_default("PatchEfct", std::string(*name));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

CabinetSpec cab_spec(const Json& sp) {
    const std::string text = names_a_type(sp) ? util::json::to_text(sp) : std::string("ORIGINAL");
    // The unit's type names carry an inch mark ("4x12\" 3").
    const QString s = util::text::q(text).toUpper().remove(QChar('"')).trimmed();

    CabinetSpec spec;
    if (s == QLatin1String("OFF")) {
        spec.cols = 0;
        spec.rows = 0;
        spec.aspect = 1.0;
        spec.size = 0.8;
        spec.mic = false;
        spec.off = true;
        return spec;
    }
    if (s.startsWith(QLatin1String("USER"))) {
        spec.cols = 1;
        spec.rows = 1;
        spec.aspect = 1.0;
        spec.size = 0.82;
        spec.mic = false;
        const QString user = QString(s).remove(QLatin1String("USER")).trimmed();
        spec.user = user.isEmpty() ? std::string("?") : util::text::u8(user);
        return spec;
    }
    static const QRegularExpression re = util::text::unicode_regex(R"(^(B)?(\d+)X(\d+))");
    const QRegularExpressionMatch m = re.match(s);
    if (!m.hasMatch()) return spec;
    const bool bass = m.capturedLength(1) > 0;
    const std::int64_t count = digits_value(m.captured(2)), inch = digits_value(m.captured(3));

    const CabRow* row = nullptr;
    for (const CabRow& r : CABINETS)
        if (r.bass == bass && r.count == count && r.inch == inch) row = &r;
    if (row) {
        spec.cols = row->cols;
        spec.rows = row->rows;
        spec.aspect = row->aspect;
        spec.size = row->size;
        spec.slant = row->slant;
        spec.stacked = row->stacked;
        spec.port = row->port;
        spec.tweeter = row->tweeter;
    } else {
        spec.cols = std::min<std::int64_t>(count, 2);
        spec.rows = std::max<std::int64_t>(1, count / 2);
        spec.aspect = 1.0;
        spec.size = 0.9;
    }
    spec.bass = bass;
    return spec;
}

}  // namespace zelvane::ui::chain
