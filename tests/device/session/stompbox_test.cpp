// STOMPBOX memories: the address scheme and command bytes as tables, then the
// session's operations against the simulated unit.

#include <chrono>
#include <functional>
#include <map>
#include <set>

#include "device/link/transport.h"
#include "device/session/stompbox.h"
#include "support/gt1000_peer.h"
#include "support/memory_support.h"
#include "support/session_support.h"
#include "util/errors.h"

namespace zelvane::device {
namespace {

namespace sb = stompbox;
using gt1000::detail::addr;
using Bytes = std::vector<std::uint8_t>;
using std::nullopt;
using std::optional;

// Every node with memories, with every FX type that has them.
std::vector<std::pair<std::string, optional<int>>> all_families() {
    std::vector<std::pair<std::string, optional<int>>> out;
    for (const auto& row : sb::NAME_KEY) {
        if (row.nid.substr(0, 2) == "FX") {
            for (int t = 0; t <= sb::DIST; ++t) out.emplace_back(std::string(row.nid), t);
        } else {
            out.emplace_back(std::string(row.nid), nullopt);
        }
    }
    return out;
}

std::string where(std::string_view nid, optional<int> t) {
    return std::string(nid) + (t ? " type " + std::to_string(*t) : "");
}

// ------------------------------------------------------------ addressing ----

TEST(StompboxAddressing, WhichNodesHaveMemories) {
    struct Case {
        std::string nid;
        optional<int> type;
        bool has;
    };
    const Case cases[] = {
        {"CHO", nullopt, true}, {"CHO", 5, true},       {"CHO", 99, true},  {"FX2", nullopt, false},
        {"FX2", 0, true},       {"FX2", 32, true},      {"FX2", 33, false}, {"FX2", -1, false},
        {"FX4", 31, true},      {"IN", nullopt, false}, {"IN", 3, false},   {"OUT", nullopt, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sb::has_stompbox(c.nid, c.type), c.has) << where(c.nid, c.type);
    EXPECT_EQ(all_families().size(), 22u + 4u * 33u);
    for (const auto& [nid, t] : all_families())
        EXPECT_TRUE(sb::has_stompbox(nid, t)) << where(nid, t);
}

TEST(StompboxAddressing, RawIds) {
    struct Case {
        std::string nid;
        optional<int> type;
        int id;
    };
    const Case cases[] = {
        {"CMP", nullopt, 0},   {"DLY3", nullopt, 13}, {"CHO", nullopt, 16}, {"REV", nullopt, 95},
        {"DIV3", nullopt, 99}, {"FX1", 0, 17},        {"FX3", 25, 94},      {"FX1", 29, 103},
        {"FX1", 30, 104},      {"FX2", 31, 111},      {"FX3", 26, 112},     {"FX4", 0, 121},
        {"FX4", 26, 147},      {"FX4", 6, 127},       {"FX4", 7, 128},      {"FX1", 32, 154},
        {"FX4", 32, 157},
    };
    for (const Case& c : cases) EXPECT_EQ(sb::raw_id(c.nid, c.type), c.id) << where(c.nid, c.type);

    // Every family has an id of its own: 0..117, 121..152 and 154..157.
    std::set<int> ids;
    for (const auto& [nid, t] : all_families()) ids.insert(sb::raw_id(nid, t));
    std::set<int> expected;
    for (int i = 0; i <= 157; ++i)
        if (!(i >= 118 && i <= 120) && i != 153) expected.insert(i);
    EXPECT_EQ(ids, expected);
}

TEST(StompboxAddressing, SelectAddresses) {
    struct Case {
        std::string nid;
        optional<int> type;
        std::int64_t at;
    };
    const Case cases[] = {
        {"CMP", nullopt, addr(0x10, 0, 1, 0x00)}, {"CHO", nullopt, addr(0x10, 0, 1, 0x10)},
        {"REV", nullopt, addr(0x10, 0, 1, 0x5F)}, {"DIV3", nullopt, addr(0x10, 0, 1, 0x63)},
        {"FX1", 0, addr(0x10, 0, 1, 0x11)},       {"FX3", 25, addr(0x10, 0, 1, 0x5E)},
        {"FX1", 29, addr(0x10, 0, 1, 0x67)},      {"FX1", 30, addr(0x10, 1, 0, 0x00)},
        {"FX2", 26, addr(0x10, 1, 0, 0x02)},      {"FX3", 31, addr(0x10, 1, 0, 0x0D)},
        {"FX4", 0, addr(0x10, 2, 0, 0x00)},       {"FX4", 31, addr(0x10, 2, 0, 0x1F)},
        {"FX1", 32, addr(0x10, 2, 0, 0x21)},      {"FX2", 32, addr(0x10, 2, 0, 0x22)},
        {"FX4", 32, addr(0x10, 2, 0, 0x24)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sb::select_address(c.nid, c.type), c.at) << where(c.nid, c.type);

    // The families fill the first area whole, the second up to byte 13 and
    // the third except byte 32, each byte once.
    std::set<std::int64_t> seen, expected;
    for (const auto& [nid, t] : all_families())
        EXPECT_TRUE(seen.insert(sb::select_address(nid, t)).second) << where(nid, t);
    for (int i = 0; i < sb::TEMP_STOMP_SIZE; ++i) expected.insert(sb::TEMP_STOMP + i);
    for (int i = 0; i <= 13; ++i) expected.insert(sb::TEMP_STOMP_2 + i);
    for (int i = 0; i < sb::TEMP_STOMP_3_SIZE; ++i)
        if (i != 32) expected.insert(sb::TEMP_STOMP_3 + i);
    EXPECT_EQ(seen, expected);
}

TEST(StompboxAddressing, NameKeysAndNameAddresses) {
    struct Key {
        std::string nid;
        optional<int> type;
        int key;
    };
    const Key keys[] = {{"CMP", nullopt, 0},  {"DS2", nullopt, 1}, {"CHO", nullopt, 7},
                        {"FX4", 3, 11},       {"FX2", 25, 33},     {"FX1", 26, 37},
                        {"FX4", 31, 42},      {"FX3", 32, 44},     {"REV", nullopt, 34},
                        {"DIV2", nullopt, 36}};
    for (const Key& k : keys) EXPECT_EQ(sb::name_key(k.nid, k.type), k.key) << where(k.nid, k.type);

    struct Name {
        int key;
        int memory;  // 1..10
        std::int64_t at;
    };
    const Name names[] = {
        {0, 1, addr(0x60, 0x10, 0x00, 0x00)},   {0, 2, addr(0x60, 0x10, 0x04, 0x50)},
        {0, 10, addr(0x60, 0x10, 0x29, 0x50)},  {8, 1, addr(0x60, 0x10, 0x01, 0x00)},
        {37, 1, addr(0x60, 0x10, 0x2E, 0x20)},  {37, 10, addr(0x60, 0x10, 0x36, 0x10)},
        {44, 1, addr(0x60, 0x10, 0x37, 0x00)},  {44, 2, addr(0x60, 0x10, 0x37, 0x20)},
        {44, 10, addr(0x60, 0x10, 0x39, 0x20)},
    };
    for (const Name& n : names)
        EXPECT_EQ(sb::names_address(n.key)[std::size_t(n.memory - 1)], n.at)
            << "key " << n.key << " memory " << n.memory;

    // Every name lies inside the names area, and no two families share one
    // unless they share their key.
    const std::int64_t end = addr(0x60, 0x10, 0x39, 0x3F);
    std::map<std::int64_t, int> owner;
    for (const auto& [nid, t] : all_families()) {
        const int key = sb::name_key(nid, t);
        for (std::int64_t at : sb::names_address(key)) {
            EXPECT_GE(at, sb::NAMES);
            EXPECT_LE(at + 15, end) << where(nid, t);
            EXPECT_EQ(owner.emplace(at, key).first->second, key) << where(nid, t);
        }
    }
}

TEST(StompboxAddressing, WriteAndCopyMessages) {
    const auto write = sb::write_messages("CMP", nullopt, 3, "CRUNCH");
    EXPECT_EQ(write[0].first, sb::WRITE_NAME);
    EXPECT_EQ(write[0].second,
              (Bytes{0x43, 0x52, 0x55, 0x4E, 0x43, 0x48, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32}));
    EXPECT_EQ(write[1], (sb::Message{addr(0x7F, 2, 0, 0x10), {0x00, 0x02}}));

    // The two-byte id form: FX4 always, and the DISTORTION type; 128 and up
    // carry the high bit in a byte of its own.
    const auto long_write = sb::write_messages("FX4", 7, 4, std::nullopt);
    EXPECT_EQ(long_write[0].second, Bytes(16, 32));
    EXPECT_EQ(long_write[1], (sb::Message{addr(0x7F, 2, 0, 0x30), {0x01, 0x00, 0x03}}));
    EXPECT_EQ(sb::write_messages("FX1", 32, 1, "x")[1],
              (sb::Message{sb::WRITE_CMD_2, {0x01, 0x1A, 0x00}}));

    struct Copy {
        std::string nid;
        optional<int> type;
        int number;
        sb::Message message;
    };
    const Copy copies[] = {
        {"FX2", 27, 10, {addr(0x7F, 2, 0, 0x20), {0x6B, 0x09}}},
        {"FX4", 5, 1, {addr(0x7F, 2, 0, 0x38), {0x00, 0x7E, 0x00}}},
        {"FX4", 6, 1, {sb::COPY_CMD_2, {0x00, 0x7F, 0x00}}},
        {"FX1", 32, 10, {addr(0x7F, 2, 0, 0x38), {0x01, 0x1A, 0x09}}},
        {"DIV3", nullopt, 2, {sb::COPY_CMD, {99, 0x01}}},
    };
    for (const Copy& c : copies)
        EXPECT_EQ(sb::copy_message(c.nid, c.type, c.number), c.message) << where(c.nid, c.type);
}

TEST(StompboxAddressing, Refusals) {
    const std::string range = "STOMPBOX deve ser de 1 a 10";
    for (const auto& [nid, t] : all_families()) {
        for (int number : {0, 11}) {
            for (const auto& build : std::vector<std::function<void()>>{
                     [&] { sb::write_messages(nid, t, number, "X"); },
                     [&] { sb::copy_message(nid, t, number); }}) {
                try {
                    build();
                    ADD_FAILURE() << where(nid, t) << " memory " << number;
                } catch (const ValueError& e) {
                    EXPECT_EQ(e.what(), range);
                }
            }
        }
    }
    EXPECT_EQ(sb::_index(1), 0);
    EXPECT_EQ(sb::_index(10), 9);
    EXPECT_THROW(sb::_index(-1), ValueError);

    // A node outside the tables.
    EXPECT_THROW(sb::raw_id("IN"), KeyError);
    EXPECT_THROW(sb::name_key("IN"), KeyError);
    EXPECT_THROW(sb::select_address("IN", 3), KeyError);
    EXPECT_THROW(sb::write_messages("IN", nullopt, 1, "X"), KeyError);
    EXPECT_THROW(sb::copy_message("OUT", nullopt, 1), KeyError);

    // An FX block without a type, or with one that has no memories, would
    // otherwise address another block's byte.
    for (optional<int> t : {optional<int>{}, optional<int>{33}, optional<int>{-1}}) {
        EXPECT_THROW(sb::raw_id("FX1", t), ValueError);
        EXPECT_THROW(sb::name_key("FX2", t), ValueError);
        EXPECT_THROW(sb::select_address("FX4", t), ValueError);
        EXPECT_THROW(sb::copy_message("FX3", t, 1), ValueError);
    }
}

// ------------------------------------------------------------- sessions ----

using sessiontest::RecordingFake;

class StompboxSession : public ::testing::Test {
protected:
    const testsupport::ScopedData data_{testsupport::real_data()};

    // A session over the plain simulator link, the unit in editor mode.
    std::unique_ptr<GT1000> open_sim(std::string model = "GT-1000") {
        sim = std::make_shared<GT1000Simulator>(16, 256, false, model);
        sim->editor_mode = true;
        auto s = std::make_unique<GT1000>(std::make_shared<SimTransport>(sim), 0.2);
        s->write_timeout = 0.2;
        return s;
    }

    // A session over the recording test link to a simulated unit.
    std::unique_ptr<GT1000> open_fake(std::string model = "GT-1000") {
        sim = std::make_shared<GT1000Simulator>(16, 256, false, model);
        sim->editor_mode = true;
        fake = std::make_shared<RecordingFake>(sim);
        auto s = std::make_unique<GT1000>(fake, 0.2);
        s->write_timeout = 0.2;
        return s;
    }

    void put_name(std::int64_t at, const std::string& name) {
        sim->write(at, Bytes(name.begin(), name.end()));
    }

    std::shared_ptr<GT1000Simulator> sim;
    std::shared_ptr<RecordingFake> fake;
};

TEST_F(StompboxSession, NamesComeFromTheUnitsMemory) {
    auto s = open_sim();
    const auto at = sb::names_address(sb::name_key("DS1"));
    put_name(at[0], "Crunch          ");
    put_name(at[1],
             "Lead\x01"
             "Boost      ");
    put_name(at[9], "ABCDEFGHIJKLMNOPQ");  // the 17th byte belongs to the next key
    const std::vector<std::string> expected = {"Crunch", "Lead Boost", "", "", "",
                                               "",       "",           "", "", "ABCDEFGHIJKLMNOP"};
    EXPECT_EQ(s->stompbox_names("DS1"), expected);
    EXPECT_EQ(s->stompbox_names("DS2"), expected);
}

TEST_F(StompboxSession, NamesAreTenRequestsOfSixteenBytes) {
    auto s = open_fake();
    s->stompbox_names("FX3", 5);
    std::vector<Piece> expected;
    for (int i = 0; i < 10; ++i) expected.emplace_back(addr(0x60, 0x10, 0x01, 0x50) + 592 * i, 16);
    EXPECT_EQ(fake->requests(), expected);

    fake->configure([](auto& k) { k.silent = true; });
    EXPECT_THROW(s->stompbox_names("CMP"), DeviceError);
    EXPECT_THROW(s->stompbox_current("CMP"), DeviceError);
}

TEST_F(StompboxSession, SelectWritesTheByteAndTheUnitReportsTheLoad) {
    struct Case {
        std::string nid;
        optional<int> type;
        int number;
        std::int64_t at;
        std::int64_t report;
    };
    const Case cases[] = {
        {"CHO", nullopt, 3, addr(0x10, 0, 1, 0x10), addr(0x7F, 2, 0, 0x12)},
        {"FX2", 27, 10, addr(0x10, 1, 0, 0x03), addr(0x7F, 2, 0, 0x34)},
        {"FX4", 32, 1, addr(0x10, 2, 0, 0x24), addr(0x7F, 2, 0, 0x34)},
    };
    for (const Case& c : cases) {
        auto s = open_sim();
        s->stompbox_select(c.nid, c.type, c.number);
        EXPECT_TRUE(s->wait_stompbox_loaded()) << c.nid;
        EXPECT_TRUE(peer(*s).unsolicited().empty());
        EXPECT_EQ(sim->read(c.at, 1), Bytes{std::uint8_t(c.number)}) << c.nid;
        EXPECT_EQ(s->stompbox_current(c.nid, c.type), c.number) << c.nid;

        s->stompbox_select(c.nid, c.type, 0);  // back to the patch's own settings
        EXPECT_EQ(s->stompbox_current(c.nid, c.type), 0);
        // The report the wait does not take is left for poll.
        const auto events = s->poll();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, DeviceEvent::Kind::stompbox);
    }
}

TEST_F(StompboxSession, SelectSendsOneByteAndRefusesNumbersOutsideItsRange) {
    auto s = open_fake();
    s->stompbox_select("CHO", nullopt, 0);
    s->stompbox_select("CHO", nullopt, 3);
    const auto w = fake->writes();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].address, addr(0x10, 0, 1, 0x10));
    EXPECT_EQ(w[0].data, Bytes{0});
    EXPECT_EQ(w[1].address, addr(0x10, 0, 1, 0x10));
    EXPECT_EQ(w[1].data, Bytes{3});

