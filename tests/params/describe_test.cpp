#include <gtest/gtest.h>

#include <optional>

#include "params/spec.h"
#include "support/data_guard.h"
#include "support/test_support.h"
#include "util/errors.h"
#include "util/paths.h"

namespace zelvane::params::spec {
namespace {

// One block per worked row, each holding the one parameter it describes.
class DescribeParam : public ::testing::Test {
protected:
    void SetUp() override {
        const auto labels = [](int n) {
            Json v = Json::object();
            for (int i = 0; i < n; ++i) v["T" + std::to_string(i)] = i;
            return v;
        };
        const Json sw = {{"OFF", 0}, {"ON", 1}};
        rows_ = {
            {"SW", {{"value_range", {0, 1}}, {"values", sw}}},
            {"SW", {{"value_range", {0, 1}}, {"values", {{"OFF", 0}, {"ON", 1}, {"X", 5}}}}},
            {"LEVEL", {{"value_range", {0, 100}}}},
            {"LEVEL", {{"value_range", {-20, 20}}}},
            {"LEVEL", {{"value_range", {0, 100}}, {"hint", "H"}}},
            {"SW", {{"value_range", {0, 1}}, {"values", sw}, {"hint", "H"}}},
            {"SW", {{"value_range", {0, 1}}, {"values", {{"1", 0}, {"2", 1}, {"3", 2}}}}},
            {"TYPE", {{"value_range", {0, 12}}, {"values", labels(13)}}},
            {"TYPE", {{"value_range", {0, 11}}, {"values", labels(12)}}},
            {"TYPE", {{"value_range", {2, 4}}, {"values", labels(13)}}},
            {"TYPE", {{"value_range", {0, 12}}, {"values", labels(13)}, {"hint", ""}}},
            {"LEVEL", {{"value_range", {-20, -5}}, {"values", {{"X", 0}}}}},
        };
        testsupport::write_file(dir_ / "overrides.json", "{}");
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            Json e = rows_[i].second;
            e["offset"] = {0, int(i)};
            testsupport::write_file(dir_ / "specs" / ("Row" + std::to_string(i) + ".json"),
                                    Json{{rows_[i].first, e}}.dump());
        }
        data_.emplace(dir_.path());
    }
    void TearDown() override { data_.reset(); }

    testsupport::TempDir dir_;
    std::optional<testsupport::ScopedData> data_;
    std::vector<std::pair<std::string, Json>> rows_;
};

TEST_F(DescribeParam, WorkedRows) {
    const char* expected[] = {
        "SW (raw 0-1) valores: OFF, ON",
        "SW (raw 0-1) valores: OFF, ON",
        "LEVEL (raw 0-100)",
        "LEVEL (raw -20-20)",
        "LEVEL (H)",
        "SW (H) ou valores: OFF, ON",
        "SW (numero da tela 1 a 3)",
        "TYPE (raw 0-12) valores: T0, T1, T2, ..., T10, T11, T12",
        "TYPE (raw 0-11) valores: T0, T1, T2, T3, T4, T5, T6, T7, T8, T9, T10, T11",
        "TYPE (raw 2-4) valores: T2, T3, T4",
        "TYPE (raw 0-12) valores: T0, T1, T2, ..., T10, T11, T12",
        "LEVEL (raw -20--5)",
    };
    for (std::size_t i = 0; i < rows_.size(); ++i)
        EXPECT_EQ(describe_param("Row" + std::to_string(i), rows_[i].first), expected[i]) << i;
}

TEST_F(DescribeParam, UnknownNames) {
    EXPECT_THROW(describe_param("Nope", "SW"), KeyError);
    try {
        describe_param("Row0", "GAIN");
        FAIL();
    } catch (const KeyError& e) {
        EXPECT_NE(std::string(e.what()).find("GAIN"), std::string::npos);
    }
}

}  // namespace
}  // namespace zelvane::params::spec
