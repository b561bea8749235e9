#include <filesystem>
#include <numeric>

#include <gtest/gtest.h>

#include "device/link/ble.h"
#include "support/test_support.h"
#include "util/errors.h"

namespace zelvane {
namespace {

namespace fs = std::filesystem;
namespace ble = device::ble;
using ble::Bytes;
using testsupport::read_file;
using testsupport::write_file;

// A SysEx frame of n bytes whose inner bytes are 0, 1, 2, ... (mod 128).
Bytes frame(std::size_t n) {
    Bytes m(n);
    for (std::size_t i = 0; i < n; ++i) m[i] = std::uint8_t(i % 128);
    m.front() = 0xF0;
    m.back() = 0xF7;
    return m;
}

std::vector<std::size_t> sizes(const std::vector<Bytes>& packets) {
    std::vector<std::size_t> s;
    for (const auto& p : packets) s.push_back(p.size());
    return s;
}

TEST(BlePack, PacketSizes) {
    const std::vector<std::pair<std::size_t, std::vector<std::size_t>>> table = {
        {2, {5}},       {17, {20}},        {18, {19, 3}},
        {36, {20, 20}}, {37, {20, 19, 3}}, {142, {20, 20, 20, 20, 20, 20, 20, 12}},
    };
    for (const auto& [n, want] : table) {
        SCOPED_TRACE(n);
        const auto packets = ble::pack_sysex(frame(n), 1000);
        EXPECT_EQ(sizes(packets), want);
        for (const auto& p : packets) EXPECT_EQ(p.front(), 0x87);
    }
    // F7 alone in the last packet: header, timestamp, F7
    EXPECT_EQ(ble::pack_sysex(frame(18), 1000).back(), (Bytes{0x87, 0xE8, 0xF7}));
    EXPECT_EQ(ble::pack_sysex(Bytes{0xF0, 0xF7}, 1000).front(),
              (Bytes{0x87, 0xE8, 0xF0, 0xE8, 0xF7}));
}

TEST(BlePack, Timestamps) {
    struct Case {
        std::int64_t ms;
        std::uint8_t header, stamp;
    };
    for (const Case& c : {Case{1000, 0x87, 0xE8}, Case{8191, 0xBF, 0xFF}, Case{8192, 0x80, 0x80},
                          Case{0, 0x80, 0x80}}) {
        SCOPED_TRACE(c.ms);
        const auto p = ble::pack_sysex(Bytes{0xF0, 0x41, 0xF7}, c.ms);
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(p[0], (Bytes{c.header, c.stamp, 0xF0, 0x41, c.stamp, 0xF7}));
    }
    // without a timestamp the clock is used; every packet shares one header
    const auto p = ble::pack_sysex(frame(60));
    for (const auto& q : p) EXPECT_EQ(q.front(), p.front().front());
    EXPECT_EQ(p.front()[1], p.back()[p.back().size() - 2]);
}

TEST(BlePack, RefusesWhatIsNotSysex) {
    for (const Bytes& m :
         {Bytes{}, Bytes{0xF0}, Bytes{0x41, 0xF7}, Bytes{0xF0, 0x41}, Bytes{0xF7, 0xF0}}) {
        try {
            ble::pack_sysex(m, 0);
            ADD_FAILURE() << "accepted " << m.size() << " bytes";
        } catch (const ValueError& e) {
            EXPECT_STREQ(e.what(), "pack_sysex: a mensagem precisa ser um SysEx (F0 ... F7)");
        }
    }
}

TEST(BleParser, RoundTripOfPackedFrames) {
    for (std::size_t n : {2u, 17u, 18u, 36u, 37u, 142u, 300u}) {
        SCOPED_TRACE(n);
        ble::Parser parser;
        const Bytes msg = frame(n);
        const auto packets = ble::pack_sysex(msg, 4242);
        for (std::size_t i = 0; i + 1 < packets.size(); ++i)
            EXPECT_TRUE(parser.feed(packets[i]).empty());
        EXPECT_EQ(parser.feed(packets.back()), std::vector<Bytes>{msg});
        EXPECT_FALSE(parser.buf().has_value());
    }
}

TEST(BleParser, Cases) {
    const std::uint8_t H = 0x80, T = 0x81;
    struct Case {
        const char* name;
        std::vector<Bytes> packets;
        std::vector<Bytes> want;  // frames returned by the last packet
        bool open_after;
    };
    const std::vector<Case> cases = {
        {"frame split over two packets",
         {{H, T, 0xF0, 0x41, 0x10}, {H, 0x00, T, 0xF7}},
         {{0xF0, 0x41, 0x10, 0x00, 0xF7}},
         false},
        {"end of one frame and start of the next",
         {{H, T, 0xF0, 0x01}, {H, 0x02, T, 0xF7, T, 0xF0, 0x05}},
         {{0xF0, 0x01, 0x02, 0xF7}},
         true},
        {"two whole frames in one packet",
         {{H, T, 0xF0, 0x01, T, 0xF7, T, 0xF0, 0x02, T, 0xF7}},
         {{0xF0, 0x01, 0xF7}, {0xF0, 0x02, 0xF7}},
         false},
        {"real-time byte with its timestamp inside a frame",
         {{H, T, 0xF0, 0x01, T, 0xF8, 0x02, T, 0xF7}},
         {{0xF0, 0x01, 0x02, 0xF7}},
         false},
        {"real-time byte without timestamp inside a frame",
         {{H, T, 0xF0, 0x01, 0xFE, 0x02, T, 0xF7}},
         {{0xF0, 0x01, 0x02, 0xF7}},
         false},
        {"channel message drops the frame",
         {{H, T, 0xF0, 0x01, T, 0xB0, 0x07, 0x64, T, 0xF7}},
         {},
         false},
        {"channel message with no frame open",
         {{H, T, 0xB0, 0x07, 0x64, T, 0xF0, 0x01, T, 0xF7}},
         {{0xF0, 0x01, 0xF7}},
         false},
        {"a new F0 restarts the frame",
         {{H, T, 0xF0, 0x01, T, 0xF0, 0x02, T, 0xF7}},
         {{0xF0, 0x02, 0xF7}},
         false},
        {"middle of a frame never opened", {{H, 0x01, 0x02, T, 0xF7}}, {}, false},
        {"last byte a status below F8 drops the frame",
         {{H, T, 0xF0, 0x01}, {H, 0x02, 0x90}},
         {},
         false},
        {"empty packet keeps the frame", {{H, T, 0xF0, 0x01}, {}}, {}, true},
        {"header-only packet keeps the frame", {{H, T, 0xF0, 0x01}, {H}}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ble::Parser parser;
        std::vector<Bytes> got;
        for (const auto& p : c.packets) got = parser.feed(p);
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(parser.buf().has_value(), c.open_after);
    }
}

TEST(BleParser, ShortPacketsLeaveTheStateAlone) {
    ble::Parser parser;
    parser.feed(Bytes{0x80, 0x81, 0xF0, 0x11});
    EXPECT_TRUE(parser.feed(Bytes{}).empty());
    EXPECT_TRUE(parser.feed(Bytes{0xF7}).empty());  // the header is never read
    EXPECT_EQ(parser.buf(), (Bytes{0xF0, 0x11}));
}

TEST(BleParser, OverlongFrameIsDropped) {
    ble::Parser parser;
    parser.feed(Bytes{0x80, 0x81, 0xF0});
    Bytes chunk(1 + 19, 0x01);
    chunk[0] = 0x80;
    // fill the frame up to the limit exactly: it survives
    std::size_t have = 1;
    while (have + 19 <= ble::MAX_FRAME) {
        parser.feed(chunk);
        have += 19;
    }
    ASSERT_TRUE(parser.buf().has_value());
    EXPECT_EQ(parser.buf()->size(), have);
    // crossing it drops the frame; its end is then ignored
    parser.feed(chunk);
    EXPECT_FALSE(parser.buf().has_value());
    EXPECT_TRUE(parser.feed(Bytes{0x80, 0x01, 0x81, 0xF7}).empty());
    // and the next frame is read normally
    const std::vector<Bytes> next = {{0xF0, 0x05, 0xF7}};
    EXPECT_EQ(parser.feed(Bytes{0x80, 0x81, 0xF0, 0x05, 0x81, 0xF7}), next);
}

TEST(BleDiscovery, SignalBars) {
    const std::vector<std::pair<double, int>> table = {{-59, 4}, {-60, 4},  {-61, 3}, {-70, 3},
                                                       {-71, 2}, {-80, 2},  {-81, 1}, {-90, 1},
                                                       {-91, 0}, {-100, 0}, {0, 4},   {-60.5, 3}};
    for (const auto& [rssi, bars] : table) EXPECT_EQ(ble::signal_bars(rssi), bars) << rssi;
}

TEST(BleDiscovery, IsGt) {
    const std::string svc_upper = "03B80E5A-EDE8-4B33-A751-6CE34EC4C700";
    using V = std::vector<std::string>;
    struct Case {
        std::optional<std::string> dev_name, adv_name;
        std::optional<V> services;
        bool want;
    };
    const std::vector<Case> cases = {
        {std::nullopt, "gt-1000 abc", std::nullopt, true},
        {"GT-1000", std::nullopt, std::nullopt, true},
        {"My GT-1000", std::nullopt, std::nullopt, false},
        // the other model, by its own name, in any case
        {std::nullopt, "ZI-1000VUVI", std::nullopt, true},
        {"zi-1000vuvi 2", std::nullopt, std::nullopt, true},
        {"My ZI-1000VUVI", std::nullopt, std::nullopt, false},
        {"ZI-1000", std::nullopt, std::nullopt, false},
        {"My GT-1000", std::nullopt, V{svc_upper}, true},
        {std::nullopt, std::nullopt, V{svc_upper}, true},
        {std::nullopt, std::nullopt, V{"180f"}, false},
        // the advertised name wins over the device name, even when empty it does not
        {"GT-1000", "Speaker", std::nullopt, false},
        {"GT-1000", "", std::nullopt, true},
        {std::nullopt, std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dev_name.value_or("-") + "/" + c.adv_name.value_or("-"));
        EXPECT_EQ(ble::_is_gt({"AA", c.dev_name}, {c.adv_name, c.services, std::nullopt}), c.want);
    }
}

class ScriptedCentral : public ble::Central {
public:
    std::vector<ble::Sighting> seen;
    std::function<void()> fail;
    double asked = 0;
    std::vector<ble::Sighting> discover(double seconds) override {
        asked = seconds;
        if (fail) fail();
        return seen;
    }
    std::optional<ble::Device> find_device(const std::string&, double) override {
        return std::nullopt;
    }
    std::unique_ptr<ble::Client> make_client(const ble::Device&, double,
                                             std::function<void()>) override {
        return nullptr;
    }
};

class BleScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        central = std::make_shared<ScriptedCentral>();
        ble::set_central_factory([c = central] { return c; });
    }
    void TearDown() override { ble::set_central_factory(nullptr); }
    std::shared_ptr<ScriptedCentral> central;
};

TEST_F(BleScanTest, RecordsAndOrder) {
    const std::string svc = "03B80E5A-EDE8-4B33-A751-6CE34EC4C700";
    central->seen = {
        {{"A1", "Phone"}, {std::nullopt, std::nullopt, -40}},
        {{"A2", std::nullopt}, {std::nullopt, std::vector<std::string>{svc}, std::nullopt}},
        {{"A3", "GT-1000 dev"}, {"GT-1000 adv", std::nullopt, -70}},
        {{"A4", "GT-1000 B"}, {std::nullopt, std::nullopt, -50}},
        {{"A5", "GT-1000 C"}, {std::nullopt, std::nullopt, -70}},
    };
    const auto got = ble::scan(3.0);
    EXPECT_EQ(central->asked, 3.0);
    const std::vector<ble::ScanRecord> want = {{"A4", "GT-1000 B", -50},
                                               {"A3", "GT-1000 adv", -70},
                                               {"A5", "GT-1000 C", -70},
                                               {"A2", "GT-1000", -100}};
    EXPECT_EQ(got, want);
    EXPECT_EQ(util::json::dump(got[0].to_json()),
              R"({"address": "A4", "name": "GT-1000 B", "rssi": -50})");
    central->seen.clear();
    EXPECT_TRUE(ble::scan(1.0).empty());
}

TEST_F(BleScanTest, FailuresBecomeBleError) {
    EXPECT_TRUE(ble::available());
    central->fail = [] { throw ble::CentralError("PoweredOffError", "adapter off"); };
    try {
        ble::scan(1.0);
        FAIL();
    } catch (const device::BleError& e) {
        EXPECT_STREQ(e.what(), "O Bluetooth do computador não respondeu (PoweredOffError).");
        EXPECT_TRUE(e.cause());
    }
    central->fail = [] { throw ble::TimeoutError("slow"); };
    EXPECT_THROW(
        {
            try {
                ble::scan(1.0);
            } catch (const device::BleError& e) {
                EXPECT_STREQ(e.what(), "O Bluetooth do computador não respondeu (TimeoutError).");
                throw;
            }
        },
        device::BleError);
}

TEST(BleCentral, NoCentralMeansUnavailableAndScanFailsAsBleError) {
    ble::set_central_factory(nullptr);
    EXPECT_FALSE(ble::available());
    EXPECT_THROW(ble::scan(0.1), device::BleError);
    ble::set_central_factory(
        []() -> std::shared_ptr<ble::Central> { throw std::runtime_error("no adapter"); });
    EXPECT_FALSE(ble::available());
    try {
        ble::scan(0.1);
        FAIL();
    } catch (const device::BleError& e) {
        EXPECT_STREQ(e.what(), "O Bluetooth do computador não respondeu (runtime_error).");
    }
    ble::set_central_factory(nullptr);
}

class SavedUnitTest : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear() {
        std::error_code ec;
        fs::remove(ble::_saved_file(), ec);
    }
};

