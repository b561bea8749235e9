#include "source.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include <QRegularExpression>
#include <QString>

#include "params/display.h"
#include "util/errors.h"

// The description language, line by line (a line whose first non-blank
// character is "#" is a comment):
//
//   def NAME = ITEMS                 a named list of value labels ($NAME)
//   block NAME                       the parameters that follow belong to NAME
//   PARAM | VALUES [| ATTRS]         one parameter; "NAME[1..16]" makes 16
//   > gt1000: L1, L2                 labels of the parameter above that exist
//                                    only on that model ("core" likewise)
//   repeat v = 1..3 / A, B ... end   the lines between, once per value, {v}
//                                    replaced in them
//   place / fxgroup / reserve / liveset / system / inittext / sysinit
//                                    the memory layout (see apply_layout)
//   disable / when / default / twoline / order / dialkind / padtype /
//   padtexts / dial                  the screen tables (see screen_line)
//
// VALUES is "=lo..hi" (a raw range without labels) or a comma-separated list
// of items: a label, "$NAME", a label with "[a..b]" inside (one label per
// number), each optionally followed by "*N" (it stands for N raw values
// instead of the count its own text implies) and "@N" (its first raw value).
// "\," is a comma inside a label. ATTRS are blank-separated: w2..w4 (width),
// @N (offset inside the block, decimal or 0x..), gt1000 / core (the
// parameter exists on that model only), range=lo..hi, init=VALUE, hint=TEXT,
// unit=TEXT, texts. A value with blanks is written between double quotes.

namespace zelvane::datagen {

const Param* BlockDef::find(const std::string& param) const {
    for (const Param& p : params)
        if (p.name == param) return &p;
    return nullptr;
}

int BlockDef::size(const std::string& model) const {
    int end = 0;
    for (const Param& p : params) {
        if (!model.empty() && !p.mark.empty() && p.mark != model) continue;
        end = std::max(end, p.offset + p.width);
    }
    return end == 0 && !model.empty() ? size() : end;
}

const BlockDef* Source::find(const std::string& block) const {
    for (const BlockDef& b : blocks)
        if (b.name == block) return &b;
    return nullptr;
}

namespace {

struct Line {
    std::string text;
    std::string where;
};

[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw ValueError(where + ": " + what);
}

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

bool starts_with(const std::string& s, const std::string& p) {
    return s.rfind(p, 0) == 0;
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
    for (std::size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size())
        s.replace(pos, from.size(), to);
    return s;
}

std::int64_t to_int(const std::string& text, const std::string& where) {
    try {
        std::size_t used = 0;
        const std::int64_t v = std::stoll(text, &used, 0);
        if (used != text.size()) throw std::invalid_argument(text);
        return v;
    } catch (const std::exception&) {
        fail(where, "bad number: " + text);
    }
}

// "10.00" or "00.00.10.00": 7-bit bytes in hexadecimal, most significant first.
std::int64_t to_address(const std::string& text, const std::string& where) {
    std::int64_t v = 0;
    std::stringstream ss(text);
    std::string byte;
    int n = 0;
    while (std::getline(ss, byte, '.')) {
        const std::int64_t b = to_int("0x" + byte, where);
        if (b < 0 || b > 127) fail(where, "address byte outside 00..7F: " + text);
        v = v * 128 + b;
        ++n;
    }
    if (n == 0) fail(where, "empty address");
    return v;
}

struct Token {
    std::string text;
    bool quoted = false;  // some of it stood between double quotes
};

// Splits at blanks, keeping "double-quoted" pieces whole (quotes removed).
std::vector<Token> quoted_tokens(const std::string& text) {
    std::vector<Token> out;
    Token cur;
    bool quoted = false, any = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            cur.quoted = any = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (any) out.push_back(cur);
            cur = Token{};
            any = false;
        } else {
            cur.text += c;
            any = true;
        }
    }
    if (any) out.push_back(cur);
    return out;
}

