// The texts the unit's own screen shows for a parameter's raw values, from
// value_texts.json, the knob ranges of screens.json and four fixed rules.

#include <charconv>
#include <iostream>
#include <mutex>

#include "params/address.h"
#include "params/display.h"
#include "params/mdly_time.h"
#include "util/errors.h"
#include "util/paths.h"
#include "util/text.h"

namespace zelvane::params::display {
namespace {

util::BuildOnce<ScreenData>& screen_slot() {
    static util::BuildOnce<ScreenData> slot;
    return slot;
}

std::mutex& hook_mutex() {
    static std::mutex m;
    return m;
}

ScreenLogHook& hook_storage() {
    static ScreenLogHook hook = [](const std::string& line) { std::cerr << line << '\n'; };
    return hook;
}

void report(const std::string& line) {
    ScreenLogHook hook;
    {
        std::lock_guard lock(hook_mutex());
        hook = hook_storage();
    }
    if (hook) hook(line);
}

// Python's notion of white space, which the unit's texts are split on: the
// Unicode spaces plus the four ASCII information separators.
bool is_space(char32_t c) {
    if (c >= 0x1c && c <= 0x1f) return true;
    return QChar::isSpace(c);
}

std::int64_t decimal_key(const std::string& text, const std::string& where) {
    std::int64_t v = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // A leading '+' or blanks would make it something other than a decimal
    // integer text; the data writes plain digits.
    const auto res = std::from_chars(first, last, v);
    if (text.empty() || res.ec != std::errc() || res.ptr != last)
        throw ValueError(where + ": chave nao e um inteiro: " + text);
    return v;
}

std::int64_t json_int(const Json& v, const std::string& where) {
    if (!v.is_number_integer()) throw ValueError(where + ": esperado um inteiro");
    return v.get<std::int64_t>();
}

std::unique_ptr<ScreenData> read_screen_data() {
    const std::filesystem::path dir = util::paths::data_dir();
    const Json texts_doc = util::json::read_file(dir / "value_texts.json");
    const Json screens_doc = util::json::read_file(dir / "screens.json");
    auto data = std::make_unique<ScreenData>();

    if (!screens_doc.is_object()) throw ValueError("screens.json: deve ser um objeto");
    for (const auto& [name, cases] : screens_doc.items()) {
        if (name.rfind('_', 0) == 0) continue;  // comments, not data
        if (!cases.is_array()) throw ValueError("screens.json: " + name + " deve ser uma lista");
        for (const Json& c : cases) {
            const Json& items = c.at("items");
            if (!items.is_array()) throw ValueError("screens.json: items deve ser uma lista");
            for (const Json& item : items) {
                if (!item.is_array() || item.size() < 3)
                    throw ValueError("screens.json: item com menos de tres elementos");
                if (!item[2].is_string() || item[2].get_ref<const std::string&>() != "knob")
                    continue;
                if (item.size() <= 4 || item[4].is_null()) continue;
                const std::int64_t addr = json_int(item[0], "screens.json");
                if (data->ranges.count(addr)) continue;
                data->ranges.emplace(addr, std::pair{json_int(item[3], "screens.json"),
                                                     json_int(item[4], "screens.json")});
            }
        }
    }

    if (!texts_doc.is_object()) throw ValueError("value_texts.json: deve ser um objeto");
    for (const auto& [addr_text, by_raw] : texts_doc.items()) {
        if (addr_text.rfind('_', 0) == 0) continue;
        const std::int64_t addr = decimal_key(addr_text, "value_texts.json");
        if (!by_raw.is_object())
            throw ValueError("value_texts.json: " + addr_text + " deve ser um objeto");
        auto& row = data->texts[addr];
        for (const auto& [raw_text, text] : by_raw.items())
            row.insert_or_assign(decimal_key(raw_text, "value_texts.json"),
                                 util::json::to_text(text));
    }
    return data;
}

// Address of instance 1 of the block in the temporary patch, plus the
// parameter's offset: the numbering both screen files use.
std::int64_t screen_address(const std::string& block, const spec::ParamEntry& param) {
    return params::address::block_address(block) + params::address::param_offset(param);
}

class Builder {
public:
    void add(const std::string& text, std::int64_t raw) {
        std::string key = _norm_text(std::string_view(text));
        if (!out_.texts.contains(key)) out_.texts.insert_or_assign(std::move(key), raw);
    }
    ScreenTexts take() { return std::move(out_); }

private:
    ScreenTexts out_;
};

}  // namespace

std::string _norm_text(std::string_view text) {
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        std::string out;
        out.reserve(text.size());
        for (char c : text) {
            if (c == ' ' || (c >= '\t' && c <= '\r') || (c >= 0x1c && c <= 0x1f)) continue;
            out += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
        }
        return out;
    }
    const std::u32string wide = util::text::q(text).toStdU32String();
    std::u32string kept;
    kept.reserve(wide.size());
    for (char32_t c : wide)
        if (!is_space(c)) kept += c;
    return util::text::u8(QString::fromStdU32String(kept).toUpper());
}

