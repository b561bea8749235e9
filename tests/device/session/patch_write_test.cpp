// Writes to the simulated unit: single parameters, MASTER DELAY TIME under
// its delay type, assigns rewritten whole from the cached image, the chain,
// the name, whole patches with their assign flush, and patch selection.

#include <chrono>

#include "device/session/gt1000_session_detail.h"
#include "params/mdly_time.h"
#include "params/validate.h"
#include "support/gt1000_peer.h"
#include "support/init_patch.h"
#include "support/memory_support.h"
#include "ui/logic/initpatch.h"
#include "util/errors.h"

namespace zelvane::device::sessiontest {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

std::int64_t param_address(const std::string& block, int inst, const std::string& name,
                           const params::address::Area& area = params::address::Area::temp()) {
    return params::address::block_address(block, inst, area) +
           params::address::param_offset(entry(block, name));
}

// The raw value the unit holds for a parameter of an area.
std::int64_t held(const GT1000Simulator& sim, const std::string& block, int inst,
                  const std::string& name,
                  const params::address::Area& area = params::address::Area::temp()) {
    const params::spec::ParamEntry& p = entry(block, name);
    return params::address::decode(p, sim.read(param_address(block, inst, name, area), p.width()));
}

// The link dies at the send after `sends` more sends went through.
class DyingLink : public RecordingFake {
public:
    using RecordingFake::RecordingFake;
    void send(const SysexMessage& msg) override {
        if (sends_left-- <= 0) abort();
        RecordingFake::send(msg);
    }
    int sends_left = 1 << 30;
};

class PatchWrite : public RealDataSession {
protected:
    // A session over a link that can be made to die, to a simulated unit of
    // `model`; identified unless it is the default model.
    GT1000& start(std::string model = "GT-1000", double timeout = 0.2) {
        sim = std::make_shared<GT1000Simulator>(16, 256, false, model);
        dying = std::make_shared<DyingLink>(sim);
        link = dying;
        s = std::make_unique<GT1000>(link, timeout);
        if (model != "GT-1000") s->identify();
        mark();
        return *s;
    }

    // Forget what was sent so far; the lists below hold what follows.
    void mark() { seen_ = link->sent().size(); }
    std::vector<sysex::ParsedSysex> sent_dt1() const { return writes_from(seen_); }
    std::vector<Piece> sent_rq1() const {
        std::vector<Piece> out;
        const auto all = link->sent();
        for (std::size_t i = seen_; i < all.size(); ++i) {
            auto p = sysex::parse(all[i]);
            if (p && p->kind == sysex::Kind::rq1) out.emplace_back(p->address, int(p->size));
        }
        return out;
    }
    // (kind, address) of every frame sent since the mark: 'R' a read request,
    // 'W' a data set.
    std::vector<std::pair<char, std::int64_t>> traffic() const {
        std::vector<std::pair<char, std::int64_t>> out;
        const auto all = link->sent();
        for (std::size_t i = seen_; i < all.size(); ++i) {
            auto p = sysex::parse(all[i]);
            if (p) out.emplace_back(p->kind == sysex::Kind::rq1 ? 'R' : 'W', p->address);
        }
        return out;
    }

    Json ctx_value(const GT1000::Area& area, const std::string& block, const std::string& name) {
        auto a = peer(*s).ctx().find(area);
        if (a == peer(*s).ctx().end()) return nullptr;
        auto v = a->second.find({block, name});
        return v == a->second.end() ? Json(nullptr) : v->second;
    }

