// The value adapter reshaped to step as the unit's screen does, and the
// master delay's time texts.

#include <gtest/gtest.h>

#include "params/mdly_time.h"
#include "params/value_adapter.h"
#include "support/screen_data.h"
#include "ui/logic/screen_layout.h"

namespace zelvane::ui::screen_layout {
namespace {

using testsupport::addr_text;
using testsupport::ScreenData;

const params::spec::ParamEntry& entry(const std::string& block, const std::string& name) {
    return params::spec::load_spec().at(block).at(name);
}

params::Adapter fresh(const std::string& block, const std::string& name) {
    return params::model::adapter_for(entry(block, name));
}

params::Adapter shaped(const std::string& block, const std::string& name,
                       std::optional<ScreenRange> range = std::nullopt, RawFilter keep = nullptr) {
    return ts_adapter(fresh(block, name), entry(block, name), block, 1, name, range, keep);
}

std::vector<std::string> texts(const params::Adapter& a) {
    std::vector<std::string> out;
    for (int i = 0; i < a.count; ++i) out.push_back(a.text_at(i));
    return out;
}

std::vector<Json> values(const params::Adapter& a) {
    std::vector<Json> out;
    for (int i = 0; i < a.count; ++i) out.push_back(a.value_at(i));
    return out;
}

using TsAdapter = ScreenData;

TEST_F(TsAdapter, NothingToShapeKeepsThePositionsAndSetsTheBreaks) {
    Json breaks = Json::object();
    breaks[addr_text("PatchComp", 1, "Q")] = Json{{"12", 1}};
    with_files({{"two_line.json", breaks.dump()}});
    const params::Adapter before = fresh("PatchComp", "Q");
    const params::Adapter after = shaped("PatchComp", "Q");
    EXPECT_EQ(after.count, before.count);
    EXPECT_EQ(texts(after), texts(before));
    ASSERT_TRUE(after.two_line);
    EXPECT_EQ(*after.two_line->get("12"), 1);
    EXPECT_FALSE(shaped("PatchComp", "R").two_line);
}

struct RangeCase {
    const char* what;
    std::optional<ScreenRange> range;
    int count;
    std::int64_t first_raw;
    std::int64_t last_raw;
    std::vector<std::pair<int, std::string>> texts;  // position -> text
};

TEST_F(TsAdapter, RangesFilterOrScaleTheRawValues) {
    // P runs over 0..100 and has screen texts at 20 and 50.
    const RangeCase cases[] = {
        {"scaled by 10",
         ScreenRange{0, 10},
         11,
         0,
         100,
         {{0, "0"}, {1, "1"}, {2, "TWENTY"}, {5, "HALF"}, {10, "10"}}},
        {"scaled from 1", ScreenRange{1, 10}, 10, 10, 100, {{0, "1"}, {1, "TWENTY"}, {9, "10"}}},
        {"30 does not divide 100: plain",
         ScreenRange{0, 30},
         31,
         0,
         30,
         {{0, "0"}, {20, "TWENTY"}, {30, "30"}}},
        {"an upper bound of 100 is no scale",
         ScreenRange{0, 100},
         101,
         0,
         100,
         {{50, "HALF"}, {51, "51"}}},
        {"(0, 0): raw 0 only, no division", ScreenRange{0, 0}, 1, 0, 0, {{0, "0"}}},
        {"nothing admitted: every position, its own texts",
         ScreenRange{200, 300},
         101,
         0,
         100,
         {{20, "20"}, {50, "50"}}},
        {"no range: the screen's texts on every position",
         std::nullopt,
         101,
         0,
         100,
         {{20, "TWENTY"}, {21, "21"}}},
    };
    for (const RangeCase& c : cases) {
        const params::Adapter a = shaped("PatchComp", "P", c.range);
        ASSERT_EQ(a.count, c.count) << c.what;
        EXPECT_EQ(a.value_at(0), Json(c.first_raw)) << c.what;
        EXPECT_EQ(a.value_at(a.count - 1), Json(c.last_raw)) << c.what;
        for (const auto& [k, text] : c.texts) EXPECT_EQ(a.text_at(k), text) << c.what << " " << k;
    }
}

TEST_F(TsAdapter, APredicateReplacesTheRange) {
    const params::Adapter even =
        shaped("PatchComp", "P", ScreenRange{0, 10}, [](std::int64_t r) { return r % 2 == 0; });
    EXPECT_EQ(even.count, 51);
    EXPECT_EQ(even.value_at(50), Json(100));
    EXPECT_EQ(even.text_at(10), "TWENTY");
    EXPECT_EQ(even.text_at(11), "22");  // not scaled
    EXPECT_EQ(shaped("PatchComp", "P", std::nullopt, [](std::int64_t) { return false; }).count,
              101);
}

TEST_F(TsAdapter, TheScreensOrderComesFirstTheRestFollows) {
    Json orders = Json::object();
    orders[addr_text("PatchComp", 1, "TYPE")] = Json::array({7, 2, 0});
    orders[addr_text("PatchComp", 1, "P")] = Json::array();
    for (int r = 100; r >= 0; r -= 10) orders[addr_text("PatchComp", 1, "P")].push_back(r);
    with_files({{"param_order.json", orders.dump()}});
    const params::Adapter type = shaped("PatchComp", "TYPE");
    EXPECT_EQ(values(type), (std::vector<Json>{"C", "A", "B"}));
    EXPECT_EQ(type.index_of("A"), 1);
    EXPECT_EQ(type.index_of("B"), 2);

    // Scaled and ordered from the top: a value the screen does not offer
    // takes the kept position nearest its old one, the earlier in screen
    // order among equals.
    const params::Adapter p = shaped("PatchComp", "P", ScreenRange{0, 10});
    EXPECT_EQ(p.value_at(0), Json(100));
    EXPECT_EQ(p.text_at(0), "10");
    EXPECT_EQ(p.index_of(20), 8);
    EXPECT_EQ(p.index_of(15), 8);  // 10 and 20 are as near; 20 stands first
    EXPECT_EQ(p.index_of(14), 9);
    EXPECT_EQ(p.index_of(99), 0);
    EXPECT_EQ(p.index_of("no value"), 10);  // the old adapter's 0, which is kept

    // Without an order the nearest ties go to the lower position.
    const params::Adapter even =
        shaped("PatchComp", "Q", std::nullopt, [](std::int64_t r) { return r % 2 == 0; });
    EXPECT_EQ(even.index_of(4), 2);
    EXPECT_EQ(even.index_of(3), 1);
    const params::Adapter plain = shaped("PatchComp", "Q", ScreenRange{0, 30});
    EXPECT_EQ(plain.count, 31);
    EXPECT_EQ(plain.index_of(7), 7);
    EXPECT_EQ(plain.index_of(45), 30);
}

TEST_F(TsAdapter, AValueWithoutARawFormIsAlwaysKept) {
    Json orders = Json::object();
    orders[addr_text("PatchComp", 1, "TYPE")] = Json::array({2, 0});
    with_files({{"param_order.json", orders.dump()}});
    params::Adapter a(
        4, [](int i) { return i == 3 ? Json("Z") : Json(std::string(1, char('A' + i))); },
        [](int i) { return std::string("t") + char('a' + i); }, [](const Json&) { return 3; });
    const params::Adapter got = ts_adapter(std::move(a), entry("PatchComp", "TYPE"), "PatchComp", 1,
                                           "TYPE", ScreenRange{0, 0});
    // A (0) is in range and listed, Z unlisted after it.
    EXPECT_EQ(texts(got), (std::vector<std::string>{"ta", "td"}));
    EXPECT_EQ(got.index_of("anything"), 1);
}

TEST_F(TsAdapter, MasterDelayTime) {
    const ValueTextMap t = _mdly_texts();
    EXPECT_EQ(*t.get(1), "1ms");
    EXPECT_EQ(*t.get(2000), "2000ms");  // the ordinary delay's own text
    EXPECT_EQ(*t.get(2001), "2001ms");  // made here
    EXPECT_EQ(*t.get(params::mdly_time::NOTE_BASE), "4000ms");
    EXPECT_EQ(*t.get(4001), "1/32");  // the ordinary delay's 2001
    EXPECT_EQ(*t.get(4002), "1/16");
    EXPECT_EQ(t.size(), 2u + 2000u + 2u);

    // Its texts are never empty, so the adapter always takes them.
    const params::Adapter a = shaped("PatchMstDelay", "TIME");
    EXPECT_EQ(a.count, fresh("PatchMstDelay", "TIME").count);
    EXPECT_EQ(a.text_at(a.index_of("1/32")), "1/32");
    EXPECT_EQ(a.text_at(a.index_of(3000)), "3000ms");
    // Only what the predicate admits.
    const params::Adapter one_second =
        shaped("PatchMstDelay", "TIME", std::nullopt, [](std::int64_t r) { return r <= 1000; });
    EXPECT_EQ(one_second.count, 1001);

    with_files({{"value_texts.json", "{}"}});
    EXPECT_EQ(_mdly_texts().size(), 2000u);
}

}  // namespace
}  // namespace zelvane::ui::screen_layout
