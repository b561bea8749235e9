// Whole patch areas as raw images against the simulated unit: the layout and
// progress of a read, where each area lies, what a write sends and leaves
// out, section images, the MODE SWITCH, and the liveset preview's order.

#include <chrono>

#include "support/gt1000_peer.h"
#include "support/memory_support.h"
#include "util/errors.h"

namespace zelvane::device::sessiontest {
namespace {

using params::address::to_int;
using Bytes = std::vector<std::uint8_t>;

RawBlock layout_entry(std::string_view name) {
    for (const RawBlock& b : gt1000::raw_blocks())
        if (b.name == name) return b;
    throw KeyError(std::string(name));
}

class MemoryAreas : public RealDataSession {};

TEST_F(MemoryAreas, AreasLieWhereTheUnitKeepsThem) {
    auto s = open();
    struct Case {
        GT1000::Area area;
        std::int64_t patch;   // base of "Patch"
        std::int64_t patch3;  // base of "Patch3"
    };
    const Case cases[] = {
        {"temp", to_int({0x10, 0, 0, 0}), to_int({0x10, 2, 0, 0})},
        {1, to_int({0x20, 0, 0, 0}), to_int({0x23, 0x74, 0, 0})},
        {250, to_int({0x21, 0x79, 0, 0}), to_int({0x25, 0x6D, 0, 0})},
        {"pedalboard", to_int({0x28, 0, 0, 0}), to_int({0x28, 2, 0, 0})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(peer(*s)._area_address("Patch", 0, c.area), c.patch) << c.area.printed();
        EXPECT_EQ(peer(*s)._area_address("Patch3", 0, c.area), c.patch3) << c.area.printed();
        // Offsets count in base 128: 128 moves the third address byte.
        EXPECT_EQ(peer(*s)._area_address("Patch", 128, c.area), c.patch + to_int({1, 0}))
            << c.area.printed();
    }
    EXPECT_EQ(peer(*s)._area_address("Patch2", 5, "pedalboard"), to_int({0x28, 1, 0, 5}));
}

TEST_F(MemoryAreas, ReadFollowsTheLayoutWithProgress) {
    auto s = open();
    const auto layout = gt1000::raw_blocks();
    const auto image = pattern(3);
    for (const GT1000::Area& area :
         {GT1000::Area("temp"), GT1000::Area(250), GT1000::Area("pedalboard")}) {
        store(*s, area, image);
        const std::size_t before = link->requests().size();
        std::vector<std::pair<int, int>> calls;
        const auto got = s->read_area(area, [&](int d, int t) { calls.emplace_back(d, t); });

        EXPECT_EQ(got, image) << area.printed();  // every block, its size, layout order
        ASSERT_EQ(calls.size(), layout.size());
        for (std::size_t k = 0; k < calls.size(); ++k)
            EXPECT_EQ(calls[k], std::make_pair(int(k) + 1, int(layout.size())));
        // One request per block, in layout order, at the area's address.
        const auto reqs = link->requests();
        ASSERT_EQ(reqs.size() - before, layout.size());
        for (std::size_t k = 0; k < layout.size(); ++k)
            EXPECT_EQ(reqs[before + k],
                      Piece(peer(*s)._area_address(layout[k].section, layout[k].offset, area),
                            int(layout[k].length)));
    }
    EXPECT_EQ(s->read_slot_raw(250), image);
}

TEST_F(MemoryAreas, BadAreasFailBeforeAnyMessage) {
    auto s = open();
    const auto image = pattern(1);
    struct Case {
        GT1000::Area area;
        std::string text;
    };
    for (const Case& c : {Case{0, "0"}, Case{251, "251"}, Case{"Temp", "'Temp'"}}) {
        const std::string want = "patch do usuario invalido: " + c.text;
        try {
            s->read_area(c.area);
            FAIL() << c.text;
        } catch (const ValueError& e) {
            EXPECT_EQ(e.what(), want);
        }
        try {
            s->write_area(c.area, image);
            FAIL() << c.text;
        } catch (const ValueError& e) {
            EXPECT_EQ(e.what(), want);
        }
        // Nothing to write computes no address at all.
        EXPECT_NO_THROW(s->write_area(c.area, {}));
    }
    EXPECT_THROW(s->read_slot_raw(0), ValueError);
    EXPECT_THROW(s->write_slot_raw(251, {{"Patch", Bytes(10, 1)}}), ValueError);
    EXPECT_TRUE(link->sent().empty());
}

TEST_F(MemoryAreas, WriteSendsWhatTheLayoutKnowsCutToSize) {
    auto s = open();
    const RawBlock common = layout_entry("User_patch%common");
    const RawBlock led = layout_entry("User_patch%led");

    s->write_area("temp", {{"nonsense", Bytes(5, 1)}, {"Patch", Bytes(5, 1)}});
    EXPECT_TRUE(link->sent().empty());

    Bytes longer(led.length + 3, 9);
    // Map order does not matter: the layout's order does.
    s->write_area(7, {{"User_patch%led", longer}, {"User_patch%common", {65, 66}}});
    const auto w = link->writes();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].address, peer(*s)._area_address(common.section, common.offset, 7));
    EXPECT_EQ(w[0].data, (Bytes{65, 66}));
    EXPECT_EQ(w[1].address, peer(*s)._area_address(led.section, led.offset, 7));
    EXPECT_EQ(w[1].data, Bytes(led.length, 9));
    EXPECT_EQ(sim->read(w[1].address + std::int64_t(led.length), 3), Bytes(3, 0));
}

TEST_F(MemoryAreas, BadByteAnywhereWritesNothing) {
    auto s = open();
    auto image = pattern(2);
    image.at("User_patch3%stompBox").back() = 128;  // the last block of the layout
    EXPECT_THROW(s->write_area(3, image), ValueError);
    EXPECT_THROW(s->write_slot_raw(3, image), ValueError);
    EXPECT_TRUE(link->sent().empty());
}

TEST_F(MemoryAreas, SectionImageIsCutIntoItsBlocks) {
    auto s = open();
    Bytes patch(std::size_t(params::address::section_size("Patch")));
    for (std::size_t i = 0; i < patch.size(); ++i) patch[i] = std::uint8_t(i * 5 % 128);
    s->write_slot_raw(5, {{"Patch", patch}});

    const auto layout = gt1000::raw_blocks();
    std::size_t in_patch = 0;
    for (const RawBlock& b : layout) {
        if (b.section != "Patch") continue;
        ++in_patch;
        const Bytes want(patch.begin() + b.offset,
                         patch.begin() + b.offset + std::ptrdiff_t(b.length));
        EXPECT_EQ(sim->read(peer(*s)._area_address("Patch", b.offset, 5), std::int64_t(b.length)),
                  want)
            << b.name;
    }
    for (const auto& w : link->writes())
        EXPECT_LT(w.address, peer(*s)._area_address("Patch2", 0, 5)) << "only Patch blocks";
    EXPECT_EQ(link->writes().size(), in_patch);

    // A section list that ends early gives shorter blocks and none past its end.
    const std::size_t before = link->sent().size();
    const RawBlock common = layout_entry("User_patch%common");
    s->write_slot_raw(6, {{"Patch", Bytes{1, 2, 3}}});
    auto w = writes_from(before);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].address, peer(*s)._area_address("Patch", common.offset, 6));
    EXPECT_EQ(w[0].data, (Bytes{1, 2, 3}));

    // A section name beside a block name is no section image.
    const std::size_t mixed = link->sent().size();
    s->write_slot_raw(8, {{"Patch", patch}, {"User_patch%common", Bytes{70, 71}}});
    w = writes_from(mixed);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].address, peer(*s)._area_address("Patch", common.offset, 8));
    EXPECT_EQ(w[0].data, (Bytes{70, 71}));
}