    std::shared_ptr<DyingLink> dying;
    std::unique_ptr<GT1000> s;
    std::size_t seen_ = 0;
};

std::int64_t time_address() {
    return param_address("PatchMstDelay", 1, "TIME");
}

Bytes time_bytes(std::int64_t device_raw) {
    return params::address::encode(entry("PatchMstDelay", "TIME"), device_raw);
}

// --------------------------------------------------------------- params ----

TEST_F(PatchWrite, SendsOneParameterAtItsAddressInAnyArea) {
    start();
    EXPECT_TRUE(s->write_param("PatchComp", 1, "SW", "ON"));
    EXPECT_TRUE(s->write_param("PatchEfct", 1, "MASTER:BPM", 120.0, 7));
    const auto w = sent_dt1();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].address, param_address("PatchComp", 1, "SW"));
    EXPECT_EQ(w[0].data, Bytes{1});
    EXPECT_EQ(w[1].address, param_address("PatchEfct", 1, "MASTER:BPM", 7));
    EXPECT_EQ(w[1].data.size(), 4u);  // a wide value travels as nibbles
    EXPECT_EQ(held(*sim, "PatchEfct", 1, "MASTER:BPM", 7), 1200);
    EXPECT_EQ(ctx_value("temp", "PatchComp", "SW"), "ON");
    EXPECT_EQ(ctx_value(7, "PatchEfct", "MASTER:BPM"), 120.0);
    EXPECT_TRUE(sent_rq1().empty());
}

TEST_F(PatchWrite, ListsWhatTheModelOrTheAddressTableLacks) {
    start("ZI-1000VUVI");
    EXPECT_FALSE(s->write_param("PatchFx", 4, "SW", "ON"));
    EXPECT_FALSE(s->write_param("PatchMstDelay2", 2, "TIMEx2", "ON"));
    EXPECT_EQ(s->skipped(),
              (std::vector<std::string>{"PatchFx[4].SW", "PatchMstDelay2[2].TIMEx2"}));
    EXPECT_TRUE(sent_dt1().empty());
    EXPECT_TRUE(peer(*s).ctx().empty());
    // Names the database lacks are a caller's fault, not something to skip.
    EXPECT_THROW(s->write_param("PatchFx", 1, "NO SUCH", 1), KeyError);
    EXPECT_THROW(s->write_param("PatchNothing", 1, "SW", 1), KeyError);
    EXPECT_EQ(s->skipped().size(), 2u);
    EXPECT_TRUE(s->write_param("PatchFx", 3, "SW", "ON"));
}

TEST_F(PatchWrite, AFailedWriteLeavesTheContextAsItWas) {
    start();
    ASSERT_TRUE(s->write_param("PatchMstDelay", 1, "TYPE", "SDE-3000"));
    mark();
    EXPECT_THROW(s->write_param("PatchMstDelay", 1, "TYPE", "NO SUCH TYPE"), ValueError);
    EXPECT_THROW(s->write_param("PatchMstDelay", 1, "TYPE", Json::array()), ValueError);
    // A bad area is refused by the address table, after the value passed.
    EXPECT_THROW(s->write_param("PatchMstDelay", 1, "TYPE", "ANALOG", 0), ValueError);
    EXPECT_THROW(s->write_param("PatchMstDelay", 1, "TYPE", "ANALOG", 251), ValueError);
    EXPECT_EQ(ctx_value("temp", "PatchMstDelay", "TYPE"), "SDE-3000");
    EXPECT_FALSE(peer(*s).ctx().contains(0));
    EXPECT_FALSE(peer(*s).ctx().contains(251));
    EXPECT_TRUE(sent_dt1().empty());

    // A send that fails leaves it too.
    link->abort();
    EXPECT_THROW(s->write_param("PatchMstDelay", 1, "TYPE", "ANALOG"), PortLost);
    EXPECT_EQ(ctx_value("temp", "PatchMstDelay", "TYPE"), "SDE-3000");
}

// ---------------------------------------------------------- master delay ----

