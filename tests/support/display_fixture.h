#pragma once

// Points the DATA folder at the fixture tests/fixtures/data_values (or any
// other folder) for the length of a test, forgetting every table built from
// the previous folder.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "params/address.h"
#include "params/display.h"
#include "params/models.h"
#include "params/spec.h"
#include "support/test_support.h"
#include "ui/logic/initpatch.h"
#include "util/paths.h"

namespace zelvane::testsupport {

inline void forget_data_tables() {
    params::spec::testing::reset_database();
    params::display::testing::reset_screen_data();
    ui::initpatch::testing::reset_prefs();
    params::address::testing::reset();
    params::models::testing::reset();
}

class ValuesData : public ::testing::Test {
protected:
    void SetUp() override {
        params::models::set_current(std::nullopt);
        use_data(fixture("data_values"));
        params::display::set_screen_log_hook([this](const std::string& line) {
            std::lock_guard lock(log_mutex_);
            log_.push_back(line);
        });
    }
    void TearDown() override {
        params::display::set_screen_log_hook(nullptr);
        params::models::set_current(std::nullopt);
        util::paths::set_data_dir_for_tests(std::nullopt);
        forget_data_tables();
    }
    static void use_data(const fs::path& dir) {
        util::paths::set_data_dir_for_tests(dir);
        forget_data_tables();
    }
    std::vector<std::string> log() {
        std::lock_guard lock(log_mutex_);
        return log_;
    }

private:
    std::mutex log_mutex_;
    std::vector<std::string> log_;
};

}  // namespace zelvane::testsupport
