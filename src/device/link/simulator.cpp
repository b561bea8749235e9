#include "device/link/simulator.h"

#include <algorithm>
#include <cctype>

#include "device/protocol/liveset_blocks.h"
#include "params/address.h"
#include "params/models.h"
#include "params/spec.h"
#include "util/errors.h"

namespace zelvane::device {

namespace {

namespace g = gt1000;
using params::address::Area;

constexpr std::int64_t NAMES_END = g::PATCH_NAMES + std::int64_t{params::address::USER_SLOTS} * 16;
constexpr int BROADCAST = 0x7F;

std::string played_model(std::string_view given) {
    std::string upper(given);
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    return upper == "CORE" || upper == "ZI-1000VUVI" ? "ZI-1000VUVI" : "GT-1000";
}

bool seven_bit_frame(std::span<const std::uint8_t> msg) {
    return std::all_of(msg.begin() + 1, msg.end() - 1, [](std::uint8_t b) { return b < 0x80; });
}

}  // namespace

GT1000Simulator::GT1000Simulator(Options o)
    : model(played_model(o.model)), dev(o.dev), chunk(o.chunk), silent(o.silent) {
    if (chunk < 1) throw ValueError("chunk deve ser pelo menos 1: " + std::to_string(chunk));
}

GT1000Simulator::GT1000Simulator() : GT1000Simulator(Options{}) {}

GT1000Simulator::GT1000Simulator(int dev, int chunk, bool silent, std::string model)
    : GT1000Simulator(Options{dev, chunk, silent, std::move(model)}) {}

// ---------------------------------------------------------------- memory ----

void GT1000Simulator::write(std::int64_t address, std::span<const std::uint8_t> data) {
    for (std::size_t i = 0; i < data.size(); ++i) mem[address + std::int64_t(i)] = data[i];
}

std::uint8_t GT1000Simulator::_byte(std::int64_t a) const {
    if (g::PATCH_NAMES <= a && a < NAMES_END) {
        const std::int64_t off = a - g::PATCH_NAMES;
        return _byte(params::address::area_base("Patch", Area(off / 16 + 1)) + off % 16);
    }
    if (auto it = mem.find(a); it != mem.end()) return it->second;
    if (template_) {
        for (const TemplateSection& t : *template_) {
            if (t.slot1 <= a && a < t.slot1 + params::address::USER_SLOTS * SLOT_STRIDE) {
                const auto off = std::size_t((a - t.slot1) % SLOT_STRIDE);
                return off < t.bytes.size() ? t.bytes[off] : 0;
            }
        }
    }
    return 0;
}

std::vector<std::uint8_t> GT1000Simulator::read(std::int64_t address, std::int64_t size) const {
    std::vector<std::uint8_t> out(std::size_t(std::max<std::int64_t>(size, 0)));
    const bool names = g::PATCH_NAMES <= address + size && address < NAMES_END;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::int64_t a = address + std::int64_t(i);
        if (!template_ && !names) {
            const auto it = mem.find(a);
            out[i] = it == mem.end() ? 0 : it->second;
        } else {
            out[i] = _byte(a);
        }
    }
    return out;
}

void GT1000Simulator::use_temp_as_template() {
    std::vector<TemplateSection> made;
    for (std::string_view section : params::address::SECTIONS) {
        const std::int64_t base = params::address::area_base(section, Area::temp());
        const int size = params::address::section_size(section);
        TemplateSection t{std::string(section), params::address::area_base(section, Area(1)), {}};
        t.bytes.resize(std::size_t(size));
        for (int i = 0; i < size; ++i) {
            const auto it = mem.find(base + i);
            t.bytes[std::size_t(i)] = it == mem.end() ? 0 : it->second;
        }
        made.push_back(std::move(t));
    }
    template_ = std::move(made);
}

void GT1000Simulator::_select(std::int64_t number) {
    patch_number = number;
    if (number >= params::address::USER_SLOTS) return;
    for (std::string_view section : params::address::SECTIONS) {
        const auto bytes = read(params::address::area_base(section, Area(number + 1)),
                                params::address::section_size(section));
        write(params::address::area_base(section, Area::temp()), bytes);
    }
}

void GT1000Simulator::_check_core_write(std::int64_t address, std::span<const std::uint8_t> data) {
    const auto record = [&] {
        gt1000_only_writes.emplace_back(address,
                                        std::vector<std::uint8_t>(data.begin(), data.end()));
    };
    if ((address == g::MODE_SWITCH && !data.empty() && data[0] == 2) ||
        params::models::pedalboard_address(address)) {
        record();
        return;
    }
    if (data.size() > 4) return;
    const auto& only = params::models::gt1000_only_addresses();
    for (std::size_t i = 0; i < data.size(); ++i)
        if (!only.contains(address + std::int64_t(i))) return;
    record();
}

// -------------------------------------------------------------- messages ----

SysexMessage GT1000Simulator::reply(std::int64_t address,
                                    std::span<const std::uint8_t> data) const {
    return sysex::dt1(dev, address, data);
}