TEST_F(MemoryAreas, SlotImageComesBackAsWritten) {
    auto s = open();
    const auto image = pattern(9);
    s->write_slot_raw(42, image);
    EXPECT_EQ(s->read_slot_raw(42), image);
    EXPECT_NE(s->read_slot_raw(43), image);
}

TEST_F(MemoryAreas, PedalboardSwitchesTheMode) {
    auto s = open();
    s->pedalboard();
    s->pedalboard(false);
    const auto w = link->writes();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].address, gt1000::MODE_SWITCH);
    EXPECT_EQ(w[0].data, Bytes{2});
    EXPECT_EQ(w[1].address, gt1000::MODE_SWITCH);
    EXPECT_EQ(w[1].data, Bytes{0});
}

// ------------------------------------------------------- liveset preview ----

class Preview : public RealDataSession {
protected:
    // Every block but efct and efctB, those two as three ranges, and byte 53
    // of efctB: the messages before the first stompbox byte.
    static std::size_t sends_before_stompbox_bytes() {
        return files::tsl::blocks().size() - 2 + 3 + 1;
    }

    // A paramSet with every block of the table filled with its own values.
    static files::tsl::ParamSet full_set() {
        files::tsl::ParamSet ps;
        int k = 0;
        for (const auto& [name, block] : files::tsl::blocks()) {
            std::vector<std::string> texts;
            for (std::size_t i = 0; i < block.init.size(); ++i)
                texts.push_back(files::tsl::hex_byte(int((k * 13 + i * 3 + 1) % 128)));
            ps.insert_or_assign(name, std::move(texts));
            ++k;
        }
        return ps;
    }
};