TEST_F(SavedUnitTest, SavedReadsOnlyAUsableAddress) {
    struct Case {
        std::optional<std::string> text;
        bool found;
    };
    const std::vector<Case> cases = {
        {std::nullopt, false},
        {R"({"address": "", "name": "x", "auto": true})", false},
        {R"({"address": null})", false},
        {R"({"address": false})", false},
        {R"({"address": 0})", false},
        {R"({"name": "x"})", false},
        {R"(["AA"])", false},
        {R"({"address": )", false},
        {"{\"address\": \"\xc3\"}", false},
        {R"({"address": "AA:BB", "name": "GT-1000", "auto": false, "extra": [1]})", true},
        {R"({"address": 7})", true},
    };
    for (const auto& c : cases) {
        clear();
        if (c.text) write_file(ble::_saved_file(), *c.text);
        SCOPED_TRACE(c.text.value_or("(no file)"));
        const auto got = ble::saved();
        EXPECT_EQ(got.has_value(), c.found);
        if (got) {
            EXPECT_EQ(*got, util::json::parse(*c.text));
        }
    }
}

TEST_F(SavedUnitTest, SaveForms) {
    ble::save("AA:BB", "GT-1000 é");
    EXPECT_EQ(read_file(ble::_saved_file()),
              R"({"address": "AA:BB", "name": "GT-1000 \u00e9", "auto": true})");
    ble::save("AA:BB", "x", "");
    EXPECT_EQ(read_file(ble::_saved_file()), R"({"address": "AA:BB", "name": "x", "auto": false})");
    ble::save("AA:BB", "x", 0);
    EXPECT_EQ(ble::saved()->at("auto"), false);
    ble::save("AA:BB", "x", "yes");
    EXPECT_EQ(ble::saved()->at("auto"), true);
}

TEST_F(SavedUnitTest, SetAuto) {
    // no file: nothing is created
    ble::set_auto(true);
    EXPECT_FALSE(fs::exists(ble::_saved_file()));
    // an empty name becomes the prefix, other members are dropped
    write_file(ble::_saved_file(), R"({"address": "AA", "name": "", "auto": true, "x": 1})");
    ble::set_auto(false);
    EXPECT_EQ(read_file(ble::_saved_file()),
              R"({"address": "AA", "name": "GT-1000", "auto": false})");
    ble::set_auto(true);
    EXPECT_EQ(read_file(ble::_saved_file()),
              R"({"address": "AA", "name": "GT-1000", "auto": true})");
}

TEST_F(SavedUnitTest, SaveFailureIsSilent) {
    std::error_code ec;
    fs::remove_all(ble::_saved_file().parent_path(), ec);
    write_file(ble::_saved_file().parent_path(), "not a folder");
    EXPECT_NO_THROW(ble::save("AA", "x"));
    EXPECT_FALSE(ble::saved());
    fs::remove(ble::_saved_file().parent_path());
}

}  // namespace
}  // namespace zelvane