std::vector<std::string> tokens(const std::string& text) {
    std::vector<std::string> out;
    for (const Token& t : quoted_tokens(text)) out.push_back(t.text);
    return out;
}

// Splits at commas that are not escaped with a backslash.
std::vector<std::string> split_items(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == ',') {
            cur += ',';
            ++i;
        } else if (text[i] == ',') {
            out.push_back(trim(cur));
            cur.clear();
        } else {
            cur += text[i];
        }
    }
    out.push_back(trim(cur));
    return out;
}

// The groups of a whole-text match of `re` (group 0 is the text), or nothing.
// The patterns here are ASCII, so \\d and \\s mean ASCII digits and blanks.
std::optional<std::vector<std::string>> match_whole(const QRegularExpression& re,
                                                    const std::string& text) {
    const QRegularExpressionMatch m = re.match(QString::fromStdString(text));
    if (!m.hasMatch()) return std::nullopt;
    std::vector<std::string> groups;
    for (int i = 0; i <= m.lastCapturedIndex(); ++i) groups.push_back(m.captured(i).toStdString());
    return groups;
}

// "a..b" expanded into the numbers a to b; otherwise a comma list.
std::vector<std::string> expand_list(const std::string& text, const std::string& where) {
    static const QRegularExpression range(R"(\A\s*(-?\d+)\s*\.\.\s*(-?\d+)\s*\z)");
    std::vector<std::string> out;
    if (const auto m = match_whole(range, text)) {
        const std::int64_t a = to_int((*m)[1], where), b = to_int((*m)[2], where);
        for (std::int64_t i = a; i <= b; ++i) out.push_back(std::to_string(i));
        return out;
    }
    for (const std::string& s : split_items(text))
        if (!s.empty()) out.push_back(s);
    return out;
}

// "NAME[1..16]TAIL" -> NAME1TAIL ... NAME16TAIL; anything else stays whole.
std::vector<std::string> expand_brackets(const std::string& text, const std::string& where) {
    static const QRegularExpression re(R"(\A(.*)\[(-?\d+)\.\.(-?\d+)\](.*)\z)",
                                       QRegularExpression::DotMatchesEverythingOption);
    const auto m = match_whole(re, text);
    if (!m) return {text};
    std::vector<std::string> out;
    const std::int64_t a = to_int((*m)[2], where), b = to_int((*m)[3], where);
    for (std::int64_t i = a; i <= b; ++i)
        for (const std::string& inner :
             expand_brackets((*m)[1] + std::to_string(i) + (*m)[4], where))
            out.push_back(inner);
    return out;
}

// The A/B balance of a mixer: 100:0 ... 100:100 ... 0:100 in steps of 2.
std::vector<std::string> balance_labels() {
    std::vector<std::string> out;
    for (int i = 0; i <= 100; ++i) {
        if (i <= 50)
            out.push_back("100:" + std::to_string(2 * i));
        else
            out.push_back(std::to_string(200 - 2 * i) + ":100");
    }
    return out;
}

struct RawItem {
    std::string label;
    std::optional<std::int64_t> count;
    std::optional<std::int64_t> start;
};

class Parser {
public:
    explicit Parser(Source& src) : src_(src) {}

    void run(std::vector<Line> lines) {
        process(lines);
        apply_layout();
    }

private:
    Source& src_;
    std::map<std::string, std::string> defs_;
    BlockDef* block_ = nullptr;
    std::vector<std::size_t> last_params_;  // params made by the last parameter line
    std::vector<Line> layout_;
    bool rule_open_ = false;  // "when" and "default" lines add to the last rule