TEST_F(PatchWrite, MasterDelayTimeFollowsTypeAndTimex2) {
    start();
    s->write_param("PatchMstDelay", 1, "TYPE", "SDE-3000");
    s->write_param("PatchMstDelay2", 1, "TIMEx2", "ON");
    mark();
    s->write_param("PatchMstDelay", 1, "TIME", 3000);
    auto w = sent_dt1();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].address, time_address());
    EXPECT_EQ(w[0].data, time_bytes(3000));

    // TIMEx2 off: TIMEx2 first, then TIME again, clamped to the new range.
    mark();
    s->write_param("PatchMstDelay2", 1, "TIMEx2", "OFF");
    w = sent_dt1();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].address, param_address("PatchMstDelay2", 1, "TIMEx2"));
    EXPECT_EQ(w[0].data, Bytes{0});
    EXPECT_EQ(w[1].address, time_address());
    EXPECT_EQ(w[1].data, time_bytes(2000));
    EXPECT_EQ(ctx_value("temp", "PatchMstDelay", "TIME"), 3000);

    // The context kept 3000, so TIMEx2 on brings it back.
    mark();
    s->write_param("PatchMstDelay2", 1, "TIMEx2", "ON");
    w = sent_dt1();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[1].data, time_bytes(3000));
    EXPECT_EQ(held(*sim, "PatchMstDelay", 1, "TIME"), 3000);

    // A note length follows the type's maximum; a new type re-sends it.
    s->write_param("PatchMstDelay", 1, "TIME", "1/4");
    mark();
    s->write_param("PatchMstDelay", 1, "TYPE", "ANALOG");
    w = sent_dt1();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].data, Bytes{3});
    EXPECT_EQ(w[1].data, time_bytes(1200 + 10));
}

TEST_F(PatchWrite, TypeAloneAndTimeWithoutAType) {
    start();
    s->write_param("PatchMstDelay", 1, "TYPE", "WARP");
    auto w = sent_dt1();
    ASSERT_EQ(w.size(), 1u);  // no TIME known: nothing to send again
    EXPECT_EQ(w[0].address, param_address("PatchMstDelay", 1, "TYPE"));

    // Slot 3 knows no TYPE: the default limits 1..2000 apply.
    struct Case {
        Json value;
        std::int64_t sent;
    };
    for (const Case& c : {Case{3000, 2000}, Case{0, 1}, Case{500, 500}, Case{"1/32", 2001}}) {
        mark();
        s->write_param("PatchMstDelay", 1, "TIME", c.value, 3);
        w = sent_dt1();
        ASSERT_EQ(w.size(), 1u);
        EXPECT_EQ(w[0].address, param_address("PatchMstDelay", 1, "TIME", 3));
        EXPECT_EQ(w[0].data, time_bytes(c.sent)) << c.value;
    }
}

// ---------------------------------------------------------------- assigns ----

TEST_F(PatchWrite, AssignEditRewritesTheWholeBlockFromTheCache) {
    start();
    const std::int64_t at = gt1000::detail::addr(0x10, 0x00, 0x04, 0x00);
    ASSERT_EQ(params::address::block_address("PatchAssign", 3), at);
    const int size = params::address::block_size("PatchAssign", "GT-1000");
    Bytes before = counting(std::size_t(size), 0);
    for (auto& b : before) b %= 2;  // bytes any parameter takes
    sim->write(at, before);

    EXPECT_TRUE(s->write_param("PatchAssign", 3, "SW", "ON"));
    EXPECT_EQ(sent_rq1(), (std::vector<Piece>{{at, size}}));
    auto w = sent_dt1();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].address, at);
    Bytes expected = before;
    expected[0] = 1;
    EXPECT_EQ(w[0].data, expected);
    EXPECT_EQ(peer(*s)._assign_blocks().at({3, "temp"}), expected);
    EXPECT_EQ(ctx_value("temp", "PatchAssign", "SW"), "ON");

    // The next edit builds on the image last written, without a read.
    mark();
    EXPECT_TRUE(s->write_param("PatchAssign", 3, "TARGET", 300));
    EXPECT_TRUE(sent_rq1().empty());
    w = sent_dt1();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].data[0], 1);
    EXPECT_EQ(held(*sim, "PatchAssign", 3, "TARGET"), 300);

    // The same assign of slot 7 is another block with its own cache entry.
    mark();
    s->write_param("PatchAssign", 3, "SW", "ON", 7);
    EXPECT_EQ(sent_rq1(),
              (std::vector<Piece>{{params::address::block_address("PatchAssign", 3, 7), size}}));
    EXPECT_TRUE(peer(*s)._assign_blocks().contains({3, 7}));

    // A later edit of one parameter in a batch wins.
    mark();
    const params::spec::ParamEntry& source = entry("PatchAssign", "SOURCE");
    peer(*s)._write_assign(3, "temp", {{&source, 9}, {&source, 15}});
    EXPECT_EQ(sent_dt1().size(), 1u);
    EXPECT_EQ(held(*sim, "PatchAssign", 3, "SOURCE"), 15);
}

