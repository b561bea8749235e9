#pragma once

// A test base that points the DATA folder at the address fixture (or at a
// writable copy of it) for the length of each test.

#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "params/models.h"
#include "support/data_guard.h"
#include "support/test_support.h"

namespace zelvane::testsupport {

class AddressData : public ::testing::Test {
protected:
    void SetUp() override { use(fixture("data_address")); }
    void TearDown() override {
        params::models::set_current(std::nullopt);
        data_.reset();
    }

    // A copy of the fixture that the test may change; the DATA folder follows it.
    fs::path writable_copy() {
        copy_ = std::make_unique<TempDir>();
        fs::copy(fixture("data_address"), copy_->path(), fs::copy_options::recursive);
        use(copy_->path());
        return copy_->path();
    }

    // Points the DATA folder at `dir` for the rest of the test.
    void use(const fs::path& dir) {
        data_.reset();
        data_.emplace(dir);
    }
    // After a change to the files of the folder in place.
    static void forget_tables() { forget_data_tables(); }

private:
    std::unique_ptr<TempDir> copy_;
    std::optional<ScopedData> data_;  // goes before the copy it may point at
};

}  // namespace zelvane::testsupport
