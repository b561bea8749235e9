#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "device/link/midi_ports.h"
#include "device/link/midi_ports_detail.h"
#include "support/midi_fake.h"
#include "support/test_support.h"

namespace zelvane {
namespace {

namespace fs = std::filesystem;
using device::transport::PortPair;
using testsupport::FakeMidiBackend;
using testsupport::read_file;
using testsupport::write_file;

class PortsTest : public ::testing::Test {
protected:
    void SetUp() override {
        backend = std::make_shared<FakeMidiBackend>();
        midi_.emplace(backend);
        clear_files();
    }
    void TearDown() override {
        midi_.reset();
        clear_files();
    }
    static void clear_files() {
        std::error_code ec;
        fs::remove(device::transport::_ports_file(), ec);
        fs::remove(device::transport::_old_ports_file(), ec);
    }
    std::optional<PortPair> find(std::vector<std::string> in, std::vector<std::string> out) {
        backend->inputs = std::move(in);
        backend->outputs = std::move(out);
        return device::transport::find_gt1000_ports();
    }
    std::shared_ptr<FakeMidiBackend> backend;
    std::optional<device::transport::ScopedMidiBackend> midi_;
};

TEST(PortNames, BaseNameAndHint) {
    using device::transport::_base_name;
    using device::transport::_hinted;
    EXPECT_EQ(_base_name("GT-1000 2"), "GT-1000");
    EXPECT_EQ(_base_name("GT-1000"), "GT-1000");
    EXPECT_EQ(_base_name("GT-1000 MIDI"), "GT-1000 MIDI");
    EXPECT_EQ(_base_name("GT-1000  2"), "GT-1000 ");
    EXPECT_EQ(_base_name("GT-1000 "), "GT-1000 ");
    EXPECT_EQ(_base_name("GT-1000 2a"), "GT-1000 2a");
    EXPECT_TRUE(_hinted("gt1000 midi"));
    EXPECT_TRUE(_hinted("GT-1000CORE MIDI 1"));
    EXPECT_TRUE(_hinted("Boss Gt-1000 MIDI 1"));
    EXPECT_TRUE(_hinted("ZI-1000VUVI"));
    EXPECT_TRUE(_hinted("zi1000vuvi MIDI 1"));
    EXPECT_FALSE(_hinted("ZI 1000VUVI"));
    EXPECT_FALSE(_hinted("GT 1000"));
    // empty and non-ASCII names go through without error
    EXPECT_FALSE(_hinted(""));
    EXPECT_FALSE(_hinted("Müßig ポート"));
    EXPECT_TRUE(_hinted("Ação ZI-1000VUVI ポート"));
    EXPECT_FALSE(_hinted("USB MIDI Interface"));
}

TEST_F(PortsTest, PairingTable) {
    struct Case {
        std::vector<std::string> in, out;
        std::optional<PortPair> want;
    };
    const std::vector<Case> cases = {
        // the first input with an output of the same base name wins
        {{"GT-1000 2", "GT-1000 EXTRA 3"},
         {"GT-1000 EXTRA 4", "GT-1000 5"},
         PortPair{"GT-1000 2", "GT-1000 5"}},
        // bases that differ only in case do not pair: fallback to the first of each
        {{"gt1000 midi"}, {"GT1000 MIDI"}, PortPair{"gt1000 midi", "GT1000 MIDI"}},
        // the earliest input with any match wins, not the first output
        {{"GT-1000 EXTRA", "GT-1000"},
         {"GT-1000", "GT-1000 EXTRA"},
         PortPair{"GT-1000 EXTRA", "GT-1000 EXTRA"}},
        // hinted names among others
        {{"Midi Through 0", "GT-1000 MIDI 1"},
         {"Midi Through 0", "GT-1000 MIDI 1"},
         PortPair{"GT-1000 MIDI 1", "GT-1000 MIDI 1"}},
        // the ZI-1000VUVI by its own names
        {{"Midi Through 0", "ZI-1000VUVI 1"},
         {"Midi Through 0", "ZI-1000VUVI 1"},
         PortPair{"ZI-1000VUVI 1", "ZI-1000VUVI 1"}},
        {{"ZI1000VUVI MIDI"}, {"ZI1000VUVI MIDI"}, PortPair{"ZI1000VUVI MIDI", "ZI1000VUVI MIDI"}},
        // only one side seen: absent
        {{"GT-1000"}, {"USB MIDI"}, std::nullopt},
        {{"USB MIDI"}, {"GT-1000"}, std::nullopt},
        {{"USB MIDI"}, {"USB MIDI"}, std::nullopt},
        {{}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in.empty() ? "(none)" : c.in.front());
        EXPECT_EQ(find(c.in, c.out), c.want);
        EXPECT_EQ(device::transport::gt1000_present(), c.want.has_value());
    }
}

TEST_F(PortsTest, ANestedBackendGivesWayToTheOneItReplaced) {
    auto inner = std::make_shared<FakeMidiBackend>();
    {
        const device::transport::ScopedMidiBackend midi(inner);
        EXPECT_EQ(device::transport::_mido(), inner);
    }
    EXPECT_EQ(device::transport::_mido(), backend);
}

TEST_F(PortsTest, SavedPairWinsWhenBothPortsExist) {
    device::transport::save_ports("USB MIDI Interface", "USB MIDI Interface");
    EXPECT_EQ(find({"GT-1000", "USB MIDI Interface"}, {"GT-1000", "USB MIDI Interface"}),
              (PortPair{"USB MIDI Interface", "USB MIDI Interface"}));
    // output gone: the hint rule decides, and the file stays
    EXPECT_EQ(find({"GT-1000", "USB MIDI Interface"}, {"GT-1000"}),
              (PortPair{"GT-1000", "GT-1000"}));
    EXPECT_TRUE(fs::exists(device::transport::_ports_file()));
}

TEST_F(PortsTest, ListingFailureFindsNothingEvenWithASavedPair) {
    device::transport::save_ports("GT-1000", "GT-1000");
    backend->fail_listing = true;
    EXPECT_EQ(find({"GT-1000"}, {"GT-1000"}), std::nullopt);
    EXPECT_FALSE(device::transport::gt1000_present());
}

TEST_F(PortsTest, SaveWritesOneAsciiLineAndRemovesTheOldFile) {
    write_file(device::transport::_old_ports_file(), R"({"in": "a", "out": "b"})");
    device::transport::save_ports("GT-1000 é", "Out \"x\" 😀");
    EXPECT_EQ(read_file(device::transport::_ports_file()),
              R"({"in": "GT-1000 \u00e9", "out": "Out \"x\" \ud83d\ude00"})");
    EXPECT_FALSE(fs::exists(device::transport::_old_ports_file()));
    const auto [in, out] = device::transport::_saved_ports();
    EXPECT_EQ(in, "GT-1000 é");
    EXPECT_EQ(out, "Out \"x\" 😀");
}

TEST_F(PortsTest, SavedFileLocations) {
    using device::transport::_saved_ports;
    using Saved = std::pair<std::optional<std::string>, std::optional<std::string>>;
    const auto cur = device::transport::_ports_file();
    const auto old = device::transport::_old_ports_file();
    struct Case {
        std::optional<std::string> current, older;
        Saved want;
    };
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, {std::nullopt, std::nullopt}},
        // an object in the current file ends the search, even an empty one
        {"{}", R"({"in": "a", "out": "b"})", {std::nullopt, std::nullopt}},
        // a list, broken JSON or bad UTF-8 is skipped
        {"[1, 2]", R"({"in": "a", "out": "b"})", {"a", "b"}},
        {"{\"in\": ", R"({"in": "a", "out": "b"})", {"a", "b"}},
        {"{\"in\": \"\xff\"}", R"({"in": "a", "out": "b"})", {"a", "b"}},
        {std::nullopt, R"({"in": "a", "out": "b"})", {"a", "b"}},
        // a member that is not a text is no value; others are ignored
        {R"({"in": 3, "out": "b", "x": 1})", std::nullopt, {std::nullopt, "b"}},
    };
    for (const auto& c : cases) {
        clear_files();
        if (c.current) write_file(cur, *c.current);
        if (c.older) write_file(old, *c.older);
        SCOPED_TRACE(c.current.value_or("(none)"));
        EXPECT_EQ(_saved_ports(), c.want);
    }
}

TEST_F(PortsTest, SaveFailureIsSilentAndKeepsTheOldFile) {
    write_file(device::transport::_old_ports_file(), R"({"in": "a", "out": "b"})");
    // a file where the config folder should be makes the write fail
    fs::remove_all(device::transport::_ports_file().parent_path());
    write_file(device::transport::_ports_file().parent_path(), "x");
    EXPECT_NO_THROW(device::transport::save_ports("c", "d"));
    EXPECT_TRUE(fs::exists(device::transport::_old_ports_file()));
    fs::remove(device::transport::_ports_file().parent_path());
}

TEST(MidiBackendStart, NoSystemMeansNoUnitNeverACrash) {
    // Whatever this machine has, the search answers without throwing.
    const device::transport::ScopedMidiBackend midi(nullptr);
    EXPECT_NO_THROW(device::transport::find_gt1000_ports());
}

}  // namespace
}  // namespace zelvane
