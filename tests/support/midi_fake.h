#pragma once

// An in-memory MIDI system for tests: named ports, messages recorded per
// output, and incoming messages delivered from a thread of the fake's own,
// as a real MIDI library would.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "device/link/midi_backend.h"

namespace zelvane::testsupport {

class FakeMidiBackend : public device::MidiBackend {
public:
    using Bytes = std::vector<std::uint8_t>;
    // Answers a message sent to an output with messages for the inputs.
    using Peer = std::function<std::vector<Bytes>(const Bytes&)>;

    std::vector<std::string> inputs, outputs;
    std::atomic<bool> fail_listing{false};
    std::atomic<bool> fail_open_output{false};
    std::atomic<bool> fail_send{false};

    std::vector<std::string> input_names() override {
        if (fail_listing) throw device::MidiError("listing failed");
        return inputs;
    }
    std::vector<std::string> output_names() override {
        if (fail_listing) throw device::MidiError("listing failed");
        return outputs;
    }

    std::unique_ptr<device::MidiInPort> open_input(const std::string& name, Callback cb) override {
        if (std::find(inputs.begin(), inputs.end(), name) == inputs.end())
            throw device::MidiError("no input " + name);
        auto port = std::make_unique<InPort>(this, std::move(cb));
        std::lock_guard lock(mutex_);
        open_inputs_.push_back(port.get());
        ++opened_inputs;
        return port;
    }

    std::unique_ptr<device::MidiOutPort> open_output(const std::string& name) override {
        if (fail_open_output || std::find(outputs.begin(), outputs.end(), name) == outputs.end())
            throw device::MidiError("no output " + name);
        ++opened_outputs;
        return std::make_unique<OutPort>(this);
    }

    // Delivers `msg` to every open input, on a thread of its own, and waits.
    void deliver(const Bytes& msg) {
        std::thread([&] { deliver_here(msg); }).join();
    }

    void set_peer(Peer peer) {
        std::lock_guard lock(mutex_);
        peer_ = std::move(peer);
    }

    std::vector<Bytes> sent() {
        std::lock_guard lock(mutex_);
        return sent_;
    }
    int open_input_count() {
        std::lock_guard lock(mutex_);
        return int(open_inputs_.size());
    }

    std::atomic<int> opened_inputs{0}, opened_outputs{0};

private:
    struct InPort : device::MidiInPort {
        InPort(FakeMidiBackend* o, Callback c) : owner(o), cb(std::move(c)) {}
        ~InPort() override { close(); }
        void close() override { owner->forget(this); }
        FakeMidiBackend* owner;
        Callback cb;
    };
    struct OutPort : device::MidiOutPort {
        explicit OutPort(FakeMidiBackend* o) : owner(o) {}
        void send(std::span<const std::uint8_t> m) override {
            if (owner->fail_send) throw device::MidiError("send failed");
            owner->on_send(Bytes(m.begin(), m.end()));
        }
        void close() override {}
        FakeMidiBackend* owner;
    };

    void deliver_here(const Bytes& msg) {
        std::lock_guard lock(mutex_);
        for (InPort* p : open_inputs_) p->cb(msg);
    }

    void on_send(const Bytes& m) {
        Peer peer;
        {
            std::lock_guard lock(mutex_);
            sent_.push_back(m);
            peer = peer_;
        }
        if (!peer) return;
        auto replies = peer(m);
        std::thread([this, replies] {
            for (const auto& r : replies) deliver_here(r);
        }).join();
    }

    void forget(InPort* p) {
        std::lock_guard lock(mutex_);
        open_inputs_.erase(std::remove(open_inputs_.begin(), open_inputs_.end(), p),
                           open_inputs_.end());
    }

    std::mutex mutex_;
    std::vector<InPort*> open_inputs_;
    std::vector<Bytes> sent_;
    Peer peer_;
};

}  // namespace zelvane::testsupport