    const std::size_t before = fake->sent().size();
    for (int number : {-1, 11, 128}) {
        try {
            s->stompbox_select("CHO", nullopt, number);
            ADD_FAILURE() << number;
        } catch (const ValueError& e) {
            EXPECT_STREQ(e.what(), "STOMPBOX deve ser de 0 a 10");
        }
    }
    EXPECT_THROW(s->stompbox_select("IN", nullopt, 1), KeyError);
    EXPECT_THROW(s->stompbox_select("FX1", nullopt, 1), ValueError);
    EXPECT_EQ(fake->sent().size(), before);
}

TEST_F(StompboxSession, WriteSendsTheNameThenTheCommand) {
    auto s = open_fake();
    s->stompbox_write("CMP", nullopt, 3, "CRUNCH");
    s->stompbox_write("FX4", 7, 4, "Ação");
    const auto w = fake->writes();
    ASSERT_EQ(w.size(), 4u);
    EXPECT_EQ(w[0].address, sb::WRITE_NAME);
    EXPECT_EQ(w[0].data, gt1000::name_bytes("CRUNCH"));
    EXPECT_EQ(w[1].address, sb::WRITE_CMD);
    EXPECT_EQ(w[1].data, (Bytes{0x00, 0x02}));
    EXPECT_EQ(w[2].data, gt1000::name_bytes("A??o"));
    EXPECT_EQ(w[3].address, sb::WRITE_CMD_2);
    EXPECT_EQ(w[3].data, (Bytes{0x01, 0x00, 0x03}));
    // The unit gives no report for a WRITE.
    EXPECT_FALSE(s->wait_stompbox_loaded(0.05));

    const std::size_t before = fake->sent().size();
    for (int number : {0, 11}) {
        try {
            s->stompbox_write("CMP", nullopt, number, "X");
            ADD_FAILURE() << number;
        } catch (const ValueError& e) {
            EXPECT_STREQ(e.what(), "STOMPBOX deve ser de 1 a 10");
        }
        EXPECT_THROW(s->stompbox_copy("FX2", 27, number), ValueError);
    }
    EXPECT_EQ(fake->sent().size(), before);
}

TEST_F(StompboxSession, WriteAndCopyReachTheSimulatedUnit) {
    auto s = open_sim();
    s->stompbox_write("DLY3", nullopt, 10, "Slapback");
    EXPECT_EQ(sim->read(sb::WRITE_NAME, 16), gt1000::name_bytes("Slapback"));
    EXPECT_EQ(sim->read(sb::WRITE_CMD, 2), (Bytes{13, 9}));

    s->stompbox_copy("FX4", 5, 1);
    EXPECT_EQ(sim->read(sb::COPY_CMD_2, 3), (Bytes{0x00, 0x7E, 0x00}));
    EXPECT_TRUE(s->wait_stompbox_loaded());
    s->stompbox_copy("FX2", 27, 10);
    EXPECT_TRUE(s->wait_stompbox_loaded());
}

TEST_F(StompboxSession, WaitKeepsOtherMessagesAndTimesOut) {
    using namespace std::chrono;
    auto s = open_fake();
    fake->inject(sessiontest::frame(gt1000::RUNNING_MODE, {1}), 0.02);
    fake->inject(sessiontest::frame(addr(0x7F, 2, 0, 0x34), {0, 0, 1}), 0.06);
    EXPECT_TRUE(s->wait_stompbox_loaded(1.0));
    const auto events = s->poll();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, DeviceEvent::Kind::running);