TEST_F(PatchWrite, AssignReadIsTriedTwice) {
    start();
    const int size = params::address::block_size("PatchAssign", "GT-1000");

    // One lost answer: the second try carries the write.
    link->configure([](auto& k) { k.drop_next = 1; });
    EXPECT_TRUE(s->write_param("PatchAssign", 3, "SW", "ON"));
    EXPECT_EQ(sent_rq1().size(), 2u);
    EXPECT_EQ(sent_dt1().size(), 1u);

    // No answer at all: a CommunicationError naming the assign, nothing sent.
    mark();
    link->configure([](auto& k) { k.silent = true; });
    try {
        s->write_param("PatchAssign", 5, "SW", "ON");
        FAIL() << "no error";
    } catch (const CommunicationError& e) {
        const std::string read_failure = gt1000::msg_read_incomplete(
            s->label(), params::address::block_address("PatchAssign", 5), 0, std::size_t(size));
        EXPECT_EQ(std::string(e.what()), "nao foi possivel gravar o ASSIGN 5: " + read_failure);
        try {
            std::rethrow_if_nested(e);
            FAIL() << "no cause";
        } catch (const DeviceError& cause) {
            EXPECT_EQ(std::string(cause.what()), read_failure);
        }
    }
    EXPECT_EQ(sent_rq1().size(), 2u);
    EXPECT_TRUE(sent_dt1().empty());
    EXPECT_FALSE(peer(*s)._assign_blocks().contains({5, "temp"}));
}

TEST_F(PatchWrite, AssignReadDoesNotRetryAChangedPatchOrALostLink) {
    start();
    s->watch_patch = true;
    s->abort_read = true;
    EXPECT_THROW(s->write_param("PatchAssign", 2, "SW", "ON"), PatchChanged);
    EXPECT_TRUE(sent_rq1().empty());
    s->watch_patch = false;
    s->abort_read = false;

    link->abort();
    EXPECT_THROW(s->write_param("PatchAssign", 2, "SW", "ON"), PortLost);
    EXPECT_TRUE(peer(*s)._assign_blocks().empty());
}

// ----------------------------------------------------------- chain, name ----

TEST_F(PatchWrite, ChainGoesOutInOneMessageAndOnlyWithNodeNumbers) {
    start();
    std::vector<int> order(49);
    for (int i = 0; i < 49; ++i) order[std::size_t(i)] = 48 - i;
    s->write_chain(order, 12);
    auto w = sent_dt1();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].address, param_address("PatchEfct", 1, "CHAIN ELEMENT1", 12));
    EXPECT_EQ(w[0].data.size(), 49u);
    EXPECT_EQ(w[0].data.front(), 48);
    EXPECT_EQ(w[0].data.back(), 0);
    EXPECT_EQ(param_address("PatchEfct", 1, "CHAIN ELEMENT1"), gt1000::CHAIN);

    for (int bad : {49, -1, 128}) {
        mark();
        order[10] = bad;
        EXPECT_THROW(s->write_chain(order), ValueError) << bad;
        EXPECT_TRUE(sent_dt1().empty());
    }
}

TEST_F(PatchWrite, NameIsSixteenPrintableCharacters) {
    start();
    struct Case {
        std::string name;
        std::string sent;
    };
    for (const Case& c :
         {Case{"Cantar\u00e9", "Cantar?         "},
          Case{"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOP"}, Case{"", "                "}}) {
        mark();
        s->write_name(c.name, 4);
        auto w = sent_dt1();
        ASSERT_EQ(w.size(), 1u);
        EXPECT_EQ(w[0].address, params::address::block_address("PatchCommon", 1, 4));
        EXPECT_EQ(std::string(w[0].data.begin(), w[0].data.end()), c.sent) << c.name;
    }
}

// ----------------------------------------------------------- whole patch ----