    void process(const std::vector<Line>& lines) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const Line& ln = lines[i];
            const std::string t = trim(ln.text);
            if (t.empty() || t[0] == '#') continue;
            if (starts_with(t, "repeat ")) {
                // Collect the body up to the matching "end".
                int depth = 1;
                std::vector<Line> body;
                std::size_t j = i + 1;
                for (; j < lines.size(); ++j) {
                    const std::string u = trim(lines[j].text);
                    if (starts_with(u, "repeat ")) ++depth;
                    if (u == "end" && --depth == 0) break;
                    body.push_back(lines[j]);
                }
                if (j == lines.size()) fail(ln.where, "repeat without end");
                const std::string spec = t.substr(7);
                const auto eq = spec.find('=');
                if (eq == std::string::npos) fail(ln.where, "repeat without '='");
                const std::string var = "{" + trim(spec.substr(0, eq)) + "}";
                for (const std::string& v : expand_list(spec.substr(eq + 1), ln.where)) {
                    std::vector<Line> copy = body;
                    for (Line& b : copy) b.text = replace_all(b.text, var, v);
                    process(copy);
                }
                i = j;
            } else if (starts_with(t, "def ")) {
                const auto eq = t.find('=');
                if (eq == std::string::npos) fail(ln.where, "def without '='");
                defs_[trim(t.substr(4, eq - 4))] = trim(t.substr(eq + 1));
            } else if (starts_with(t, "block ")) {
                // "block NAME = OTHER" starts with a copy of OTHER's parameters.
                std::string name = trim(t.substr(6));
                std::vector<Param> params;
                if (const auto eq = name.find('='); eq != std::string::npos) {
                    const BlockDef* other = src_.find(trim(name.substr(eq + 1)));
                    if (!other) fail(ln.where, "unknown block: " + trim(name.substr(eq + 1)));
                    params = other->params;
                    name = trim(name.substr(0, eq));
                }
                if (src_.find(name)) fail(ln.where, "block defined twice: " + name);
                rule_open_ = false;
                src_.blocks.push_back({name, params, ln.where});
                block_ = &src_.blocks.back();
                last_params_.clear();
            } else if (t[0] == '>') {
                value_marks(t.substr(1), ln.where);
            } else if (is_screen(t)) {
                block_ = nullptr;
                screen_line(t, ln.where);
            } else if (is_layout(t)) {
                block_ = nullptr;
                layout_.push_back({t, ln.where});
            } else if (t.find('|') != std::string::npos) {
                param_line(t, ln.where);
            } else {
                fail(ln.where, "line not understood: " + t);
            }
        }
    }

    static bool is_layout(const std::string& t) {
        for (const char* w :
             {"place ", "fxgroup ", "reserve ", "liveset ", "system ", "inittext ", "sysinit "})
            if (starts_with(t, w)) return true;
        return false;
    }

    static bool is_screen(const std::string& t) {
        for (const char* w :
             {"disable ", "when ", "default ", "twoline ", "order ", "dialkind ", "padtype ",
              "padtexts ", "dial ", "assigncats ", "assignvof ", "target ", "variant "})
            if (starts_with(t, w)) return true;
        return false;
    }

    // Fields of a screen line: the word's argument, then the "|" fields.
    static std::vector<std::string> fields_of(const std::string& t) {
        std::vector<std::string> out;
        std::stringstream ss(t.substr(t.find(' ') + 1));
        std::string f;
        while (std::getline(ss, f, '|')) out.push_back(trim(f));
        if (!t.empty() && t.back() == '|') out.push_back("");
        return out;
    }

    std::vector<std::string> labels_of(const std::string& text, const std::string& where) {
        std::vector<RawItem> raw;
        items(text, where, raw);
        std::vector<std::string> out;
        for (const RawItem& r : raw) out.push_back(r.label);
        return out;
    }

    static std::vector<RuleTarget> targets_of(const std::string& text) {
        std::vector<RuleTarget> out;
        for (const std::string& item : split_items(text)) {
            if (item.empty()) continue;
            if (item[0] == '!')
                out.push_back({trim(item.substr(1)), false});
            else
                out.push_back({item, true});
        }
        return out;
    }

    //   disable BLOCK INST | TRIGGER         a greying rule on the trigger's raw value;
    //   when LABEL, ... | TARGET, !TARGET     targets are parameters of the same block
    //   default | TARGET, ...                 instance ("!" names one enabled again)
    //   twoline BLOCK | PARAM | TEXT=N, ...   value texts shown on two lines, N
    //                                         characters on the first
    //   order BLOCK | PARAM | LABEL, ...      the screen's order of the values
    //   dialkind KIND | BLOCK | PARAM, ...    what a double click on the knob opens
    //   padtype LETTER | KIND [| offset=N]    a number-pad type
    //   padtexts LETTER | START | LABEL, ...  a text block of a text pad
    //   dial ID | BLOCK | PARAM | MIN..MAX | KIND [| LETTER]
    //                                         a number-pad dial ("-" "-": by id only)
    void screen_line(const std::string& t, const std::string& where) {
        const std::string word = t.substr(0, t.find(' '));
        const std::vector<std::string> f = fields_of(t);
        auto need = [&](std::size_t lo, std::size_t hi) {
            if (f.size() < lo || f.size() > hi) fail(where, "fields missing or extra: " + t);
        };
        if (word == "disable") {
            need(2, 2);
            const std::vector<std::string> head = tokens(f[0]);
            if (head.size() != 2) fail(where, "disable BLOCK INSTANCE | TRIGGER");
            src_.rules.push_back({head[0], int(to_int(head[1], where)), f[1], {}, {}, where});
            rule_open_ = true;
        } else if (word == "when" || word == "default") {
            if (!rule_open_) fail(where, word + " without a disable line");
            need(2, 2);
            RuleDef& r = src_.rules.back();
            if (word == "default") {
                if (!f[0].empty()) fail(where, "default | TARGETS");
                r.dflt = targets_of(f[1]);
            } else {
                r.cases.push_back({labels_of(f[0], where), targets_of(f[1])});
            }
        } else if (word == "twoline") {
            need(3, 3);
            LineBreakDef d{f[0], f[1], {}, where};
            for (const std::string& item : split_items(f[2])) {
                const auto eq = item.rfind('=');
                if (eq == std::string::npos) fail(where, "TEXT=N expected: " + item);
                d.breaks.push_back(
                    {trim(item.substr(0, eq)), to_int(trim(item.substr(eq + 1)), where)});
            }
            src_.line_breaks.push_back(d);
        } else if (word == "order") {
            need(3, 3);
            src_.orders.push_back({f[0], f[1], labels_of(f[2], where), where});
        } else if (word == "dialkind") {
            need(3, 3);
            DialKindDef d{f[0], f[1], {}, where};
            for (const std::string& p : split_items(f[2]))
                if (!p.empty()) d.params.push_back(p);
            src_.dial_kinds.push_back(d);
        } else if (word == "padtype") {
            need(2, 3);
            PadTypeDef d{f[0], f[1], std::nullopt, {}, where};
            if (f.size() == 3) {
                if (!starts_with(f[2], "offset=")) fail(where, "offset=N expected");
                d.offset = to_int(f[2].substr(7), where);
            }
            src_.pad_types.push_back(d);
        } else if (word == "padtexts") {
            need(3, 3);
            auto it = std::find_if(src_.pad_types.begin(), src_.pad_types.end(),
                                   [&](const PadTypeDef& d) { return d.letter == f[0]; });
            if (it == src_.pad_types.end()) fail(where, "padtexts before its padtype: " + f[0]);
            it->texts.push_back({to_int(f[1], where), labels_of(f[2], where)});
        } else if (word == "assigncats") {
            need(1, 1);
            for (const std::string& c : split_items(f[0]))
                if (!c.empty()) src_.assign_categories.push_back(c);
        } else if (word == "assignvof") {
            need(1, 1);
            src_.assign_vof = to_int(f[0], where);
        } else if (word == "target") {
            assign_target(f, where);
        } else if (word == "variant") {
            need(4, 4);
            if (src_.assign_targets.empty()) fail(where, "variant without a target line");
            AssignVariantDef v;
            for (const std::string& item : split_items(f[0])) {
                // TYPE/TIMEX2, TYPE may be a range LO..HI
                const auto slash = item.find('/');
                if (slash == std::string::npos) fail(where, "TYPE/TIMEx2 expected: " + item);
                const std::string type = item.substr(0, slash);
                const std::int64_t x2 = to_int(item.substr(slash + 1), where);
                const auto dots = type.find("..");
                const std::int64_t lo = to_int(type.substr(0, dots), where);
                const std::int64_t hi =
                    dots == std::string::npos ? lo : to_int(type.substr(dots + 2), where);
                for (std::int64_t ty = lo; ty <= hi; ++ty) v.when.emplace_back(ty, x2);
            }
            const auto dots = f[1].find("..");
            if (dots == std::string::npos) fail(where, "MIN..MAX expected");
            v.min = to_int(f[1].substr(0, dots), where);
            v.max = to_int(f[1].substr(dots + 2), where);
            v.ms = to_int(f[2], where);
            v.notes = labels_of(f[3], where);
            src_.assign_targets.back().variants.push_back(v);
        } else if (word == "dial") {
            need(5, 6);
            DialDef d;
            d.id = f[0];
            if (f[1] != "-" || f[2] != "-") d.param = {f[1], f[2]};
            const auto dots = f[3].find("..");
            if (dots == std::string::npos) fail(where, "MIN..MAX expected");
            d.min = to_int(f[3].substr(0, dots), where);
            d.max = to_int(f[3].substr(dots + 2), where);
            d.kind = f[4];
            if (f.size() == 6 && !f[5].empty()) d.letter = f[5];
            d.where = where;
            src_.dials.push_back(d);
        }
    }

    //   target VALUE|+ | CATEGORY | NAME | KIND | BLOCK INST PARAM or - [| key=value, ...]
    // "+" is one past the previous target; keys: min, max, vofs, factor,
    // extra, order, id, pad=DIAL/LETTER.
    void assign_target(const std::vector<std::string>& f, const std::string& where) {
        if (f.size() < 5 || f.size() > 6) fail(where, "target: fields missing or extra");
        AssignTargetDef d;
        if (f[0] == "+") {
            if (src_.assign_targets.empty()) fail(where, "'+' without a previous target");
            d.value = src_.assign_targets.back().value + 1;
        } else {
            d.value = to_int(f[0], where);
        }
        d.category = f[1];
        d.name = f[2];
        d.kind = f[3];
        if (f[4] != "-") {
            const std::vector<std::string> tk = tokens(f[4]);
            if (tk.size() < 3) fail(where, "BLOCK INSTANCE PARAM expected");
            std::string name = tk[2];
            for (std::size_t i = 3; i < tk.size(); ++i) name += " " + tk[i];
            d.param = std::make_tuple(tk[0], int(to_int(tk[1], where)), name);
        }
        if (f.size() == 6) {
            for (const std::string& item : split_items(f[5])) {
                if (item.empty()) continue;
                const auto eq = item.find('=');
                if (eq == std::string::npos) fail(where, "KEY=VALUE expected: " + item);
                const std::string key = trim(item.substr(0, eq));
                const std::string val = trim(item.substr(eq + 1));
                if (key == "min")
                    d.min = to_int(val, where);
                else if (key == "max")
                    d.max = to_int(val, where);
                else if (key == "vofs")
                    d.vofs = to_int(val, where);
                else if (key == "factor")
                    d.factor = std::stod(val);
                else if (key == "extra")
                    d.extra = std::stod(val);
                else if (key == "order")
                    d.order = std::stod(val);
                else if (key == "id")
                    d.id = val;
                else if (key == "pad") {
                    const auto slash = val.find('/');
                    if (slash == std::string::npos) fail(where, "pad=DIAL/LETTER expected");
                    std::optional<std::string> letter;
                    if (slash + 1 < val.size()) letter = val.substr(slash + 1);
                    d.pad = std::make_pair(val.substr(0, slash), letter);
                } else
                    fail(where, "unknown key: " + key);
            }
        }
        d.where = where;
        src_.assign_targets.push_back(d);
    }

    void value_marks(const std::string& text, const std::string& where) {
        if (!block_ || last_params_.empty()) fail(where, "model mark without a parameter");
        const auto colon = text.find(':');
        if (colon == std::string::npos) fail(where, "model mark without ':'");
        const std::string model = trim(text.substr(0, colon));
        if (model != "gt1000" && model != "core") fail(where, "unknown model: " + model);
        std::vector<std::string> labels;
        for (const std::string& item : split_items(text.substr(colon + 1)))
            for (const std::string& l : expand_brackets(item, where)) labels.push_back(l);
        for (std::size_t idx : last_params_)
            block_->params[idx].value_marks.push_back({model, labels});
    }

    void items(const std::string& text, const std::string& where, std::vector<RawItem>& out,
               int depth = 0) {
        if (depth > 8) fail(where, "recursive def");
        static const QRegularExpression count_re(R"(\A(.*)\*(\d+)\z)",
                                                 QRegularExpression::DotMatchesEverythingOption);
        static const QRegularExpression start_re(R"(\A(.*)@(-?\d+)\z)",
                                                 QRegularExpression::DotMatchesEverythingOption);
        for (std::string item : split_items(text)) {
            if (item.empty()) fail(where, "empty label in: " + text);
            if (item[0] == '$') {
                const std::string name = item.substr(1);
                if (name == "BALANCE") {
                    for (const std::string& l : balance_labels()) out.push_back({l, {}, {}});
                    continue;
                }
                auto it = defs_.find(name);
                if (it == defs_.end()) fail(where, "unknown def: " + name);
                items(it->second, where, out, depth + 1);
                continue;
            }
            RawItem raw;
            if (const auto m = match_whole(start_re, item)) {
                raw.start = to_int((*m)[2], where);
                item = trim((*m)[1]);
            }
            if (const auto m = match_whole(count_re, item)) {
                raw.count = to_int((*m)[2], where);
                item = trim((*m)[1]);
            }
            const std::vector<std::string> labels = expand_brackets(item, where);
            for (std::size_t k = 0; k < labels.size(); ++k) {
                RawItem r{labels[k], raw.count, k == 0 ? raw.start : std::nullopt};
                out.push_back(r);
            }
        }
    }

    void param_line(const std::string& t, const std::string& where) {
        if (!block_) fail(where, "parameter outside a block");
        std::vector<std::string> fields;
        std::stringstream ss(t);
        std::string f;
        while (std::getline(ss, f, '|')) fields.push_back(trim(f));
        if (fields.size() < 2 || fields.size() > 3)
            fail(where, "expected NAME | VALUES [| ATTRIBUTES]");

        Param proto;
        proto.where = where;
        std::optional<int> explicit_offset;
        std::optional<std::pair<std::int64_t, std::int64_t>> range;

        if (fields.size() == 3) {
            for (const Token& qt : quoted_tokens(fields[2])) {
                const std::string& tok = qt.text;
                const auto eq = tok.find('=');
                const std::string key = eq == std::string::npos ? tok : tok.substr(0, eq);
                const std::string val = eq == std::string::npos ? "" : tok.substr(eq + 1);
                if (tok == "w2" || tok == "w3" || tok == "w4") {
                    proto.width = tok[1] - '0';
                } else if (tok[0] == '@') {
                    explicit_offset = int(to_int(tok.substr(1), where));
                } else if (tok == "gt1000" || tok == "core") {
                    proto.mark = tok;
                } else if (tok == "texts") {
                    proto.texts = true;
                } else if (key == "range") {
                    const auto dots = val.find("..");
                    if (dots == std::string::npos) fail(where, "range=lo..hi");
                    range = {to_int(val.substr(0, dots), where),
                             to_int(val.substr(dots + 2), where)};
                } else if (key == "init") {
                    // A quoted value is a label even when it reads as a number.
                    static const QRegularExpression num(R"(\A-?\d+(\.\d+)?\z)");
                    if (qt.quoted || !match_whole(num, val))
                        proto.init = Json(val);
                    else if (val.find('.') != std::string::npos)
                        proto.init = Json(std::stod(val));
                    else
                        proto.init = Json(to_int(val, where));
                } else if (key == "hint") {
                    proto.hint = val;
                } else if (key == "unit") {
                    proto.unit = val;
                } else {
                    fail(where, "unknown attribute: " + tok);
                }
            }
        }

        const std::string& vals = fields[1];
        if (starts_with(vals, "=")) {
            const auto dots = vals.find("..");
            if (dots == std::string::npos) fail(where, "=lo..hi");
            proto.lo = to_int(trim(vals.substr(1, dots - 1)), where);
            proto.hi = to_int(trim(vals.substr(dots + 2)), where);
        } else {
            std::vector<RawItem> raw;
            items(vals, where, raw);
            std::int64_t r = 0;
            std::int64_t lo = INT64_MAX, hi = INT64_MIN;
            for (const RawItem& it : raw) {
                if (it.start) r = *it.start;
                Label l{it.label, r, it.count ? *it.count : params::display::_count(it.label)};
                for (const Label& other : proto.labels)
                    if (other.text == l.text) fail(where, "label given twice: " + l.text);
                lo = std::min(lo, l.raw);
                hi = std::max(hi, l.raw + l.count - 1);
                r = l.raw + l.count;
                proto.labels.push_back(l);
            }
            proto.lo = lo;
            proto.hi = hi;
        }
        if (range) {
            proto.lo = range->first;
            proto.hi = range->second;
        }

        last_params_.clear();
        const std::vector<std::string> names = expand_brackets(fields[0], where);
        for (std::size_t k = 0; k < names.size(); ++k) {
            Param p = proto;
            p.name = names[k];
            if (block_->find(p.name)) fail(where, "parameter defined twice: " + p.name);
            // Without an explicit offset a parameter follows the one before it.
            int next = 0;
            if (!block_->params.empty())
                next = block_->params.back().offset + block_->params.back().width;
            p.offset = explicit_offset && k == 0 ? *explicit_offset : next;
            block_->params.push_back(p);
            last_params_.push_back(block_->params.size() - 1);
        }
    }

    // ------------------------------------------------------------ layout ----
    //   place SECTION ADDR KEY BLOCK [xN step HH.HH] [noliveset]
    //   fxgroup SECTION ADDR step HH.HH : BLOCK ...
    //   reserve SECTION ADDR LENGTH LIVESET-NAME
    //   liveset NAME SECTION ADDR LENGTH
    //   system BLOCK AA.AA.AA.AA [xN step HH.HH]
    //   inittext SECTION ADDR "TEXT"
    //   sysinit BLOCK ...
    // KEY may hold {i} (instance number) or {A} (A, B, ...).
    void apply_layout() {
        for (const Line& ln : layout_) {
            const std::vector<std::string> tk = tokens(ln.text);
            const std::string& kind = tk[0];
            const std::string& w = ln.where;
            auto need = [&](std::size_t n) {
                if (tk.size() < n) fail(w, "fields missing: " + ln.text);
            };
            if (kind == "place") {
                need(5);
                int count = 1;
                std::int64_t step = 0;
                bool liveset = true;
                for (std::size_t i = 5; i < tk.size(); ++i) {
                    if (tk[i][0] == 'x') {
                        count = int(to_int(tk[i].substr(1), w));
                    } else if (tk[i] == "step" && i + 1 < tk.size()) {
                        step = to_address(tk[++i], w);
                    } else if (tk[i] == "noliveset") {
                        liveset = false;
                    } else {
                        fail(w, "unknown field: " + tk[i]);
                    }
                }
                if (!src_.find(tk[4])) fail(w, "unknown block: " + tk[4]);
                const std::int64_t base = to_address(tk[2], w);
                for (int i = 1; i <= count; ++i) {
                    std::string key = replace_all(tk[3], "{i}", std::to_string(i));
                    key = replace_all(key, "{A}", std::string(1, char('A' + i - 1)));
                    src_.places.push_back({tk[1], key, tk[4], int(base + (i - 1) * step), liveset});
                }
            } else if (kind == "fxgroup") {
                need(7);
                if (tk[3] != "step" || tk[5] != ":")
                    fail(w, "fxgroup SECTION ADDR step HH.HH : BLOCOS");
                const std::int64_t base = to_address(tk[2], w), step = to_address(tk[4], w);
                for (int i = 1; i <= 4; ++i) {
                    std::int64_t at = base + (i - 1) * step;
                    for (std::size_t k = 6; k < tk.size(); ++k) {
                        const BlockDef* b = src_.find(tk[k]);
                        if (!b) fail(w, "unknown block: " + tk[k]);
                        if (!starts_with(b->name, "PatchFx"))
                            fail(w, "fxgroup takes PatchFx* blocks only");
                        at = (at + 15) / 16 * 16;  // each sub-block starts on a 16-byte line
                        const std::string key = "fx" + std::to_string(i) + b->name.substr(7);
                        src_.places.push_back({tk[1], key, b->name, int(at), true});
                        at += b->size();
                    }
                    if (at > base + i * step) fail(w, "FX group longer than its step");
                }
            } else if (kind == "reserve") {
                need(5);
                src_.reserved.push_back(
                    {tk[1], int(to_address(tk[2], w)), int(to_int(tk[3], w)), tk[4]});
            } else if (kind == "liveset") {
                need(5);
                src_.liveset.push_back(
                    {tk[1], tk[2], int(to_address(tk[3], w)), int(to_int(tk[4], w))});
            } else if (kind == "system") {
                need(3);
                SystemPlace sp{tk[1], to_address(tk[2], w), 1, 0};
                for (std::size_t i = 3; i < tk.size(); ++i) {
                    if (tk[i][0] == 'x')
                        sp.count = int(to_int(tk[i].substr(1), w));
                    else if (tk[i] == "step" && i + 1 < tk.size())
                        sp.stride = to_address(tk[++i], w);
                    else
                        fail(w, "unknown field: " + tk[i]);
                }
                if (!src_.find(sp.block)) fail(w, "unknown block: " + sp.block);
                src_.system.push_back(sp);
            } else if (kind == "inittext") {
                need(4);
                src_.init_texts.push_back({tk[1], int(to_address(tk[2], w)), tk[3]});
            } else if (kind == "sysinit") {
                for (std::size_t i = 1; i < tk.size(); ++i) {
                    if (!src_.find(tk[i])) fail(w, "unknown block: " + tk[i]);
                    src_.system_init_blocks.push_back(tk[i]);
                }
            }
        }
    }
};

}  // namespace

Source read_source(const fs::path& dir) {
    std::vector<fs::path> files;
    for (const auto& de : fs::directory_iterator(dir))
        if (de.path().extension() == ".txt") files.push_back(de.path());
    std::sort(files.begin(), files.end());
    if (files.empty()) throw ValueError(dir.string() + ": no .txt file");

    std::vector<Line> lines;
    for (const fs::path& f : files) {
        std::ifstream in(f);
        if (!in) throw ValueError(f.string() + ": cannot be opened");
        std::string text;
        int n = 0;
        while (std::getline(in, text))
            lines.push_back({text, f.filename().string() + ":" + std::to_string(++n)});
    }
    Source src;
    src.blocks.reserve(512);  // BlockDef pointers stay valid while parsing
    Parser(src).run(std::move(lines));
    return src;
}

}  // namespace zelvane::datagen