    s->write_timeout = 0.15;
    const auto start = steady_clock::now();
    EXPECT_FALSE(s->wait_stompbox_loaded());
    EXPECT_GE(steady_clock::now() - start, milliseconds(150));
}

// ----------------------------------------------------------- STOMPBOX use ----

PatchBlocks fx_blocks(std::initializer_list<std::pair<std::string, Json>> types) {
    PatchBlocks blocks;
    for (const auto& [key, type] : types)
        blocks.insert_or_assign(key, BlockValues{{"SW", "ON"}, {"TYPE", type}});
    return blocks;
}

// A memory use, in node order, as its JSON text.
std::string text_of(const StompboxUse& use) {
    Json out = Json::object();
    for (const auto& [nid, number] : use) out[nid] = number;
    return out.dump();
}

TEST_F(StompboxSession, UseListsTheBlocksOnAMemoryInNodeOrder) {
    auto s = open_sim();
    EXPECT_EQ(s->read_stompbox_use(), StompboxUse{});

    sim->write(sb::select_address("DIV3"), Bytes{2});
    sim->write(sb::select_address("CMP"), Bytes{10});
    sim->write(sb::select_address("FX1", 0), Bytes{5});
    sim->write(sb::select_address("FX1", 32), Bytes{4});
    sim->write(sb::select_address("FX3", 31), Bytes{7});
    // Bytes that belong to no block.
    sim->write(sb::TEMP_STOMP_2 + 14, Bytes{1, 1, 1});
    sim->write(sb::TEMP_STOMP_3 + 32, Bytes{1});

    // Without the blocks no FX type is known.
    EXPECT_EQ(text_of(s->read_stompbox_use()), R"({"CMP":10,"DIV3":2})");

    const PatchBlocks blocks = fx_blocks({{"PatchFx", "DISTORTION"},
                                          {"PatchFx[2]", "TOUCH WAH"},
                                          {"PatchFx[3]", "TOUCH WAH BASS"},
                                          {"PatchFx[4]", "MASTERING FX"}});
    EXPECT_EQ(text_of(s->read_stompbox_use(&blocks)), R"({"CMP":10,"FX1":4,"FX3":7,"DIV3":2})");

    sim->write(sb::select_address("FX1", 32), Bytes{0});
    EXPECT_EQ(s->read_stompbox_use(&blocks), (StompboxUse{{"CMP", 10}, {"FX3", 7}, {"DIV3", 2}}));
}