TEST_F(PatchWrite, PatchNameAndBlocksAreEachOptional) {
    start();
    const std::int64_t name_at = params::address::block_address("PatchCommon", 1);

    // Only the name.
    EXPECT_EQ(s->write_patch(patch_of({{"name", "Solo"}})), 0);
    auto w = sent_dt1();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].address, name_at);

    // No name, or an empty one: the blocks alone.
    for (const Json& patch :
         {Json{{"blocks", {{"PatchComp", {{"SW", "ON"}, {"LEVEL", 50}}}}}},
          Json{{"name", ""}, {"blocks", {{"PatchComp", {{"SW", "ON"}, {"LEVEL", 50}}}}}}}) {
        mark();
        EXPECT_EQ(s->write_patch(patch_of(patch)), 2);
        w = sent_dt1();
        ASSERT_EQ(w.size(), 2u);
        EXPECT_NE(w[0].address, name_at);
    }

    // System blocks are listed, never written.
    peer(*s).skipped() = {"old"};
    mark();
    const Json sys = {{"name", "X"},
                      {"blocks",
                       {{"SysControl", {{"A", 1}, {"B", 2}}},
                        {"SystemCommon[1]", {{"Patch Number", 5}}},
                        {"SysMidi", 7}}}};
    EXPECT_EQ(s->write_patch(patch_of(sys)), 0);
    EXPECT_EQ(sent_dt1().size(), 1u);
    EXPECT_EQ(s->skipped(), (std::vector<std::string>{"SysControl.A", "SysControl.B",
                                                      "SystemCommon[1].Patch Number"}));
}

TEST_F(PatchWrite, PatchTimeUsesThePatchesOwnTypeWhereverItStands) {
    start();
    s->write_param("PatchMstDelay", 1, "TYPE", "ANALOG");
    mark();
    const Json patch = {{"blocks",
                         {{"PatchMstDelay", {{"TIME", 3000}, {"TYPE", "SDE-3000"}}},
                          {"PatchMstDelay2", {{"TIMEx2", "ON"}}}}}};
    EXPECT_EQ(s->write_patch(patch_of(patch)), 3);
    const auto w = sent_dt1();
    ASSERT_FALSE(w.empty());
    EXPECT_EQ(w[0].address, time_address());
    EXPECT_EQ(w[0].data, time_bytes(3000));  // not ANALOG's 1200
    for (const auto& m : w) {
        if (m.address == time_address()) {
            EXPECT_EQ(m.data, time_bytes(3000));
        }
    }
    EXPECT_EQ(held(*sim, "PatchMstDelay", 1, "TIME"), 3000);
    EXPECT_EQ(held(*sim, "PatchMstDelay", 1, "TYPE"), 6);
}

TEST_F(PatchWrite, AssignsAreFlushedAfterEverythingElseInFirstEditOrder) {
    start();
    const std::int64_t a3 = params::address::block_address("PatchAssign", 3);
    const std::int64_t a7 = params::address::block_address("PatchAssign", 7);
    Json blocks = Json::object();
    blocks["PatchAssign[3]"] = {{"SOURCE", "CTL2"}, {"SW", "ON"}, {"MODE", "MOMENT"}};
    blocks["PatchAssign[7]"] = {{"SW", "ON"}};
    blocks["PatchComp"] = {{"SW", "ON"}};
    blocks["PatchAssign"] = Json::object();  // instance 1, nothing to write
    blocks["PatchEq[2]"] = {{"SW", "ON"}};
    EXPECT_EQ(s->write_patch(patch_of({{"blocks", blocks}})), 6);
    EXPECT_EQ(traffic(), (std::vector<std::pair<char, std::int64_t>>{
                             {'W', param_address("PatchComp", 1, "SW")},
                             {'W', param_address("PatchEq", 2, "SW")},
                             {'R', a3},
                             {'W', a3},
                             {'R', a7},
                             {'W', a7}}));
    const auto w = sent_dt1();
    EXPECT_EQ(w[2].data[0], 1);  // SW ON
    EXPECT_EQ(w[2].data[1], 9);  // SOURCE CTL2
    EXPECT_EQ(w[2].data[2], 0);  // MODE MOMENT
    EXPECT_EQ(held(*sim, "PatchAssign", 7, "SW"), 1);
    EXPECT_FALSE(peer(*s)._assign_defer());

    // Outside a whole-patch write an assign edit goes out at once again,
    // built on the image just written.
    mark();
    s->write_param("PatchAssign", 7, "MODE", "MOMENT");
    EXPECT_EQ(traffic(), (std::vector<std::pair<char, std::int64_t>>{{'W', a7}}));
}

