// Liveset patches and Patch records converted into each other by running the
// session's own whole-patch read and write against a simulated unit, so the
// byte layout, value decoding and MASTER DELAY rules are exactly those used
// with the real unit.

#include <memory>

#include "device/link/simulator.h"
#include "device/link/transport.h"
#include "device/session/gt1000.h"
#include "files/tsl.h"
#include "services/branding.h"

namespace zelvane::files::tsl {

namespace {

// The seconds the conversion session waits for the simulated unit; it answers
// at once, so this only bounds a fault.
constexpr double CONVERSION_TIMEOUT = 0.5;

bool empty_param_set(const ParamSet* ps) {
    return ps == nullptr || ps->empty();
}

}  // namespace

std::unique_ptr<device::GT1000> _device(std::shared_ptr<device::GT1000Simulator> sim) {
    auto link = std::make_shared<device::SimTransport>(std::move(sim));
    return std::make_unique<device::GT1000>(link, CONVERSION_TIMEOUT);
}

params::Patch from_param_set(const ParamSet& param_set,
                             std::shared_ptr<device::GT1000Simulator> sim) {
    if (!sim) sim = std::make_shared<device::GT1000Simulator>();
    _init_memory(*sim);
    _load_param_set(*sim, param_set);
    return _device(sim)->read_patch();
}

ParamSet to_param_set(const params::Patch& patch, const ParamSet* base) {
    auto sim = std::make_shared<device::GT1000Simulator>();
    _init_memory(*sim);
    if (!empty_param_set(base)) _load_param_set(*sim, *base);
    _device(sim)->write_patch(patch);
    ParamSet out;
    for (const auto& [name, block] : blocks()) {
        const auto bytes = sim->read(block.address, std::int64_t(block.init.size()));
        std::vector<std::string> texts;
        texts.reserve(bytes.size());
        for (std::uint8_t b : bytes) texts.push_back(hex_byte(b & 0x7F));
        out.insert_or_assign(name, std::move(texts));
    }
    return out;
}

std::pair<Json, std::vector<params::Patch>> read_tsl(const fs::path& path) {
    Liveset liveset = _read_rows_for_patches(path);
    std::vector<params::Patch> patches;
    patches.reserve(liveset.rows.size());
    for (LivesetRow& row : liveset.rows) {
        params::Patch patch = from_param_set(row.param_set);
        patch.tsl = std::move(row.param_set);
        patch.memo = std::move(row.memo);
        patches.push_back(std::move(patch));
    }
    return {liveset.name, std::move(patches)};
}

fs::path write_tsl(const fs::path& path, const std::vector<params::Patch>& patches,
                   const std::optional<std::string>& name) {
    Json liveset_name;
    if (name && !name->empty()) {
        liveset_name = *name;
    } else if (!patches.empty() && !patches.front().name.empty()) {
        liveset_name = patches.front().name;
    } else {
        liveset_name = std::string(services::branding::APP_NAME);
    }
    // Every conversion runs before the file is touched, so a patch that
    // cannot be converted leaves the old file as it was.
    std::vector<LivesetRow> rows;
    rows.reserve(patches.size());
    for (const params::Patch& patch : patches) {
        LivesetRow row;
        if (patch.memo) row.memo = *patch.memo;
        row.param_set = to_param_set(patch, patch.tsl ? &*patch.tsl : nullptr);
        rows.push_back(std::move(row));
    }
    return _write_document(path, liveset_name, rows, {});
}

}  // namespace zelvane::files::tsl