TEST_F(StompboxSession, UseLeavesOutFxBlocksWithoutAUsableType) {
    auto s = open_sim();
    for (const auto& fx : {"FX1", "FX2", "FX3", "FX4"})
        sim->write(sb::select_address(fx, 0), Bytes{3});
    const PatchBlocks cases[] = {
        PatchBlocks{},
        PatchBlocks{{"PatchFx", {}}},              // an empty block
        PatchBlocks{{"PatchFx", {{"SW", "ON"}}}},  // no TYPE
        fx_blocks({{"PatchFx", "NO SUCH TYPE"}}),  // not a label
        fx_blocks({{"PatchFx", nullptr}}),         // not a value at all
        fx_blocks({{"PatchFx", Json::array({1})}}),
        fx_blocks({{"PatchFx[5]", "TOUCH WAH"}}),  // no fifth FX
    };
    for (const PatchBlocks& blocks : cases)
        EXPECT_EQ(s->read_stompbox_use(&blocks), StompboxUse{}) << blocks.size();

    const PatchBlocks one = fx_blocks({{"PatchFx[2]", "TOUCH WAH"}});
    EXPECT_EQ(s->read_stompbox_use(&one), (StompboxUse{{"FX2", 3}}));
}

TEST_F(StompboxSession, UseOnAUnitWithThreeFxBlocks) {
    auto s = open_sim("ZI-1000VUVI");
    for (const auto& fx : {"FX1", "FX2", "FX3", "FX4"})
        sim->write(sb::select_address(fx, 0), Bytes{6});
    const PatchBlocks three = fx_blocks(
        {{"PatchFx", "TOUCH WAH"}, {"PatchFx[2]", "TOUCH WAH"}, {"PatchFx[3]", "TOUCH WAH"}});
    EXPECT_EQ(s->read_stompbox_use(&three), (StompboxUse{{"FX1", 6}, {"FX2", 6}, {"FX3", 6}}));
}

