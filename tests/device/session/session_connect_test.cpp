// Opening a session: each link gets its own tuning, the unit is identified
// and put into editor mode, and a failed opening leaves nothing open.

#include "device/link/midi_ports.h"
#include "support/gt1000_peer.h"
#include "support/midi_fake.h"
#include "support/session_support.h"

namespace zelvane::device::sessiontest {
namespace {

ConnectOptions options(std::shared_ptr<GT1000Simulator> simulator = nullptr,
                       std::optional<double> timeout = std::nullopt,
                       std::optional<std::pair<std::string, std::string>> ports = std::nullopt,
                       std::optional<Json> ble = std::nullopt) {
    ConnectOptions o;
    o.simulator = std::move(simulator);
    o.timeout = timeout;
    o.ports = std::move(ports);
    o.ble = std::move(ble);
    return o;
}

class ConnectTest : public SessionTest {
protected:
    // Links to a simulated unit of `model` stand in for USB and Bluetooth.
    void serve(std::string model = "GT-1000",
               std::optional<std::pair<std::string, std::string>> found = {{"GT in", "GT out"}}) {
        sim = std::make_shared<GT1000Simulator>(16, 256, false, model);
        link = std::make_shared<RecordingFake>(sim);
        gt1000::LinkOpeners o;
        o.find_ports = [found] { return found; };
        o.open_usb = [this](const std::string& in, const std::string& out) {
            opened.push_back("usb " + in + " | " + out);
            return link;
        };
        o.open_ble = [this](const std::string& address, const std::optional<std::string>& name,
                            std::function<void(int)> step) {
            opened.push_back("ble " + address + " | " + name.value_or("-"));
            if (step) step(1);
            return link;
        };
        openers_.reset();
        openers_.emplace(std::move(o));
    }

    // The longest wait the session asked of the link right after it asked
    // who the unit is.
    double identify_wait() { return link->waits.at(0); }

