// The screen tables the DATA folder generator lays out from named parameters.

#include <gtest/gtest.h>

#include "datagen/emit.h"
#include "datagen/source.h"
#include "support/test_support.h"
#include "util/errors.h"

namespace zelvane::datagen {
namespace {

using testsupport::TempDir;
using testsupport::write_file;

Files generate(const std::string& screen) {
    TempDir dir;
    write_file(dir / "a.txt", R"(
def NOTES = 1/4, 1/2
block PatchX
SW | OFF, ON
MODE | SLOW, FAST, AUTO
RATE | 0-100
TIME | 1ms-2000ms@1, $NOTES | w4
place Patch 02.00 x{i} PatchX x2 step 00.20
)" + screen);
    return emit(read_source(dir.path()));
}

TEST(DatagenScreen, TablesNameTheirParametersByAddress) {
    const Files f = generate(R"(
repeat i = 1, 2
disable PatchX {i} | MODE
when SLOW, AUTO | RATE, !TIME
when FAST |
default | !RATE
end
twoline PatchX | MODE | AUTO=2
order PatchX | MODE | AUTO, SLOW
dialkind list | PatchX | MODE, SW
padtype D | decimal
padtype N | notes | offset=1
padtexts N | 2001 | $NOTES
dial time | PatchX | TIME | 1..2002 | numpad | N
dial free | - | - | 0..9 | none
)");
    EXPECT_EQ(
        f.at("disable_rules.json"),
        "{\n"
        " \"blocks\": {\n"
        "  \"x1\": \"10 00 02 00\",\n"
        "  \"x2\": \"10 00 02 20\"\n"
        " },\n"
        " \"rules\": [\n"
        "  {\"trigger\": \"x1|1\", \"values\": {\"0\": {\"x1|2\": true, \"x1|3\": false}, "
        "\"2\": {\"x1|2\": true, \"x1|3\": false}, \"1\": {}}, \"default\": {\"x1|2\": false}},\n"
        "  {\"trigger\": \"x2|1\", \"values\": {\"0\": {\"x2|2\": true, \"x2|3\": false}, "
        "\"2\": {\"x2|2\": true, \"x2|3\": false}, \"1\": {}}, \"default\": {\"x2|2\": false}}\n"
        " ]\n"
        "}\n");
    // Breaks at every instance; orders and kinds at the first.
    EXPECT_EQ(f.at("two_line.json"),
              "{\n \"33554689\": {\"AUTO\": 2},\n \"33554721\": {\"AUTO\": 2}\n}\n");
    EXPECT_EQ(f.at("param_order.json"), "{\n \"33554689\": [2, 0]\n}\n");
    EXPECT_EQ(f.at("dial_kinds.json"), "{\n \"33554689\": \"list\",\n \"33554688\": \"list\"\n}\n");
    EXPECT_EQ(f.at("numpad_dials.json"),
              "{\n"
              " \"types\": {\n"
              "  \"D\": {\"kind\": \"decimal\"},\n"
              "  \"N\": {\"kind\": \"notes\", \"texts\": [[2001, [\"1/4\", \"1/2\"]]], "
              "\"offset\": 1}\n"
              " },\n"
              " \"dials\": {\n"
              "  \"time\": [1, 2002, \"numpad\", \"N\", 33554691],\n"
              "  \"free\": [0, 9, \"none\", null, null]\n"
              " }\n"
              "}\n");
}

TEST(DatagenScreen, WithoutScreenLinesTheTablesAreEmpty) {
    const Files f = generate("");
    EXPECT_EQ(f.at("disable_rules.json"), "{\n \"blocks\": {},\n \"rules\": []\n}\n");
    EXPECT_EQ(f.at("two_line.json"), "{}\n");
    EXPECT_EQ(f.at("numpad_dials.json"), "{\n \"types\": {},\n \"dials\": {}\n}\n");
}

TEST(DatagenScreen, RefusesWhatDoesNotResolve) {
    const char* bad[] = {
        "when SLOW | RATE\n",                              // no rule to add to
        "disable PatchX 1 | NOPE\ndefault |\n",            // unknown trigger
        "disable PatchX 3 | MODE\ndefault |\n",            // no third instance
        "disable PatchX 1 | MODE\nwhen NEVER | RATE\n",    // unknown value
        "disable PatchX 1 | MODE\nwhen SLOW | NOPE\n",     // unknown target
        "twoline PatchX | MODE | AUTO=4\n",                // break past the text
        "twoline PatchX | MODE | AUTO\n",                  // no count
        "order PatchX | MODE | SLOW, SLOW\n",              // a value twice
        "dialkind pad | PatchX | MODE\n",                  // unknown kind
        "dial d | PatchX | RATE | 0..100 | numpad | Q\n",  // no such pad
        "dial d | PatchX | RATE | 0..100 | numpad\ndial d | PatchX | SW | 0..1 | none\n",
        "padtexts N | 1 | A\n",  // texts before the type
    };
    for (const char* text : bad) EXPECT_THROW(generate(text), ValueError) << text;
}

}  // namespace
}  // namespace zelvane::datagen
