#pragma once

// Points the DATA folder at the fixture tests/fixtures/data_values (or any
// other folder) for the length of a test.

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "params/display.h"
#include "params/models.h"
#include "support/data_guard.h"
#include "support/test_support.h"

namespace zelvane::testsupport {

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
        data_.reset();
    }
    // Points the DATA folder at `dir` for the rest of the test.
    void use_data(const fs::path& dir) {
        data_.reset();
        data_.emplace(dir);
    }
    std::vector<std::string> log() {
        std::lock_guard lock(log_mutex_);
        return log_;
    }

private:
    std::optional<ScopedData> data_;
    std::mutex log_mutex_;
    std::vector<std::string> log_;
};

}  // namespace zelvane::testsupport