TEST_F(PatchWrite, AFailedAssignBlockIsListedAndTheRestIsWritten) {
    start("GT-1000", 0.05);
    const std::int64_t a3 = params::address::block_address("PatchAssign", 3);
    link->configure([a3](auto& k) {
        k.drop_if = [a3](const sysex::ParsedSysex& p) { return p.address == a3; };
    });
    Json blocks = Json::object();
    blocks["PatchAssign[3]"] = {{"SW", "ON"}};
    blocks["PatchAssign[4]"] = {{"SW", "ON"}};
    blocks["PatchComp"] = {{"SW", "ON"}};
    EXPECT_EQ(s->write_patch(patch_of({{"blocks", blocks}})), 3);
    EXPECT_EQ(s->skipped(), std::vector<std::string>{"PatchAssign[3]"});
    EXPECT_EQ(held(*sim, "PatchAssign", 4, "SW"), 1);
    EXPECT_EQ(held(*sim, "PatchAssign", 3, "SW"), 0);
}

TEST_F(PatchWrite, ABadValueStopsThePatchAfterTheAssignsGathered) {
    start();
    Json blocks = Json::object();
    blocks["PatchComp"] = {{"SW", "ON"}};
    blocks["PatchAssign[2]"] = {{"SW", "ON"}};
    blocks["PatchNs"] = {{"SW", "ON"}, {"THRESHOLD", "LOUD"}};
    blocks["PatchEq"] = {{"SW", "ON"}};
    blocks["PatchAssign[5]"] = {{"SW", "ON"}};
    EXPECT_THROW(s->write_patch(patch_of({{"blocks", blocks}})), ValueError);
    EXPECT_EQ(held(*sim, "PatchComp", 1, "SW"), 1);
    EXPECT_EQ(held(*sim, "PatchNs", 1, "SW"), 1);
    EXPECT_EQ(held(*sim, "PatchAssign", 2, "SW"), 1);
    EXPECT_EQ(held(*sim, "PatchEq", 1, "SW"), 0);
    EXPECT_EQ(held(*sim, "PatchAssign", 5, "SW"), 0);
    EXPECT_FALSE(peer(*s)._assign_defer());
}

TEST_F(PatchWrite, ALostLinkOrAChangedPatchEndsTheWholePatchWrite) {
    Json blocks = Json::object();
    blocks["PatchAssign[2]"] = {{"SW", "ON"}};
    blocks["PatchComp"] = {{"SW", "ON"}, {"LEVEL", 50}, {"TONE", 10}};
    const Patch patch = patch_of({{"name", "Lost"}, {"blocks", blocks}});
    // The link dies among the parameters (after the name and one parameter),
    // then while the assign flush reads or writes.
    for (int sends : {2, 4, 5}) {
        start();
        dying->sends_left = sends;
        EXPECT_THROW(s->write_patch(patch), PortLost) << sends;
        EXPECT_FALSE(peer(*s)._assign_defer());
        EXPECT_TRUE(s->skipped().empty()) << sends;
    }

    // The unit changes patch before the assign is read: no skipped entry,
    // the failure itself.
    start();
    s->watch_patch = true;
    s->abort_read = true;
    EXPECT_THROW(s->write_patch(patch), PatchChanged);
    EXPECT_TRUE(s->skipped().empty());
}

// -------------------------------------------------------------- selection ----

