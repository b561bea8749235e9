#pragma once

// A test base that points the DATA folder at the device fixture and forgets
// every table built from the folder before and after each test.

#include <gtest/gtest.h>

#include "files/tsl.h"
#include "params/address.h"
#include "params/models.h"
#include "params/spec.h"
#include "support/test_support.h"
#include "util/paths.h"

namespace zelvane::testsupport {

class DeviceData : public ::testing::Test {
protected:
    void SetUp() override { use(fixture("data_device")); }
    void TearDown() override {
        params::models::set_current(std::nullopt);
        use(real_data());
    }

    static void use(const fs::path& dir) {
        util::paths::set_data_dir_for_tests(dir);
        params::spec::testing::reset_database();
        params::address::testing::reset();
        params::models::testing::reset();
        files::tsl::testing::reset_blocks();
    }
};

}  // namespace zelvane::testsupport
