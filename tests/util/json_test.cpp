#include <gtest/gtest.h>

#include "util/errors.h"
#include "util/json.h"

namespace zelvane::util::json {
namespace {

Json sample() {
    return Json::parse(R"({"nome": "Ação", "n": [1, 2.5, 100.0, true, null], "vazio": {}, "l": [],
                          "q": "a\"b\\c\n\u0001\u007f", "emoji": "\ud83c\udfb8"})");
}

TEST(JsonWriter, GoldenForms) {
    const Json v = sample();
    EXPECT_EQ(dump(v, Style::compact()),
              R"({"nome":"A\u00e7\u00e3o","n":[1,2.5,100.0,true,null],"vazio":{},"l":[],)"
              R"("q":"a\"b\\c\n\u0001\u007f","emoji":"\ud83c\udfb8"})");
    EXPECT_EQ(dump(v, Style::compact(false)),
              "{\"nome\":\"Ação\",\"n\":[1,2.5,100.0,true,null],\"vazio\":{},\"l\":[],"
              "\"q\":\"a\\\"b\\\\c\\n\\u0001\x7f\",\"emoji\":\"🎸\"}");
    EXPECT_EQ(
        dump(v, Style::one_line()),
        R"({"nome": "A\u00e7\u00e3o", "n": [1, 2.5, 100.0, true, null], "vazio": {}, "l": [], )"
        R"("q": "a\"b\\c\n\u0001\u007f", "emoji": "\ud83c\udfb8"})");
    const Json small = Json::parse(R"({"a": [1, {"b": "é"}], "c": {}})");
    EXPECT_EQ(dump(small, Style::indented(1)),
              "{\n \"a\": [\n  1,\n  {\n   \"b\": \"\\u00e9\"\n  }\n ],\n \"c\": {}\n}");
    EXPECT_EQ(dump(small, Style::indented(2, false)),
              "{\n  \"a\": [\n    1,\n    {\n      \"b\": \"é\"\n    }\n  ],\n  \"c\": {}\n}");
}

TEST(JsonWriter, FloatsReadBackAndSpecialValues) {
    EXPECT_EQ(dump(Json(0.1)), "0.1");
    EXPECT_EQ(dump(Json(1e16)), "1e+16");
    EXPECT_EQ(dump(Json(1e-5)), "1e-05");
    EXPECT_EQ(dump(Json(-0.0)), "-0.0");
    EXPECT_EQ(dump(Json(std::numeric_limits<double>::infinity())), "Infinity");
    EXPECT_EQ(dump(Json(std::numeric_limits<double>::quiet_NaN())), "NaN");
}

TEST(JsonReader, KeepsOrderAndNumberKinds) {
    const Json v = parse(R"({"z": 3, "a": 3.0, "m": true})", "t");
    ASSERT_EQ(v.begin().key(), "z");
    EXPECT_TRUE(v["z"].is_number_integer());
    EXPECT_TRUE(v["a"].is_number_float());
    EXPECT_TRUE(v["m"].is_boolean());
    try {
        parse("{nope", "arquivo.json");
        FAIL();
    } catch (const ValueError& e) {
        EXPECT_NE(std::string(e.what()).find("arquivo.json"), std::string::npos);
    }
    EXPECT_THROW(parse("6E555", "t"), ValueError);
}

TEST(JsonText, PlainTextOfValues) {
    EXPECT_EQ(to_text(Json("2.6s")), "2.6s");
    EXPECT_EQ(to_text(Json(12)), "12");
    EXPECT_EQ(to_text(Json(2.5)), "2.5");
    EXPECT_EQ(to_text(Json(100.0)), "100.0");
    EXPECT_EQ(to_text(Json(true)), "True");
    EXPECT_EQ(to_text(Json()), "None");
}

}  // namespace
}  // namespace zelvane::util::json

namespace zelvane::util::json {
namespace {

TEST(JsonTruthy, EmptyAndZeroValuesAreNotSet) {
    const std::pair<Json, bool> cases[] = {
        {Json(nullptr), false},
        {Json(false), false},
        {Json(true), true},
        {Json(0), false},
        {Json(-1), true},
        {Json(0u), false},
        {Json(18446744073709551615u), true},
        {Json(0.0), false},
        {Json(0.5), true},
        {Json(""), false},
        {Json("0"), true},
        {Json::array(), false},
        {Json::array({0}), true},
        {Json::object(), false},
        {Json::object({{"a", nullptr}}), true},
    };
    for (const auto& [value, want] : cases) EXPECT_EQ(truthy(value), want) << value.dump();
}

}  // namespace
}  // namespace zelvane::util::json