TEST_F(Preview, SendsInTheUnitsOrderAndReadsThePatchNumber) {
    auto s = open();
    sim->write(params::address::SYSTEM_COMMON, Bytes{0, 0, 0x0F, 0x0A});
    const files::tsl::ParamSet ps = full_set();
    const auto image = files::tsl::raw_from_param_set(ps);
    const auto& table = files::tsl::blocks();

    EXPECT_EQ(s->send_param_set_to_temp(ps, 0), 250);

    // What must go out, in order.
    std::vector<std::pair<std::int64_t, Bytes>> want;
    const auto range = [&](const std::string& name, std::size_t first, std::size_t last) {
        const Bytes& b = image.at(name);
        want.emplace_back(
            table.at(name).address + std::int64_t(first),
            Bytes(b.begin() + std::ptrdiff_t(first), b.begin() + std::ptrdiff_t(last) + 1));
    };
    range("User_patch%efct", 0, 103);
    range("User_patch%efctB", 0, 52);
    range("User_patch%efctB", 54, 56);
    const std::vector<std::string> stomps = {"User_patch%stompBox", "User_patch2%stompBox",
                                             "User_patch3%stompBox"};
    for (const auto& [name, block] : table) {
        if (name == "User_patch%efct" || name == "User_patch%efctB") continue;
        const bool stomp = std::find(stomps.begin(), stomps.end(), name) != stomps.end();
        want.emplace_back(block.address, stomp ? block.init : image.at(name));
    }
    range("User_patch%efctB", 53, 53);
    for (const std::string& name : stomps)
        for (std::size_t k = 0; k < image.at(name).size(); ++k) range(name, k, k);

    const auto w = link->writes();
    ASSERT_EQ(w.size(), want.size());
    for (std::size_t i = 0; i < w.size(); ++i) {
        EXPECT_EQ(w[i].address, want[i].first) << i;
        EXPECT_EQ(w[i].data, want[i].second) << i;
    }
    // The number is read after the last send.
    const auto sent = link->sent();
    const auto last = sysex::parse(sent.back());
    ASSERT_TRUE(last);
    EXPECT_EQ(last->kind, sysex::Kind::rq1);
    EXPECT_EQ(last->address, params::address::SYSTEM_COMMON);
    EXPECT_EQ(last->size, 4);
    EXPECT_EQ(link->requests().size(), 1u);
    // The temporary patch holds the liveset's patch.
    for (const auto& [name, bytes] : image)
        EXPECT_EQ(sim->read(table.at(name).address, std::int64_t(bytes.size())), bytes) << name;
}

