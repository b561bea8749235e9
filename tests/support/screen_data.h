#pragma once

// Points the DATA folder at the screen fixture (tests/fixtures/data_screen),
// or at a copy of it with some files written over, for the length of a test,
// forgetting every table built from the folder before. Also a value reader
// over a small map of parameter values.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "device/session/gt1000.h"
#include "params/address.h"
#include "params/models.h"
#include "params/spec.h"
#include "support/data_guard.h"
#include "support/test_support.h"
#include "ui/logic/disable_rules.h"
#include "ui/logic/numpad.h"
#include "ui/logic/panels.h"
#include "ui/logic/screen_layout.h"
#include "util/errors.h"
#include "util/paths.h"

namespace zelvane::testsupport {

// The address of a parameter in the temporary patch of the DATA folder in use.
inline std::int64_t addr(const std::string& block, int inst, const std::string& name) {
    return params::address::block_address(block, inst) +
           params::address::param_offset(params::spec::load_spec().at(block).at(name));
}
inline std::string addr_text(const std::string& block, int inst, const std::string& name) {
    return std::to_string(addr(block, inst, name));
}

// A parameter of the fixture's compressor block, whose parameters the
// screen tests use as plain knobs and selectors.
inline ui::ParamLoc comp(const std::string& name) {
    return {"PatchComp", 1, name};
}

// Parameter values by (block, instance, name); a parameter the map lacks is
// a KeyError, as the patch model's reader gives for an unknown parameter.
class Values {
public:
    Values() = default;
    Values(std::initializer_list<std::pair<ui::ParamLoc, Json>> values) {
        for (const auto& [loc, v] : values) set(loc, v);
    }
    void set(const ui::ParamLoc& loc, Json v) { values_[{loc.block, loc.inst, loc.name}] = v; }
    ui::ValueReader reader() const {
        return [this](const std::string& block, int inst, const std::string& name) -> Json {
            const auto it = values_.find({block, inst, name});
            if (it == values_.end()) throw KeyError(name);
            return it->second;
        };
    }

private:
    std::map<std::tuple<std::string, int, std::string>, Json> values_;
};

class ScreenData : public ::testing::Test {
protected:
    void SetUp() override {
        params::models::set_current(std::nullopt);
        use(fixture("data_screen"));
    }
    void TearDown() override {
        params::models::set_current(std::nullopt);
        data_.reset();
    }

    // Points the DATA folder at `dir` for the rest of the test.
    void use(const fs::path& dir) {
        data_.reset();
        data_.emplace(dir);
    }

    // A copy of the fixture with `files` (path -> text) written over it; a
    // null text removes the file. The DATA folder follows the copy.
    fs::path with_files(const std::map<std::string, std::optional<std::string>>& files) {
        data_.reset();
        copy_ = std::make_unique<TempDir>();
        fs::copy(fixture("data_screen"), copy_->path(), fs::copy_options::recursive);
        for (const auto& [rel, text] : files) {
            if (text)
                write_file(copy_->path() / rel, *text);
            else
                fs::remove(copy_->path() / rel);
        }
        use(copy_->path());
        return copy_->path();
    }

    // Writes one more file into the copy; the tables read so far stay.
    void put(const std::string& rel, const std::string& text) {
        write_file(copy_->path() / rel, text);
    }

private:
    std::unique_ptr<TempDir> copy_;
    std::optional<ScopedData> data_;
};

}  // namespace zelvane::testsupport