std::string _norm_text(const Json& value) {
    return _norm_text(std::string_view(util::json::to_text(value)));
}

const ScreenData& _screen_data() {
    return screen_slot().get(read_screen_data);
}

const spec::ParamEntry& _spec_param(const std::string& block, const std::string& name) {
    const spec::ParamDatabase& db = spec::load_spec();
    const spec::Block* b = db.get(block);
    if (b == nullptr) throw KeyError(block);
    const spec::ParamEntry* e = b->get(name);
    if (e == nullptr) throw KeyError(name);
    return *e;
}

ScreenTexts _build_screen(const spec::ParamEntry& param, const std::string& block,
                          const std::string& name) {
    const std::int64_t addr = screen_address(block, param);
    const ScreenData& data = _screen_data();
    if (!param.value_range) throw KeyError("value_range");
    const auto [lo, hi] = *param.value_range;
    Builder out;

    if (block == "PatchAssign") {
        for (const Scale128& row : SCALE_128)
            if (row.name == name) {
                for (std::int64_t n = row.first; n <= row.last; ++n)
                    out.add(std::to_string(n), n * 128);
                return out.take();
            }
        if (name == "MIDI PC#") {
            // The unit counts program changes from 1.
            for (std::int64_t r = lo; r <= hi; ++r) out.add(std::to_string(r + 1), r);
            return out.take();
        }
    }

    if (block == "PatchMstDelay" && name == "TIME") {
        // The master delay borrows the normal delay's texts; its note values
        // move to the program's own numbering above NOTE_BASE.
        using params::mdly_time::NOTE_BASE;
        const std::int64_t delay_addr =
            screen_address("PatchDelay", _spec_param("PatchDelay", "TIME"));
        if (auto it = data.texts.find(delay_addr); it != data.texts.end())
            for (const auto& [t, text] : it->second)
                out.add(text, t <= 2000 ? t : NOTE_BASE + (t - 2000));
        for (std::int64_t r = lo; r <= NOTE_BASE; ++r) out.add(std::to_string(r) + "ms", r);
        return out.take();
    }

    const util::OrderedMap<std::int64_t, std::string>* tx = nullptr;
    if (auto it = data.texts.find(addr); it != data.texts.end()) tx = &it->second;
    if (tx)
        for (const auto& [r, text] : *tx) out.add(text, r);
    if (auto it = data.ranges.find(addr); it != data.ranges.end()) {
        const auto [low, h] = it->second;
        // A knob that shows fewer steps than the raw range has: each shown
        // number stands for `scale` raw values.
        if (h != 0 && hi > h && hi % h == 0) {
            const std::int64_t scale = hi / h;
            if (scale == 0) throw ValueError("escala zero");
            for (std::int64_t r = low * scale; scale > 0 && r <= hi; r += scale)
                if (!tx || !tx->contains(r)) out.add(std::to_string(r / scale), r);
        }
    }
    return out.take();
}

const ScreenTexts& screen_texts(const spec::ParamEntry& param) {
    const ScreenTexts& st = param.screen_cache.get([&] {
        if (param.loc.first.empty() && param.loc.second.empty()) return ScreenTexts{};
        try {
            return _build_screen(param, param.loc.first, param.loc.second);
        } catch (const std::exception& e) {
            ScreenTexts failed;
            failed.error = e.what();
            return failed;
        }
    });
    if (st.error && !st.reported.exchange(true))
        report("textos da tela de " + param.loc.first + "." + param.loc.second +
               " indisponiveis: " + *st.error);
    return st;
}

void set_screen_log_hook(ScreenLogHook hook) {
    std::lock_guard lock(hook_mutex());
    hook_storage() = std::move(hook);
}

namespace testing {
void reset_screen_data() {
    screen_slot().reset_for_tests();
}
}  // namespace testing

}  // namespace zelvane::params::display