TEST_F(Preview, MissingStompboxBlocksStillGoByteByByteAsInitValues) {
    auto s = open();
    files::tsl::ParamSet ps = full_set();
    for (const auto& name : gt1000::PREVIEW_STOMPBOX) ps.erase(std::string(name));
    s->send_param_set_to_temp(ps, 0);
    const auto& table = files::tsl::blocks();
    const auto w = link->writes();
    std::size_t at = w.size();
    for (auto it = gt1000::PREVIEW_STOMPBOX.rbegin(); it != gt1000::PREVIEW_STOMPBOX.rend(); ++it) {
        const auto& block = table.at(std::string(*it));
        for (std::size_t k = block.init.size(); k-- > 0;) {
            --at;
            EXPECT_EQ(w[at].address, block.address + std::int64_t(k));
            EXPECT_EQ(w[at].data, Bytes{block.init[k]});
        }
    }
}

TEST_F(Preview, WaitPausesBeforeTheStompboxBytesOnly) {
    // A link that notes when each frame left.
    class TimedLink : public RecordingFake {
    public:
        using RecordingFake::RecordingFake;
        void send(const SysexMessage& msg) override {
            times.push_back(std::chrono::steady_clock::now());
            RecordingFake::send(msg);
        }
        std::vector<std::chrono::steady_clock::time_point> times;
    };
    const files::tsl::ParamSet ps = full_set();
    const std::size_t blocks = sends_before_stompbox_bytes();
    for (std::optional<double> wait :
         {std::optional<double>(0.3), std::optional<double>(0.0), std::optional<double>()}) {
        auto link = std::make_shared<TimedLink>(std::make_shared<GT1000Simulator>());
        GT1000 s(link, 0.3);
        s.send_param_set_to_temp(ps, wait);
        ASSERT_GT(link->times.size(), blocks + 1);
        const auto gap = link->times[blocks] - link->times[blocks - 1];
        if (wait.value_or(0) > 0) {
            EXPECT_GE(gap, std::chrono::milliseconds(300));
        } else {
            EXPECT_LT(gap, std::chrono::milliseconds(300));
        }
    }
}

TEST_F(Preview, CancelStopsBeforeTheNextBlock) {
    auto s = open();
    const files::tsl::ParamSet ps = full_set();
    for (int stop_at : {1, 3, 10}) {
        const std::size_t before = link->sent().size();
        int calls = 0;
        const auto r = s->send_param_set_to_temp(ps, 0, [&] { return ++calls >= stop_at; });
        EXPECT_FALSE(r);
        EXPECT_EQ(calls, stop_at);
        const auto w = writes_from(before);
        EXPECT_EQ(w.size(), std::size_t(stop_at - 1));
        EXPECT_EQ(link->sent().size() - before, w.size()) << "no read after a cancel";
    }
    // Cancelled at the stompbox byte runs: all blocks went, no byte run.
    const std::size_t before = link->sent().size();
    const std::size_t blocks = sends_before_stompbox_bytes();
    int calls = 0;
    EXPECT_FALSE(s->send_param_set_to_temp(ps, 0, [&] { return ++calls > int(blocks); }));
    EXPECT_EQ(writes_from(before).size(), blocks);
}

TEST_F(Preview, BadParamSetSendsNothing) {
    auto s = open();
    files::tsl::ParamSet ps = full_set();
    ps.at("User_patch%led")[0] = "zz";
    EXPECT_THROW(s->send_param_set_to_temp(ps, 0), ValueError);
    EXPECT_TRUE(link->sent().empty());
}

}  // namespace
}  // namespace zelvane::device::sessiontest