TEST_F(PatchWrite, SelectionSendsTheUnitsPatchNumber) {
    start();
    struct Case {
        int slot;
        Bytes data;
    };
    for (const Case& c :
         {Case{1, {0, 0, 0, 0}}, Case{251, {0, 0, 0x0F, 0x0A}}, Case{250, {0, 0, 0x0F, 0x09}}}) {
        mark();
        const auto before = GT1000::Clock::now();
        s->select_patch(c.slot);
        const auto w = sent_dt1();
        ASSERT_EQ(w.size(), 1u);
        EXPECT_EQ(w[0].address, params::address::SYSTEM_COMMON);
        EXPECT_EQ(w[0].data, c.data) << c.slot;
        ASSERT_TRUE(peer(*s)._sent_number());
        EXPECT_EQ(
            Bytes(peer(*s)._sent_number()->first.begin(), peer(*s)._sent_number()->first.end()),
            c.data);
        EXPECT_GE(peer(*s)._sent_number()->second, before + 2s);
        EXPECT_LE(peer(*s)._sent_number()->second, GT1000::Clock::now() + 2s);
        EXPECT_EQ(sim->patch_number, c.slot - 1);
    }
    mark();
    EXPECT_THROW(s->select_patch(0), ValueError);
    EXPECT_TRUE(sent_dt1().empty());
}

TEST_F(PatchWrite, TheSelectionsEchoIsDroppedOnlyInItsWindow) {
    start();
    s->select_patch(5);
    const Bytes echo = {0, 0, 0, 4};
    // Another number is a change made on the unit.
    link->inject(frame(params::address::SYSTEM_COMMON, {0, 0, 0, 9}));
    peer(*s)._keep_unsolicited();
    EXPECT_TRUE(peer(*s)._patch_seen());
    EXPECT_EQ(peer(*s).unsolicited().size(), 1u);
    // The echo inside the window is dropped, once.
    peer(*s)._patch_seen() = false;
    link->inject(frame(params::address::SYSTEM_COMMON, echo));
    peer(*s)._keep_unsolicited();
    EXPECT_FALSE(peer(*s)._patch_seen());
    EXPECT_FALSE(peer(*s)._sent_number());
    EXPECT_EQ(peer(*s).unsolicited().size(), 1u);

    // Past the window (2.5 s after the selection) it is the unit's own change.
    s->select_patch(5);
    peer(*s)._sent_number()->second -= 2500ms;
    link->inject(frame(params::address::SYSTEM_COMMON, echo));
    peer(*s)._keep_unsolicited();
    EXPECT_TRUE(peer(*s)._patch_seen());
    const auto events = s->poll();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, DeviceEvent::Kind::patch);
}

TEST_F(PatchWrite, LeavingThePedalboardWaitsForTheUnitThenSelectsAnyway) {
    testsupport::TempDir dir;
    start();
    s->write_timeout = 0.05;
    link->log = std::make_shared<MidiLog>(dir / "midi_log.txt");
    const std::string line = logged_note(
        "MODE SWITCH = MEMORY: a pedaleira nao mandou nada; trocando de patch assim "
        "mesmo");

    // The simulator outside editor mode answers nothing.
    link->inject(frame(0x1234, {1}));  // waiting before: kept, not an answer
    s->select_patch(3, true);
    auto w = sent_dt1();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].address, gt1000::MODE_SWITCH);
    EXPECT_EQ(w[0].data, Bytes{0});
    EXPECT_EQ(w[1].address, params::address::SYSTEM_COMMON);
    EXPECT_EQ(w[1].data, (Bytes{0, 0, 0, 2}));
    EXPECT_EQ(peer(*s).unsolicited().size(), 1u);

    // In editor mode it echoes MODE SWITCH: no log line this time.
    sim->editor_mode = true;
    s->write_timeout = 2.0;
    mark();
    s->select_patch(4, true);
    EXPECT_EQ(sent_dt1().size(), 2u);
    EXPECT_EQ(sim->read(gt1000::MODE_SWITCH, 1), Bytes{0});
    link->log->close();
    const std::string log = testsupport::read_file(dir / "midi_log.txt");
    const auto first = log.find(line);
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(log.find(line, first + 1), std::string::npos);
}

// ------------------------------------------------------------ round trip ----

using testsupport::init_patch;

// The raw value a display value stands for: "0dB" and 0 are one value.
// CHAIN ELEMENTs are raw already.
std::optional<std::int64_t> raw_of(const std::string& block, const std::string& name,
                                   const Json& value) {
    if (name.starts_with("CHAIN ELEMENT"))
        return value.is_number_integer() ? std::optional(value.get<std::int64_t>()) : std::nullopt;
    try {
        return params::validate::to_raw(entry(block, name), value);
    } catch (const ValueError&) {
        return std::nullopt;
    }
}

