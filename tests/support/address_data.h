#pragma once

// A test base that points the DATA folder at the address fixture (or at a
// writable copy of it) and forgets every table built from the folder before
// and after each test.

#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "params/address.h"
#include "params/models.h"
#include "params/spec.h"
#include "support/test_support.h"
#include "util/paths.h"

namespace zelvane::testsupport {

class AddressData : public ::testing::Test {
protected:
    void SetUp() override { use(fixture("data_address")); }
    void TearDown() override {
        params::models::set_current(std::nullopt);
        use(real_data());
    }

    // A copy of the fixture that the test may change; the DATA folder follows it.
    fs::path writable_copy() {
        copy_ = std::make_unique<TempDir>();
        fs::copy(fixture("data_address"), copy_->path(), fs::copy_options::recursive);
        use(copy_->path());
        return copy_->path();
    }

    static void use(const fs::path& dir) {
        util::paths::set_data_dir_for_tests(dir);
        forget_tables();
    }
    static void forget_tables() {
        params::spec::testing::reset_database();
        params::address::testing::reset();
        params::models::testing::reset();
    }

private:
    std::unique_ptr<TempDir> copy_;
};

}  // namespace zelvane::testsupport
