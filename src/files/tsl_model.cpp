// Bringing a paramSet from any file to the current block layout, and loading
// paramSets into a simulated unit for the conversions to Patch records.

#include <algorithm>

#include "device/link/simulator.h"
#include "files/tsl.h"
#include "files/tsl_shape.h"

namespace zelvane::files::tsl {
namespace {

constexpr std::string_view COMMON = "User_patch%common";
// Livesets saved before the bass chorus block existed hold other settings in
// these common bytes; their presence tells the layouts apart.
constexpr std::string_view CHORUS_BASS = "User_patch2%fx1ChorusBass";
constexpr std::size_t OLD_COMMON_FIRST = 16;
constexpr std::size_t OLD_COMMON_END = 26;
// The common positions a fresh paramSet fills with blanks.
constexpr std::size_t BLANK_FIRST = 4;
constexpr std::size_t BLANK_END = 20;

std::vector<std::string> hex_texts(const std::vector<std::uint8_t>& bytes, std::size_t from = 0) {
    std::vector<std::string> out;
    out.reserve(bytes.size() > from ? bytes.size() - from : 0);
    for (std::size_t i = from; i < bytes.size(); ++i) out.push_back(hex_byte(bytes[i]));
    return out;
}

}  // namespace

std::string hex_byte(int value) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    return {DIGITS[(value >> 4) & 15], DIGITS[value & 15]};
}

namespace {

// Step one of the standardisation: a file from before the bass chorus block
// holds other settings in common bytes 16 to 25.
void reset_old_common_bytes(ParamSet& param_set) {
    const std::vector<std::string>* chorus = param_set.get(std::string(CHORUS_BASS));
    std::vector<std::string>* common = param_set.get(std::string(COMMON));
    if ((!chorus || chorus->empty()) && common && !common->empty()) {
        const std::vector<std::uint8_t>& init = blocks().at(std::string(COMMON)).init;
        for (std::size_t n = OLD_COMMON_FIRST; n < OLD_COMMON_END && n < common->size(); ++n)
            (*common)[n] = hex_byte(init.at(n));
    }
}

}  // namespace

ParamSet& standardize_model(ParamSet& param_set) {
    reset_old_common_bytes(param_set);
    for (const auto& [name, block] : blocks()) {
        std::vector<std::string>* entry = param_set.get(name);
        if (!entry || entry->empty())
            param_set.insert_or_assign(name, hex_texts(block.init));
        else if (entry->size() < block.init.size())
            for (std::size_t i = entry->size(); i < block.init.size(); ++i)
                entry->push_back(hex_byte(block.init[i]));
    }
    return param_set;
}

ParamSet full_param_set(const ParamSet* source) {
    ParamSet out = shape::empty_table_shape();
    if (source) {
        // The source's texts as they are (case and all), as far as each
        // block reaches.
        auto it = out.begin();
        for (const auto& [name, block] : blocks()) {
            std::vector<std::string>& texts = (it++)->second;
            if (const std::vector<std::string>* given = source->get(name)) {
                const std::size_t n = std::min(given->size(), block.init.size());
                texts.assign(given->begin(), given->begin() + std::ptrdiff_t(n));
            }
        }
    }
    shape::complete_table_shape(out);
    return out;
}

namespace shape {

ParamSet empty_table_shape() {
    ParamSet out;
    out.reserve(blocks().size());
    for (const auto& [name, block] : blocks())
        out.insert_or_assign(name, std::vector<std::string>{});
    return out;
}

bool has_table_shape(const ParamSet& ps) {
    if (ps.size() != blocks().size()) return false;
    auto it = ps.begin();
    for (const auto& [name, block] : blocks())
        if ((it++)->first != name) return false;
    return true;
}

void complete_table_shape(ParamSet& ps) {
    auto it = ps.begin();
    for (const auto& [name, block] : blocks()) {
        std::vector<std::string>& texts = (it++)->second;
        const std::size_t n = block.init.size();
        if (texts.size() >= n) {
            texts.resize(n);
            continue;
        }
        const bool common = name == COMMON;
        texts.reserve(n);
        for (std::size_t i = texts.size(); i < n; ++i) {
            if (common && i >= BLANK_FIRST && i < BLANK_END)
                texts.emplace_back("20");
            else
                texts.push_back(hex_byte(block.init[i]));
        }
    }
    // Every block now has its full length, so of the standardisation only
    // the first step can change anything.
    reset_old_common_bytes(ps);
}

}  // namespace shape

void _init_memory(device::GT1000Simulator& sim) {
    for (const auto& [name, block] : blocks()) sim.write(block.address, block.init);
}

void _load_param_set(device::GT1000Simulator& sim, const ParamSet& param_set) {
    for (const auto& [name, values] : param_set) {
        const LivesetBlock* block = blocks().get(name);
        if (!block) continue;
        const std::size_t n = std::min(values.size(), block->init.size());
        std::vector<std::uint8_t> bytes(n);
        for (std::size_t i = 0; i < n; ++i) {
            const auto number = read_hex(values[i]);
            if (!number)
                throw ValueError("valor hexadecimal invalido em " + name + ": '" + values[i] + "'");
            bytes[i] = std::uint8_t(number->low7());
        }
        sim.write(block->address, bytes);
    }
}

}  // namespace zelvane::files::tsl
