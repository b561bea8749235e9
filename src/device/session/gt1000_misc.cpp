// Single settings outside the patch parameters (looper, editor page, CTL/EXP,
// tuner type, INPUT SETTING names) and the lists of patch names.

#include <algorithm>

#include "device/session/gt1000.h"
#include "device/session/gt1000_session_detail.h"
#include "util/errors.h"

namespace zelvane::device {

namespace {

constexpr std::int64_t INPUT_NAME = gt1000::detail::addr(0x7F, 0x02, 0x02, 0x20);
constexpr std::int64_t INPUT_NAME_COMMAND = gt1000::detail::addr(0x7F, 0x02, 0x02, 0x30);
constexpr int INPUT_SETTINGS = 10;
constexpr int NAME_LEN = 16;
constexpr int USER_NAME_BYTES = gt1000::USER_SLOTS * NAME_LEN;

// `count` names of 16 bytes each from `first`, one request per 128 bytes;
// after each request, progress(names covered so far, count).
std::vector<std::uint8_t> sweep(GT1000& s, std::int64_t first, int count,
                                const Progress& progress) {
    const int total = count * NAME_LEN;
    std::vector<std::uint8_t> out;
    out.reserve(std::size_t(total));
    for (int i = 0; i < total; i += gt1000::SYSEX_MAXLEN) {
        const auto piece = s.request(first + i, std::min(gt1000::SYSEX_MAXLEN, total - i));
        out.insert(out.end(), piece.begin(), piece.end());
        if (progress) progress(std::min(count, (i + gt1000::SYSEX_MAXLEN) / NAME_LEN), count);
    }
    return out;
}

// Names `from` .. `from + count - 1` of a sweep, keyed from `key0`.
NameList names_of(const std::vector<std::uint8_t>& bytes, int from, int count, int key0) {
    NameList out;
    for (int k = 0; k < count; ++k)
        out.emplace(key0 + k, gt1000::name_text(std::span(bytes).subspan(
                                  std::size_t(from + k) * NAME_LEN, NAME_LEN)));
    return out;
}

}  // namespace

// ---------------------------------------------------- single settings ----

bool GT1000::looper() {
    return request(gt1000::LOOPER_CONTROL, 1).at(0) != 0;
}

void GT1000::set_looper(bool on) {
    const std::uint8_t value[] = {std::uint8_t(on ? 1 : 0)};
    send_data(gt1000::LOOPER_CONTROL, value);
}

void GT1000::editor_page(int page) {
    if (page < 0 || page > 0x7F)
        throw ValueError("pagina do editor invalida: " + std::to_string(page));
    const std::uint8_t value[] = {std::uint8_t(page)};
    send_data(gt1000::EDITOR_PAGE, value);
}

PatchBlocks GT1000::read_ctl_exp(const Area& area) {
    const BlockValues block = read_block("PatchCommon", 1, area);
    BlockValues common;
    for (const auto& [name, value] : block)
        if (!name.starts_with("Patch Name")) common.insert_or_assign(name, value);
    PatchBlocks out;
    out.insert_or_assign("PatchCommon", std::move(common));
    out.insert_or_assign("SysControl", read_block("SysControl"));
    out.insert_or_assign("SysControl2", read_block("SysControl2"));
    return out;
}

int GT1000::read_tuner_type() {
    return request(gt1000::TUNER_TYPE, 1).at(0);
}

std::vector<std::string> GT1000::read_input_names() {
    std::vector<std::string> out;
    out.reserve(INPUT_SETTINGS);
    for (int n = 1; n <= INPUT_SETTINGS; ++n)
        out.push_back(
            gt1000::name_text(request(gt1000::block_address("SysInputSelect", n), NAME_LEN)));
    return out;
}

void GT1000::write_input_setting(std::string_view name) {
    send_data(INPUT_NAME, gt1000::name_bytes(std::string(name), " "));
    const std::uint8_t execute[] = {0};
    send_data(INPUT_NAME_COMMAND, execute);
}

// --------------------------------------------------------- patch names ----

NameList GT1000::read_names(const std::optional<std::vector<int>>& slots,
                            const Progress& progress) {
    std::vector<int> asked;
    if (slots) {
        asked = *slots;
    } else {
        asked.resize(gt1000::USER_SLOTS);
        for (int n = 1; n <= gt1000::USER_SLOTS; ++n) asked[std::size_t(n - 1)] = n;
    }
    bool all = asked.size() == std::size_t(gt1000::USER_SLOTS);
    for (std::size_t i = 0; all && i < asked.size(); ++i) all = asked[i] == int(i) + 1;
    if (all) {
        try {
            return _read_all_names(progress);
        } catch (const DeviceError&) {
            // The names area is the fast road, not the only one: each slot's
            // own name field still holds the name.
        }
    }
    NameList out;
    const int total = int(asked.size());
    for (int k = 0; k < total; ++k) {
        const int slot = asked[std::size_t(k)];
        out.insert_or_assign(slot, read_name(slot));
        if (progress) progress(k + 1, total);
    }
    return out;
}

NameList GT1000::_read_all_names(const Progress& progress) {
    const auto bytes = sweep(*this, gt1000::PATCH_NAMES, gt1000::USER_SLOTS, progress);
    return names_of(bytes, 0, gt1000::USER_SLOTS, 1);
}

std::pair<NameList, NameList> GT1000::read_all_patch_names(const Progress& progress) {
    const auto bytes = sweep(*this, gt1000::PATCH_NAMES, 2 * gt1000::USER_SLOTS, progress);
    return {names_of(bytes, 0, gt1000::USER_SLOTS, 1),
            names_of(bytes, gt1000::USER_SLOTS, gt1000::USER_SLOTS, 0)};
}

NameList GT1000::read_preset_names() {
    const auto bytes =
        sweep(*this, gt1000::PATCH_NAMES + USER_NAME_BYTES, gt1000::USER_SLOTS, Progress{});
    return names_of(bytes, 0, gt1000::USER_SLOTS, 0);
}

}  // namespace zelvane::device