TEST_F(StompboxSession, UseReadsTheThreeAreasOnceEach) {
    auto s = open_fake();
    s->read_stompbox_use();
    EXPECT_EQ(fake->requests(),
              (std::vector<Piece>{
                  {sb::TEMP_STOMP, 104}, {sb::TEMP_STOMP_2, 17}, {sb::TEMP_STOMP_3, 37}}));
}

TEST_F(StompboxSession, AnUnansweredAreaGivesNoUse) {
    for (std::int64_t lost : {sb::TEMP_STOMP, sb::TEMP_STOMP_2, sb::TEMP_STOMP_3}) {
        auto s = open_fake();
        sim->write(sb::select_address("CMP"), Bytes{1});
        fake->configure([lost](auto& k) {
            k.drop_if = [lost](const sysex::ParsedSysex& p) {
                return p.kind == sysex::Kind::rq1 && p.address == lost;
            };
        });
        EXPECT_EQ(s->read_stompbox_use(), StompboxUse{});
        // The areas after the lost one are not asked for.
        const auto asked = fake->requests();
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.back().first, lost);
    }
}

TEST_F(StompboxSession, APatchChangeEndsTheUseRead) {
    auto s = open_sim();
    sim->write(sb::select_address("CMP"), Bytes{1});
    s->watch_patch = true;
    s->abort_read = true;
    EXPECT_THROW(s->read_stompbox_use(), PatchChanged);
}

TEST_F(StompboxSession, ALostLinkIsNotAnEmptyUse) {
    auto s = open_sim();
    s->t()->abort();
    EXPECT_THROW(s->read_stompbox_use(), PortLost);
}

}  // namespace
}  // namespace zelvane::device