    std::vector<std::string> opened;

private:
    std::optional<gt1000::testing::ScopedLinkOpeners> openers_;
};

TEST_F(ConnectTest, EachLinkGetsItsOwnTuning) {
    struct Row {
        std::string name;
        ConnectOptions options;
        std::string via;
        double timeout, settle, write_timeout, write_gap;
        int pipeline;
        double identify_limit;  // upper bound of the identify wait
        std::string opened;
    };
    auto sim_unit = std::make_shared<GT1000Simulator>();
    const Json ble = {{"address", "AA:BB"}, {"name", "GT-1000 BLE"}};
    const std::vector<Row> rows = {
        {"sim", options(sim_unit), "sim", 0.5, 0.0, 3.0, 0.0, 0, 0.5, ""},
        {"sim 5s", options(sim_unit, 5.0), "sim", 5.0, 0.0, 5.0, 0.0, 0, 5.0, ""},
        {"usb", options(), "usb", 15.0, 0.5, 15.0, 0.005, 0, 3.0, "usb GT in | GT out"},
        {"usb 2s", options(nullptr, 2.0), "usb", 2.0, 0.5, 15.0, 0.005, 0, 2.0,
         "usb GT in | GT out"},
        {"usb ports", options(nullptr, 0.0, std::pair<std::string, std::string>{"a", "b"}), "usb",
         15.0, 0.5, 15.0, 0.005, 0, 3.0, "usb a | b"},
        {"usb empty ble", options(nullptr, std::nullopt, std::nullopt, Json::object()), "usb", 15.0,
         0.5, 15.0, 0.005, 0, 3.0, "usb GT in | GT out"},
        {"ble", options(nullptr, std::nullopt, std::nullopt, ble), "bluetooth", 15.0, 0.5, 15.0,
         0.0, 8, 3.0, "ble AA:BB | GT-1000 BLE"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        serve();
        opened.clear();
        auto s = connect(r.options);
        EXPECT_EQ(s->via, r.via);
        EXPECT_EQ(s->timeout, r.timeout);
        EXPECT_EQ(s->settle, r.settle);
        EXPECT_EQ(s->write_timeout, r.write_timeout);
        EXPECT_EQ(s->write_gap, r.write_gap);
        EXPECT_EQ(s->pipeline, r.pipeline);
        EXPECT_EQ(s->level(), 10);
        EXPECT_EQ(s->label(), "GT-1000");
        if (r.via != "sim") {
            EXPECT_LE(identify_wait(), r.identify_limit);
            EXPECT_GT(identify_wait(), r.identify_limit - 0.5);
            EXPECT_EQ(opened, std::vector<std::string>{r.opened});
            EXPECT_TRUE(sim->editor_mode);
        } else {
            EXPECT_TRUE(sim_unit->editor_mode);
        }
    }
}

TEST_F(ConnectTest, BluetoothProgressReachesTheCaller) {
    serve();
    std::vector<int> steps;
    ConnectOptions o;
    o.ble = Json{{"address", "AA:BB"}};
    o.ble_step = [&](int n) { steps.push_back(n); };
    connect(o);
    EXPECT_EQ(steps, std::vector<int>{1});
    EXPECT_EQ(opened, std::vector<std::string>{"ble AA:BB | -"});
}

TEST_F(ConnectTest, NoUsbPortIsNotFoundWithNothingOpened) {
    serve("GT-1000", std::nullopt);
    for (auto ports : {std::optional<std::pair<std::string, std::string>>{},
                       std::optional<std::pair<std::string, std::string>>{{"", ""}}}) {
        try {
            ConnectOptions o;
            o.ports = ports;
            connect(o);
            FAIL() << "no error";
        } catch (const NotFound& e) {
            EXPECT_STREQ(e.what(),
                         "Nenhuma porta MIDI da GT-1000 ou ZI-1000VUVI encontrada. Confira o cabo "
                         "USB e o driver da Boss.");
        }
    }
    EXPECT_TRUE(opened.empty());

    // Openers nested for a while give way to the ones they replaced.
    {
        gt1000::LinkOpeners found = {};
        found.find_ports = [] {
            return std::make_optional(std::pair<std::string, std::string>{"a", "b"});
        };
        found.open_usb = [this](const std::string&, const std::string&) {
            opened.push_back("nested");
            return link;
        };
        const gt1000::testing::ScopedLinkOpeners nested(found);
        EXPECT_NO_THROW(connect()->t()->close());
    }
    EXPECT_THROW(connect(), NotFound);
    EXPECT_EQ(opened, std::vector<std::string>{"nested"});
}

TEST_F(ConnectTest, StartEditorAcceptsLevelsNineAndTen) {
    for (int level : {9, 10}) {
        auto unit = std::make_shared<GT1000Simulator>();
        unit->level = level;
        auto s = connect(options(unit));
        EXPECT_EQ(s->level(), level);
        EXPECT_TRUE(unit->editor_mode);
        EXPECT_EQ(s->com_revision(), 0);
    }
}

TEST_F(ConnectTest, StartEditorRefusesOtherLevelsBeforeWritingAnything) {
    struct Row {
        std::string model;
        int level;
        bool old;
        std::string text;
    };
    const std::vector<Row> rows = {
        {"GT-1000", 8, true,
         "A GT-1000 está com uma versão antiga do System Program. Atualize para a versão 4.00 ou "
         "mais recente do System Program."},
        {"ZI-1000VUVI", 8, true,
         "A ZI-1000VUVI está com uma versão antiga do System Program. Atualize para a versão 2.00 "
         "ou mais recente do System Program."},
        {"GT-1000", 11, false,
         "A GT-1000 tem um System Program mais novo do que este programa conhece. Atualize o "
         "Editor Zelvane para a versão mais recente."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.model + " " + std::to_string(r.level));
        serve(r.model);
        sim->level = r.level;
        try {
            connect();
            FAIL() << "no error";
        } catch (const WrongFirmware& e) {
            EXPECT_STREQ(e.what(), r.text.c_str());
            EXPECT_EQ(e.old, r.old);
            EXPECT_EQ(e.model, r.model);
            EXPECT_EQ(e.level, r.level);
        }
        EXPECT_TRUE(link->writes().empty());
        EXPECT_FALSE(sim->editor_mode);
        EXPECT_TRUE(link->closed);
    }
}

TEST_F(ConnectTest, UnansweredEditorRevisionLeavesItUnknown) {
    serve();
    link->configure([](auto& k) {
        k.drop_if = [](const sysex::ParsedSysex& p) {
            return p.kind == sysex::Kind::rq1 && p.address == gt1000::EDITOR_REVISION;
        };
    });
    auto s = connect(options(nullptr, 0.2));
    EXPECT_FALSE(s->com_revision());
    EXPECT_FALSE(link->closed);
}

TEST_F(ConnectTest, AFailedOpeningClosesTheLinkWhateverTheError) {
    struct Row {
        std::string name;
        std::string model;
        bool bluetooth;
        std::function<void(RecordingFake&)> spoil;
        std::string what;  // the start of the message
    };
    const auto drop_level = [](RecordingFake& l) {
        l.configure([](auto& k) {
            k.drop_if = [](const sysex::ParsedSysex& p) {
                return p.kind == sysex::Kind::rq1 && p.address == gt1000::EDITOR_LEVEL;
            };
        });
    };
    const std::vector<Row> rows = {
        {"silent", "GT-1000", false,
         [](RecordingFake& l) { l.configure([](auto& k) { k.silent = true; }); },
         "A GT-1000 ou ZI-1000VUVI não respondeu."},
        {"no level", "GT-1000", false, drop_level,
         "A GT-1000 não respondeu o nível de comunicação. Confira o cabo USB e se a pedaleira está "
         "ligada."},
        {"core over bluetooth", "ZI-1000VUVI", true, [](RecordingFake&) {},
         "A ZI-1000VUVI não tem Bluetooth. Conecte pelo cabo USB."},
        {"lost link", "GT-1000", false, [](RecordingFake& l) { l.abort(); },
         "A GT-1000 foi desconectada."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        serve(r.model);
        r.spoil(*link);
        ConnectOptions o;
        o.timeout = 0.2;
        if (r.bluetooth) o.ble = Json{{"address", "AA:BB"}};
        try {
            connect(o);
            FAIL() << "no error";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()).rfind(r.what, 0), 0u) << e.what();
        }
        EXPECT_TRUE(link->closed);
    }
}

TEST_F(ConnectTest, CoreOverBluetoothIsAWrongDevice) {
    serve("ZI-1000VUVI");
    ConnectOptions o;
    o.ble = Json{{"address", "AA:BB"}};
    EXPECT_THROW(connect(o), WrongDevice);
    // Over USB the same unit is welcome.
    serve("ZI-1000VUVI");
    EXPECT_EQ(connect()->label(), "ZI-1000VUVI");
}

TEST_F(ConnectTest, RunningStateAndModeSwitches) {
    auto unit = std::make_shared<GT1000Simulator>();
    auto s = connect(options(unit));
    EXPECT_EQ(s->read_state(), std::make_tuple(0, 0, std::int64_t{0}));
    unit->write(params::address::SYSTEM_COMMON, std::vector<std::uint8_t>{0, 0, 0x0F, 0x0A});
    unit->write(gt1000::MODE_SWITCH, std::vector<std::uint8_t>{2});
    EXPECT_EQ(std::get<1>(s->read_state()), 2);
    EXPECT_EQ(std::get<2>(s->read_state()), 250);
    s->set_tuner_type(3);
    EXPECT_EQ(unit->read(gt1000::TUNER_TYPE, 1), std::vector<std::uint8_t>{3});
    EXPECT_THROW(s->set_running_mode(200), ValueError);
    s->stop_editor();
    EXPECT_FALSE(unit->editor_mode);
    s->t()->abort();
    EXPECT_NO_THROW(s->stop_editor());
    EXPECT_THROW(s->set_running_mode(1), PortLost);
}

TEST_F(ConnectTest, UsbOpensTheFoundPortsAndClosesThemOnFailure) {
    // No openers set: the real links, over a MIDI library of the test's own.
    auto backend = std::make_shared<testsupport::FakeMidiBackend>();
    auto unit = std::make_shared<GT1000Simulator>();
    backend->set_peer([unit](const auto& m) { return unit->handle(m); });
    const transport::ScopedMidiBackend midi(backend);
    EXPECT_THROW(connect(), NotFound);  // no ports yet
    EXPECT_EQ(backend->opened_inputs, 0);

    backend->inputs = {"GT-1000"};
    backend->outputs = {"GT-1000"};
    {
        auto s = connect();
        EXPECT_EQ(s->via, "usb");
        EXPECT_EQ(s->label(), "GT-1000");
        EXPECT_TRUE(unit->editor_mode);
        s->t()->close();
    }
    unit->level = 8;
    EXPECT_THROW(connect(), WrongFirmware);
    EXPECT_EQ(backend->open_input_count(), 0);
}

}  // namespace
}  // namespace zelvane::device::sessiontest
