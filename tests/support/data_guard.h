#pragma once

// The one guard tests and benchmarks use to swap the DATA folder: while it
// lives the folder is the one given, and every table built from a folder is
// forgotten on the way in and again on the way out, once the folder it
// replaced is back. No test or benchmark can meet a table of another folder,
// whichever folder was in place before.

#include <filesystem>
#include <optional>

#include "device/protocol/liveset_blocks.h"
#include "device/session/gt1000.h"
#include "params/address.h"
#include "params/display.h"
#include "params/models.h"
#include "params/spec.h"
#include "services/i18n.h"
#include "ui/logic/assign_model.h"
#include "ui/logic/disable_rules.h"
#include "ui/logic/initpatch.h"
#include "ui/logic/numpad.h"
#include "ui/logic/screen_layout.h"
#include "util/paths.h"

namespace zelvane::testsupport {

// Forgets every table built from the DATA folder, so that each is built again
// from the folder in place at its next use.
inline void forget_data_tables() {
    params::spec::testing::reset_database();
    params::display::testing::reset_screen_data();
    ui::initpatch::testing::reset_prefs();
    params::address::testing::reset();
    params::models::testing::reset();
    device::tsl::testing::reset_blocks();
    device::gt1000::testing::reset_index();
    services::i18n::testing::clear_caches();
    ui::disable_rules::testing::reset();
    ui::screen_layout::testing::reset();
    ui::numpad::testing::reset();
    ui::ctl_exp::testing::reset();
}

class ScopedData {
public:
    // `dir` none: the folder beside the executable.
    explicit ScopedData(const std::optional<std::filesystem::path>& dir) : dir_(dir) {}
    ScopedData(const ScopedData&) = delete;
    ScopedData& operator=(const ScopedData&) = delete;

private:
    // Forgets the tables when made and when gone: around the folder's change
    // on the way in, after the folder it replaced is back on the way out.
    struct Forget {
        Forget() { forget_data_tables(); }
        ~Forget() { forget_data_tables(); }
        Forget(const Forget&) = delete;
        Forget& operator=(const Forget&) = delete;
    };
    Forget outer_;
    util::paths::ScopedDataDir dir_;
    Forget inner_;
};

}  // namespace zelvane::testsupport