// Every parameter of `wanted` that `got` does not give back, as
// "Block.NAME: wanted -> got".
std::vector<std::string> differences(const Patch& wanted, const Patch& got) {
    std::vector<std::string> out;
    if (wanted.name != got.name) out.push_back("name: " + wanted.name + " -> " + got.name);
    for (const auto& [key, params] : wanted.blocks) {
        const std::string block = gt1000::_split_key(key).first;
        for (const auto& [name, value] : params) {
            const Json* back = nullptr;
            if (const BlockValues* b = got.blocks.get(key)) back = b->get(name);
            const auto raw = raw_of(block, name, value);
            if (back != nullptr && raw && raw == raw_of(block, name, *back)) continue;
            out.push_back(key + "." + name + ": " + value.dump() + " -> " +
                          (back ? back->dump() : "missing"));
        }
    }
    return out;
}

// A display value of the parameter, for another raw value than `value`'s,
// that reads back as itself; none when the parameter has no such value.
std::optional<Json> another_value(const std::string& block, const std::string& name,
                                  const Json& value) {
    const params::spec::ParamEntry& p = entry(block, name);
    const auto raw = raw_of(block, name, value);
    const std::int64_t lo = p.value_range ? p.value_range->lo : 0;
    const std::int64_t hi = p.value_range ? p.value_range->hi : 127;
    const std::int64_t from = raw.value_or(lo);
    for (std::int64_t other : {from + 1, from - 1, from + 2, lo, hi}) {
        if (other < lo || other > hi || (raw && other == *raw)) continue;
        if (name.starts_with("CHAIN ELEMENT")) {
            if (other <= 48) return Json(other);
            continue;
        }
        const Json shown = gt1000::_from_raw(p, other);
        if (raw_of(block, name, shown) == other) return shown;
    }
    return std::nullopt;
}

TEST_F(PatchWrite, TheInitPatchReadsBackAsWritten) {
    start();
    const Patch init = init_patch();
    ASSERT_GT(init.blocks.size(), 40u);
    std::size_t params = 0;
    for (const auto& [key, values] : init.blocks) params += values.size();
    EXPECT_EQ(std::size_t(s->write_patch(init)), params);
    EXPECT_TRUE(s->skipped().empty()) << s->skipped().front();
    EXPECT_EQ(differences(init, s->read_patch()), std::vector<std::string>{});
}

TEST_F(PatchWrite, APatchWithEveryBlockChangedReadsBackAsWritten) {
    start();
    s->write_patch(init_patch());
    const Patch before = s->read_patch();

    // Blocks that only view another block's bytes are not written on their own.
    std::set<std::string> views;
    for (const auto& same : params::address::SAME_BLOCK_AS) views.insert(std::string(same.alias));

    PatchBlocks blocks;
    std::size_t params_total = 0, params_changed = 0;
    for (const auto& [key, params] : before.blocks) {
        const auto [block, inst] = gt1000::_split_key(key);
        if (views.contains(block)) continue;
        BlockValues changed;
        for (const auto& [name, value] : params) {
            auto other = another_value(block, name, value);
            changed.insert_or_assign(name, other ? *other : value);
            ++params_total;
            params_changed += other ? 1 : 0;
        }
        ASSERT_NE(changed, params) << key;
        blocks.insert_or_assign(key, std::move(changed));
    }
    // Nearly every parameter holds a new value.
    EXPECT_GT(params_changed, params_total * 95 / 100) << params_changed << " of " << params_total;
    const std::size_t block_count = blocks.size();
    Patch patch;
    patch.name = "Todos os blocos";
    patch.blocks = std::move(blocks);
    EXPECT_EQ(std::size_t(s->write_patch(patch)), params_total);
    EXPECT_GT(block_count, 100u);
    EXPECT_TRUE(s->skipped().empty());
    EXPECT_EQ(differences(patch, s->read_patch()), std::vector<std::string>{});
}

}  // namespace
}  // namespace zelvane::device::sessiontest
