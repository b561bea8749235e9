#pragma once

// A test base that points the DATA folder at the device fixture for the
// length of each test.

#include <gtest/gtest.h>

#include <optional>

#include "params/models.h"
#include "support/data_guard.h"
#include "support/test_support.h"

namespace zelvane::testsupport {

class DeviceData : public ::testing::Test {
protected:
    void SetUp() override { use(fixture("data_device")); }
    void TearDown() override {
        params::models::set_current(std::nullopt);
        data_.reset();
    }

    // Points the DATA folder at `dir` for the rest of the test.
    void use(const fs::path& dir) {
        data_.reset();
        data_.emplace(dir);
    }

private:
    std::optional<ScopedData> data_;
};

}  // namespace zelvane::testsupport
