// The DATA folder generator: its description language and the files it lays
// out from a small description.

#include <gtest/gtest.h>

#include "datagen/emit.h"
#include "datagen/source.h"
#include "support/test_support.h"
#include "util/errors.h"

namespace zelvane::datagen {
namespace {

using testsupport::TempDir;
using testsupport::write_file;

Source parse(const std::string& text) {
    TempDir dir;
    write_file(dir / "a.txt", text);
    return read_source(dir.path());
}

const Param& param(const Source& src, const std::string& block, const std::string& name) {
    const BlockDef* b = src.find(block);
    EXPECT_NE(b, nullptr) << block;
    const Param* p = b->find(name);
    EXPECT_NE(p, nullptr) << name;
    return *p;
}

TEST(DatagenSource, LabelsNumberingOffsetsAndAttributes) {
    const Source src = parse(R"(
def NOTES = 1/4, 1/2
block PatchX
# a comment
SW | OFF, ON
TIME | 1ms-2000ms@1, $NOTES | w4 texts
PRE | 0.0ms-40.0ms*81 | init=4.0ms
NUM | CTL[1..3], BANK\, UP | gt1000 init="2"
> core: CTL2
K | =0..998 | @20 w4 init=8
repeat n = 1..2
DIV{n}:MODE | A, B
end
block PatchY = PatchX
)");
    const Param& time = param(src, "PatchX", "TIME");
    ASSERT_EQ(time.labels.size(), 3u);
    EXPECT_EQ(time.labels[0].raw, 1);
    EXPECT_EQ(time.labels[1].raw, 2001);  // the ms run covers 1..2000
    EXPECT_EQ(time.lo, 1);
    EXPECT_EQ(time.hi, 2002);
    EXPECT_EQ(time.offset, 1);
    EXPECT_EQ(time.width, 4);
    EXPECT_TRUE(time.texts);

    const Param& pre = param(src, "PatchX", "PRE");
    EXPECT_EQ(pre.offset, 5);
    EXPECT_EQ(pre.hi, 80);  // 81 raw values, not the 41 its text counts
    EXPECT_EQ(*pre.init, Json("4.0ms"));

    const Param& num = param(src, "PatchX", "NUM");
    ASSERT_EQ(num.labels.size(), 4u);
    EXPECT_EQ(num.labels[3].text, "BANK, UP");
    EXPECT_EQ(num.mark, "gt1000");
    EXPECT_EQ(*num.init, Json("2"));  // quoted: a label, not a number
    ASSERT_EQ(num.value_marks.size(), 1u);
    EXPECT_EQ(num.value_marks[0].first, "core");

    const Param& k = param(src, "PatchX", "K");
    EXPECT_EQ(k.offset, 20);
    EXPECT_TRUE(k.labels.empty());
    EXPECT_EQ(k.hi, 998);
    EXPECT_EQ(*k.init, Json(8));
    EXPECT_EQ(param(src, "PatchX", "DIV2:MODE").offset, 25);
    EXPECT_EQ(param(src, "PatchY", "DIV2:MODE").offset, 25);
}

TEST(DatagenSource, ProblemsNameTheLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"block B\nX | $NOPE\n", "a.txt:2: unknown def: NOPE"},
        {"block B\nX | A, A\n", "a.txt:2: label given twice: A"},
        {"block B\nrepeat n = 1..2\nX{n} | A\n", "a.txt:2: repeat without end"},
        {"X | A\n", "a.txt:1: parameter outside a block"},
        {"block B\nX | A | w9\n", "a.txt:2: unknown attribute: w9"},
    };
    for (const auto& [text, message] : cases) {
        try {
            parse(text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const ValueError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

TEST(DatagenEmit, LayoutLivesetBytesAndMarks) {
    const Source src = parse(R"(
block PatchCommon
Patch Name [1..4] | =32..127 | init=32
LEVEL | 0-200 | w2 init=100
block PatchFxA
TYPE | A, B | gt1000
> gt1000: B
RATE | 0-100 | init=50
block PatchFxB
DEPTH | 0-100
place Patch 00.00 common PatchCommon
inittext Patch 00.00 "INIT"
reserve Patch 01.00 3 User_patch%stompBox
fxgroup Patch2 01.00 step 00.40 : PatchFxA PatchFxB
)");
    const Files files = emit(src);
    EXPECT_EQ(files.at("specs/Patch2.json"),
              "{\n"
              " \"fx1A\": {\"table\": \"PatchFxA\", \"address\": [1, 0]},\n"
              " \"fx1B\": {\"table\": \"PatchFxB\", \"address\": [1, 16]},\n"
              " \"fx2A\": {\"table\": \"PatchFxA\", \"address\": [1, 64]},\n"
              " \"fx2B\": {\"table\": \"PatchFxB\", \"address\": [1, 80]},\n"
              " \"fx3A\": {\"table\": \"PatchFxA\", \"address\": [2, 0]},\n"
              " \"fx3B\": {\"table\": \"PatchFxB\", \"address\": [2, 16]},\n"
              " \"fx4A\": {\"table\": \"PatchFxA\", \"address\": [2, 64]},\n"
              " \"fx4B\": {\"table\": \"PatchFxB\", \"address\": [2, 80]}\n"
              "}\n");
    const Json tsl = util::json::parse(files.at("tsl_blocks.json"));
    const Json& blocks = tsl["blocks"];
    // The name text, then LEVEL 100 as two nibbles.
    EXPECT_EQ(blocks["User_patch%common"],
              Json({{"addr", "10 00 00 00"}, {"init", "494E49540604"}}));
    EXPECT_EQ(blocks["User_patch%stompBox"]["addr"], "10 00 01 00");
    // Each FX sub-block on its own 16-byte line: TYPE A, RATE 50.
    EXPECT_EQ(blocks["User_patch2%fx1B"]["addr"], "10 01 01 10");
    EXPECT_EQ(blocks["User_patch2%fx1A"], Json({{"addr", "10 01 01 00"}, {"init", "0032"}}));
    EXPECT_EQ(blocks.begin().key(), "User_patch%common");  // by address
    const Json marks = util::json::parse(files.at("model_marks.json"));
    EXPECT_EQ(marks["fields"]["PatchFxA"]["TYPE"], "gt1000");
    EXPECT_EQ(marks["values"]["PatchFxA"]["TYPE"]["gt1000"], Json::array({1}));
}

TEST(DatagenEmit, RefusesWhatCannotBeLaidOut) {
    EXPECT_THROW(emit(parse("block PatchFx\nT | A\n> gt1000: Z\n")), ValueError);
    EXPECT_THROW(emit(parse("block B\nX | OFF, ON | init=MAYBE\nplace Patch 00.00 b B\n")),
                 ValueError);
    EXPECT_THROW(
        parse("block PatchFxA\nX | =0..127\nfxgroup Patch 00.00 step 00.01 : PatchFxA PatchFxA\n"),
        ValueError);
}

}  // namespace
}  // namespace zelvane::datagen
