// The memory tables of a backup on the real block list: where every row's
// blocks lie, in which order, and the hex lists their bytes travel in.

#include "files/backup_test_support.h"
#include "files/tsl.h"

namespace zelvane::files::backup::testing {
namespace {

using device::gt1000::detail::addr;

std::vector<std::string> names_of(const BackupTable& table) {
    std::vector<std::string> out;
    for (const auto& e : table) out.push_back(e.name);
    return out;
}

using BackupTables = BackupTest;

TEST_F(BackupTables, HexListsAndBackTheWayTheFilesHoldThem) {
    EXPECT_EQ(_hex(Bytes{0, 10, 127}), (std::vector<std::string>{"00", "0A", "7F"}));
    EXPECT_TRUE(_hex(Bytes{}).empty());

    struct Case {
        Json entry;
        int byte;
    };
    const std::vector<Case> cases = {
        {"7F", 127}, {"80", 0}, {"FF", 127}, {"0a", 10},   {"ABC", 60},
        {"5", 5},    {10, 16},  {"-1", 127}, {" 1F ", 31}, {"0x20", 32},
    };
    for (const Case& c : cases)
        EXPECT_EQ(_bytes(Json::array({c.entry})), Bytes{std::uint8_t(c.byte)}) << c.entry;
    EXPECT_TRUE(_bytes(Json::array()).empty());
    for (const Json& bad :
         {Json("G0"), Json(""), Json(1.5), Json(true), Json(nullptr), Json::array({"00"})})
        EXPECT_THROW(_bytes(Json::array({bad})), ValueError) << bad;
    EXPECT_THROW(_bytes(Json("7F")), ValueError) << "a block is a list";
}

TEST_F(BackupTables, PrefixSplitsTheSectionFromTheTail) {
    EXPECT_EQ(_prefix("User_patch%common"), (NamePrefix{"", "%common"}));
    EXPECT_EQ(_prefix("User_patch2%fx1ChorusBass"), (NamePrefix{"2", "%fx1ChorusBass"}));
    EXPECT_EQ(_prefix("User_patch3%a%b"), (NamePrefix{"3", "%a%b"}));
    EXPECT_EQ(_prefix("User_patch"), (NamePrefix{"", "%"}));
}

TEST_F(BackupTables, SystemTable) {
    const BackupTable t = system_table();
    ASSERT_EQ(t.size(), 23u);
    EXPECT_EQ(t[0], (BackupTableEntry{"System_common", 0, 29}));
    EXPECT_EQ(t[6], (BackupTableEntry{"Pcmap_bank(1)", 262144, 512}));
    EXPECT_EQ(t[12], (BackupTableEntry{"System2_control", addr(0, 0, 0x70, 0), 29}));
    EXPECT_EQ(t[13], (BackupTableEntry{"System2_inputSelect(1)", 16384, 17}));
    EXPECT_EQ(t[22], (BackupTableEntry{"System2_inputSelect(10)", addr(0, 1, 9, 0), 17}));
    int bytes = 0;
    for (const auto& e : t) bytes += e.size;
    EXPECT_EQ(bytes, 2457);
}

TEST_F(BackupTables, UserTableMovesEachSectionWithTheSlot) {
    const std::vector<device::RawBlock> layout = device::gt1000::raw_blocks();
    struct Case {
        int slot;
        Address patch, patch2, patch3;
    };
    for (const Case& c :
         {Case{1, addr(0x20, 0, 0, 0), addr(0x21, 0x7A, 0, 0), addr(0x23, 0x74, 0, 0)},
          Case{128, addr(0x20, 0x7F, 0, 0), addr(0x22, 0x79, 0, 0), addr(0x24, 0x73, 0, 0)},
          Case{129, addr(0x21, 0, 0, 0), addr(0x22, 0x7A, 0, 0), addr(0x24, 0x74, 0, 0)},
          Case{250, addr(0x21, 0x79, 0, 0), addr(0x23, 0x73, 0, 0), addr(0x25, 0x6D, 0, 0)}}) {
        const BackupTable t = user_table(c.slot);
        ASSERT_EQ(t.size(), layout.size());
        for (std::size_t i = 0; i < t.size(); ++i) {
            const Address base = layout[i].section == "Patch"    ? c.patch
                                 : layout[i].section == "Patch2" ? c.patch2
                                                                 : c.patch3;
            EXPECT_EQ(t[i], (BackupTableEntry{layout[i].name, base + layout[i].offset,
                                              int(layout[i].length)}))
                << c.slot;
        }
    }
    for (int bad : {0, 251}) {
        try {
            user_table(bad);
            ADD_FAILURE() << bad;
        } catch (const ValueError& e) {
            EXPECT_EQ(e.what(), "patch do usuario invalido: " + std::to_string(bad));
        }
    }
}

TEST_F(BackupTables, StompboxAndPedalboardTablesFollowPatchOrder) {
    const std::vector<std::string> order = patch_order();
    EXPECT_EQ(order.size(), tsl::blocks().size());
    const auto at = [&](const std::string& n) {
        return std::find(order.begin(), order.end(), n) - order.begin();
    };
    EXPECT_EQ(at("User_patch2%efct") + 1, at("User_patch2%mstDelay"));
    EXPECT_EQ(names_of(user_table(1)).front(), "User_patch%common");
    EXPECT_NE(names_of(user_table(1)), order) << "user rows keep the block list's order";

    const BackupTable stomp9 = stompbox_table(9), stomp0 = stompbox_table(0),
                      board = pedalboard_table();
    ASSERT_EQ(stomp9.size(), order.size());
    ASSERT_EQ(board.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        const NamePrefix p = _prefix(order[i]);
        const tsl::LivesetBlock& block = tsl::blocks().at(order[i]);
        const Address low = block.address % (128 * 128);
        const Address stomp_second = p.part.empty() ? 0x00 : p.part == "2" ? 0x1E : 0x32;
        const Address board_second = p.part.empty() ? 0 : p.part == "2" ? 1 : 2;
        EXPECT_EQ(stomp9[i],
                  (BackupTableEntry{"StompBox_patch" + p.part + p.tail,
                                    addr(0x30, 0, 0, 0) + (stomp_second + 9) * 16384 + low,
                                    int(block.init.size())}));
        EXPECT_EQ(stomp0[i].addr + 9 * ROW, stomp9[i].addr);
        EXPECT_EQ(board[i], (BackupTableEntry{"PdlBd_patch" + p.part + p.tail,
                                              addr(0x28, 0, 0, 0) + board_second * 16384 + low,
                                              int(block.init.size())}));
    }
    const auto s = std::find_if(stomp0.begin(), stomp0.end(),
                                [](const auto& e) { return e.name == "StompBox_patch2%efct"; });
    ASSERT_NE(s + 1, stomp0.end());
    EXPECT_EQ((s + 1)->name, "StompBox_patch2%mstDelay");
}

TEST_F(BackupTables, NamesTable) {
    for (int row : {0, 9}) {
        const BackupTable t = names_table(row);
        ASSERT_EQ(t.size(), 46u);
        for (const auto& e : t) EXPECT_EQ(e.size, 16);
        EXPECT_EQ(t[0],
                  (BackupTableEntry{"StompBox_common%name(1)", addr(0x30, 0x0A + row, 0, 0), 16}));
        EXPECT_EQ(t[1].addr, t[0].addr + 128);
        EXPECT_EQ(t[36].name, "StompBox_common%name(37)");
        EXPECT_EQ(t[37],
                  (BackupTableEntry{"StompBox_common2%name(1)", addr(0x30, 0x14 + row, 0, 0), 16}));
        EXPECT_EQ(t[45],
                  (BackupTableEntry{"StompBox_common3%name(2)", addr(0x30, 0x28 + row, 1, 0), 16}));
    }
}

TEST_F(BackupTables, StompboxInitialBytes) {
    EXPECT_EQ(stompbox_init("StompBox_common2%name(4)"), Bytes(16, 32));
    Bytes common = stompbox_init("StompBox_patch%common");
    EXPECT_EQ(common, tsl::blocks().at("User_patch%common").init);
    EXPECT_EQ(stompbox_init("StompBox_patch2%efct"), tsl::blocks().at("User_patch2%efct").init);
    common[0] ^= 1;
    EXPECT_EQ(stompbox_init("StompBox_patch%common"), tsl::blocks().at("User_patch%common").init)
        << "the block list is never handed out";
    EXPECT_THROW(stompbox_init("StompBox_patch%nothing"), KeyError);
}

}  // namespace
}  // namespace zelvane::files::backup::testing