std::vector<SysexMessage> GT1000Simulator::handle(std::span<const std::uint8_t> msg) {
    const auto p = sysex::parse(msg);
    // A frame with bytes above 7F between F0 and F7 cannot come over MIDI;
    // storing them would only break the frames built from memory later.
    if (!p || !seven_bit_frame(msg)) return {};
    if (p->kind == sysex::Kind::identity_request) {
        static constexpr std::array<std::uint8_t, 4> CORE_VERSION = {2, 0, 0, 0};
        return {sysex::identity_reply(dev, sysex::FAMILY, sysex::MODEL_NUMBER,
                                      is_core() ? std::span<const std::uint8_t>(CORE_VERSION)
                                                : std::span<const std::uint8_t>(sysex::VERSION))};
    }
    if (p->dev != dev && p->dev != BROADCAST) return {};
    if (p->kind == sysex::Kind::dt1) return on_dt1(p->address, p->data);
    if (p->kind == sysex::Kind::rq1) return on_rq1(p->address, p->size);
    return {};
}

std::vector<SysexMessage> GT1000Simulator::on_dt1(std::int64_t a,
                                                  const std::vector<std::uint8_t>& data) {
    if (is_core()) _check_core_write(a, data);
    const auto echo = [&] { return std::vector<SysexMessage>{reply(a, data)}; };

    if (a == g::EDITOR_MODE) {
        editor_mode = !data.empty() && data[0] != 0;
        return {};
    }
    if (a == g::MODE_SWITCH) {
        write(a, data);
        return editor_mode ? echo() : std::vector<SysexMessage>{};
    }
    for (const simulator::TempStomp& area : simulator::TEMP_STOMPS) {
        if (area.base <= a && a < area.base + area.size) {
            write(a, data);
            if (!editor_mode || silent) return {};
            std::vector<std::uint8_t> notice(std::size_t(area.n), 0);
            const std::size_t take = std::min(data.size(), notice.size());
            std::copy(data.end() - std::ptrdiff_t(take), data.end(),
                      notice.end() - std::ptrdiff_t(take));
            return {reply(area.echo, notice)};
        }
    }
    if (std::find(simulator::STOMP_COPY.begin(), simulator::STOMP_COPY.end(), a) !=
        simulator::STOMP_COPY.end()) {
        write(a, data);
        return editor_mode && !silent ? echo() : std::vector<SysexMessage>{};
    }
    if (a == g::RUNNING_MODE) return echo();
    if (a == g::IS_RQ1_ACCEPT) return {reply(g::IS_RQ1_ACCEPT, std::vector<std::uint8_t>{1})};
    if (a == g::LOOPER_CONTROL) {
        std::vector<std::uint8_t> stored = data;
        stored.insert(stored.end(), 3, 0);
        write(a, stored);
        return echo();
    }
    if (a == g::PATCH_TEMP_CLEAR) {
        for (const auto& [name, block] : tsl::blocks()) write(block.address, block.init);
        return echo();
    }
    if (a == g::PATCH_WRITE) {
        patch_write(data);
        return echo();
    }
    write(a, data);
    if (a == params::address::SYSTEM_COMMON) {
        const params::spec::ParamEntry& entry =
            params::spec::load_spec().at("SystemCommon").at("Patch Number");
        _select(params::address::decode(entry, read(params::address::SYSTEM_COMMON, 4)));
    }
    return {};
}

void GT1000Simulator::patch_write(const std::vector<std::uint8_t>& data) {
    if (data.size() < 2)
        throw CommunicationError("PATCH_WRITE com " + std::to_string(data.size()) +
                                 " byte(s) de dados; sao precisos 2");
    const std::int64_t slot = std::int64_t{data[0]} * 128 + data[1] + 1;
    std::vector<std::pair<std::int64_t, std::int64_t>> targets;  // (from, to) per section
    try {
        for (std::string_view section : params::address::SECTIONS)
            targets.emplace_back(params::address::area_base(section, Area::temp()),
                                 params::address::area_base(section, Area(slot)));
    } catch (const ValueError& e) {
        throw CommunicationError(e.what());
    }
    for (std::size_t i = 0; i < targets.size(); ++i)
        write(targets[i].second,
              read(targets[i].first, params::address::section_size(params::address::SECTIONS[i])));
}

std::vector<SysexMessage> GT1000Simulator::on_rq1(std::int64_t a, std::int64_t size) {
    if (a == g::EDITOR_LEVEL) return {reply(a, std::vector<std::uint8_t>{std::uint8_t(level)})};
    if (size > simulator::MAX_RQ1) return {};
    if (a == g::MODE_SWITCH) size = std::min<std::int64_t>(size, 3);
    const std::vector<std::uint8_t> data = read(a, size);
    std::vector<SysexMessage> out;
    for (std::size_t i = 0; i < data.size(); i += std::size_t(chunk)) {
        const std::size_t n = std::min(data.size() - i, std::size_t(chunk));
        out.push_back(reply(a + std::int64_t(i), std::span(data).subspan(i, n)));
    }
    return out;
}

}  // namespace zelvane::device
