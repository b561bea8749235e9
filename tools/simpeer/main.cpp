// simpeer: the program's simulated unit behind a pair of virtual MIDI ports
// whose names contain "GT-1000", so that the USB MIDI link can be tried on a
// real MIDI system with no unit attached (for instance RtMidi over a JACK
// server with the dummy driver). A test peer, not a product feature.
//
//   simpeer [--model GT-1000|ZI-1000VUVI] [--latency MS] [--name PORT]
//           [--seconds N]
//
// It prints "ready <api> <port name>" on stdout once its ports are open, and
// runs until it is stopped (SIGINT, SIGTERM) or for N seconds.

#include <atomic>
#include <chrono>
#include <csignal>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "device/link/midi_backend.h"
#include "device/link/simulator.h"

namespace {

std::atomic<bool> stop_requested{false};

void on_signal(int) {
    stop_requested = true;
}

int usage() {
    std::cerr << "uso: simpeer [--model GT-1000|ZI-1000VUVI] [--latency MS] [--name PORTA] "
                 "[--seconds N]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace zelvane::device;
    std::string model = "GT-1000";
    std::string port = "GT-1000 MIDI 1";
    double latency_ms = 0;
    double seconds = 0;
    for (int i = 1; i < argc; i += 2) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return usage();
        const std::string v = argv[i + 1];
        try {
            if (a == "--model")
                model = v;
            else if (a == "--latency")
                latency_ms = std::stod(v);
            else if (a == "--name")
                port = v;
            else if (a == "--seconds")
                seconds = std::stod(v);
            else
                return usage();
        } catch (const std::exception&) {
            return usage();
        }
    }
    if (model != "GT-1000" && model != "ZI-1000VUVI") return usage();
    if (port.find("GT-1000") == std::string::npos) {
        std::cerr << "simpeer: o nome da porta precisa conter GT-1000\n";
        return 2;
    }

    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);

    try {
        auto backend = RtMidiBackend::start("GT-1000 simpeer");
        GT1000Simulator::Options options;
        options.model = model;
        GT1000Simulator sim(options);
        std::mutex sim_mutex;  // the simulator has no lock of its own
        std::unique_ptr<MidiOutPort> out = backend->open_virtual_output(port);
        auto in = backend->open_virtual_input(port, [&](const std::vector<std::uint8_t>& msg) {
            if (msg.empty() || msg.front() != 0xF0) return;
            std::lock_guard lock(sim_mutex);
            std::vector<SysexMessage> replies;
            try {
                replies = sim.handle(msg);
            } catch (const std::exception& e) {
                std::cerr << "simpeer: " << e.what() << "\n";
                return;
            }
            if (latency_ms > 0)
                std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(latency_ms));
            for (const auto& r : replies) out->send(r);
        });
        std::cout << "ready " << backend->api_name() << " " << port << std::endl;

        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!stop_requested && (seconds <= 0 || std::chrono::steady_clock::now() < end))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        in->close();
        out->close();
    } catch (const std::exception& e) {
        std::cerr << "simpeer: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
