#pragma once

// The unit played inside the program, byte for byte: its memory with the
// user slots, the template unwritten slots read as, the view of the patch
// names, the patch selection, and its answers to every frame the session
// sends. It serves the demo mode, the self-test and the liveset conversion.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "device/protocol/commands.h"
#include "device/protocol/errors.h"
#include "device/protocol/sysex.h"

namespace zelvane::device {

namespace simulator {

// The largest read the unit answers.
inline constexpr int MAX_RQ1 = 128;

// A temporary STOMPBOX area: a write inside [base, base + size) is answered,
// in editor mode, by a loaded notice at `echo` with the last `n` data bytes.
struct TempStomp {
    std::int64_t base;
    int size;
    std::int64_t echo;
    int n;
};
inline constexpr std::array<TempStomp, 3> TEMP_STOMPS = {{
    {gt1000::detail::addr(0x10, 0x00, 0x01, 0x00), 104,
     gt1000::detail::addr(0x7F, 0x02, 0x00, 0x12), 2},
    {gt1000::detail::addr(0x10, 0x01, 0x00, 0x00), 17, gt1000::detail::addr(0x7F, 0x02, 0x00, 0x34),
     3},
    {gt1000::detail::addr(0x10, 0x02, 0x00, 0x00), 37, gt1000::detail::addr(0x7F, 0x02, 0x00, 0x34),
     3},
}};

// The two STOMPBOX copy commands.
inline constexpr std::array<std::int64_t, 2> STOMP_COPY = {
    gt1000::detail::addr(0x7F, 0x02, 0x00, 0x20), gt1000::detail::addr(0x7F, 0x02, 0x00, 0x38)};

}  // namespace simulator

class GT1000Simulator {
public:
    // The distance between two user slots of one section (00 01 00 00).
    static constexpr std::int64_t SLOT_STRIDE = 16384;

    struct Options {
        int dev = 16;         // device id of every frame the unit builds
        int chunk = 256;      // longest data of one DT1 answering a read
        bool silent = false;  // true: no STOMPBOX loaded notices or copy echoes
        std::string model = "GT-1000";
    };

    GT1000Simulator();
    explicit GT1000Simulator(Options options);
    // chunk below 1 is a ValueError.
    GT1000Simulator(int dev, int chunk = 256, bool silent = false, std::string model = "GT-1000");

    // The replies the unit sends for one received frame, in order; empty for
    // a frame it does not understand or that is not meant for it. Raises
    // CommunicationError for a malformed PATCH_WRITE.
    std::vector<SysexMessage> handle(std::span<const std::uint8_t> msg);

    void write(std::int64_t address, std::span<const std::uint8_t> data);
    std::vector<std::uint8_t> read(std::int64_t address, std::int64_t size) const;

    // From now on every user slot byte never written, and every slot's name,
    // reads as the temporary patch reads now.
    void use_temp_as_template();

    bool is_core() const { return model == "ZI-1000VUVI"; }

    // What the unit is and how it answers.
    std::string model;
    int dev;
    int chunk;
    bool silent;
    // Its state, as its panel would show it.
    std::int64_t patch_number = 0;
    bool editor_mode = false;
    int level = 10;

private:
    friend class GT1000SimulatorTestPeer;

    struct TemplateSection {
        std::string section;
        std::int64_t slot1;               // Address of user slot 1 of the section
        std::vector<std::uint8_t> bytes;  // the section's bytes by offset
    };

    std::uint8_t _byte(std::int64_t a) const;
    // Makes `number` (0-based) the current patch and loads a user slot into
    // the temporary patch.
    void _select(std::int64_t number);
    void _check_core_write(std::int64_t address, std::span<const std::uint8_t> data);
    std::vector<SysexMessage> on_dt1(std::int64_t address, const std::vector<std::uint8_t>& data);
    std::vector<SysexMessage> on_rq1(std::int64_t address, std::int64_t size);
    void patch_write(const std::vector<std::uint8_t>& data);
    SysexMessage reply(std::int64_t address, std::span<const std::uint8_t> data) const;

    std::unordered_map<std::int64_t, std::uint8_t> mem;
    // Writes a ZI-1000VUVI does not have: (Address, data).
    std::vector<std::pair<std::int64_t, std::vector<std::uint8_t>>> gt1000_only_writes;
    std::optional<std::vector<TemplateSection>> template_;
};

}  // namespace zelvane::device
