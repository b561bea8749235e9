#pragma once

// A Bluetooth LE central for tests, with one unit behind it. The unit's side
// reassembles the packets written to it, hands each frame to a peer function
// (the simulated unit, or a script) and sends the replies back as
// notifications from a thread of its own, as a radio would. Failures and
// delays of each step can be switched on, and every call is recorded.

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "device/link/ble.h"
#include "util/blocking_queue.h"

namespace zelvane::testsupport {

class LoopbackCentral : public device::ble::Central {
public:
    using Bytes = device::ble::Bytes;
    using Clock = std::chrono::steady_clock;
    // A frame the unit received; the frames it answers with.
    using Peer = std::function<std::vector<Bytes>(const Bytes&)>;

    struct State {
        std::mutex m;
        std::vector<std::string> events;
        std::vector<std::pair<Clock::time_point, Bytes>> writes;
        device::ble::Parser unit_parser;
        Peer peer;
        std::function<void(Bytes)> notify;  // of the client that asked for notifications
        std::function<void()> dropped;      // that client's disconnect handler
        std::shared_ptr<std::atomic<bool>> notify_connected;
        int clients = 0;

        std::atomic<bool> advertising{true};
        std::atomic<int> fail_connects{0};
        std::atomic<bool> fail_unpair{false}, fail_pair{false}, fail_notify{false},
            fail_write{false};
        std::atomic<double> connect_delay{0}, write_delay{0};

        void event(std::string e) {
            std::lock_guard lock(m);
            events.push_back(std::move(e));
        }
    };

    explicit LoopbackCentral(std::string address = "LB:00:00:00:00:01",
                             std::string name = "GT-1000")
        : address_(std::move(address)), name_(std::move(name)), s_(std::make_shared<State>()) {
        thread_ = std::thread([this] {
            while (auto job = radio_.pop()) (*job)();
        });
    }
    ~LoopbackCentral() override {
        radio_.push(std::nullopt);
        thread_.join();
    }

    State& state() { return *s_; }
    void set_peer(Peer peer) {
        std::lock_guard lock(s_->m);
        s_->peer = std::move(peer);
    }
    std::vector<std::string> events() {
        std::lock_guard lock(s_->m);
        return s_->events;
    }
    std::vector<std::pair<Clock::time_point, Bytes>> writes() {
        std::lock_guard lock(s_->m);
        return s_->writes;
    }

    // The unit goes away: the connected client is told, from the radio thread.
    void drop() {
        radio_.push([s = s_] {
            std::function<void()> dropped;
            {
                std::lock_guard lock(s->m);
                if (s->notify_connected) *s->notify_connected = false;
                dropped = s->dropped;
            }
            if (dropped) dropped();
        });
    }

    // A raw notification from the unit.
    void notify(Bytes packet) {
        radio_.push([s = s_, packet] {
            std::function<void(Bytes)> n;
            {
                std::lock_guard lock(s->m);
                n = s->notify;
            }
            if (n) n(packet);
        });
    }

    // Waits until the radio thread has delivered everything queued so far.
    void settle() {
        std::promise<void> done;
        radio_.push([&] { done.set_value(); });
        done.get_future().wait();
    }

    std::vector<device::ble::Sighting> discover(double) override {
        return {{{address_, name_},
                 {name_, std::vector<std::string>{std::string(device::ble::SERVICE)}, -55}}};
    }

    std::optional<device::ble::Device> find_device(const std::string& address,
                                                   double seconds) override {
        s_->event("find");
        if (!s_->advertising || address != address_) {
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
            return std::nullopt;
        }
        return device::ble::Device{address_, name_};
    }

    std::unique_ptr<device::ble::Client> make_client(const device::ble::Device&,
                                                     double connect_timeout,
                                                     std::function<void()> on_disconnect) override {
        int k;
        {
            std::lock_guard lock(s_->m);
            k = ++s_->clients;
        }
        return std::make_unique<Client>(this, k, connect_timeout, std::move(on_disconnect));
    }

private:
    class Client : public device::ble::Client {
    public:
        Client(LoopbackCentral* c, int k, double timeout, std::function<void()> on_disconnect)
            : c_(c),
              s_(c->s_),
              tag_("#" + std::to_string(k)),
              timeout_(timeout),
              on_disconnect_(std::move(on_disconnect)),
              connected_(std::make_shared<std::atomic<bool>>(false)) {}

        void connect() override {
            s_->event("connect" + tag_);
            const double delay = s_->connect_delay;
            std::this_thread::sleep_for(std::chrono::duration<double>(std::min(delay, timeout_)));
            if (delay >= timeout_) throw device::ble::TimeoutError("connect");
            if (s_->fail_connects > 0) {
                --s_->fail_connects;
                throw device::ble::CentralError("ConnectionError", "refused");
            }
            *connected_ = true;
        }
        void disconnect() override {
            s_->event("disconnect" + tag_);
            if (!connected_->exchange(false) || !on_disconnect_) return;
            c_->radio_.push([h = on_disconnect_] { h(); });
        }
        void pair(int level) override {
            s_->event("pair" + tag_ + " " + std::to_string(level));
            if (s_->fail_pair) throw device::ble::CentralError("PairingError", "refused");
        }
        void unpair() override {
            s_->event("unpair" + tag_);
            if (s_->fail_unpair) throw device::ble::CentralError("NotPaired", "none");
        }
        void start_notify(std::string_view uuid, std::function<void(Bytes)> handler) override {
            s_->event("notify" + tag_ + " " + std::string(uuid));
            if (s_->fail_notify) throw device::ble::CentralError("GattError", "refused");
            std::lock_guard lock(s_->m);
            s_->notify = std::move(handler);
            s_->dropped = on_disconnect_;
            s_->notify_connected = connected_;
        }
        Bytes read(std::string_view uuid) override {
            s_->event("read" + tag_ + " " + std::string(uuid));
            return {0x80, 0x80};
        }
        void write_without_response(std::string_view, const Bytes& value) override {
            if (!*connected_ || s_->fail_write)
                throw device::ble::CentralError("WriteError", "not connected");
            std::this_thread::sleep_for(std::chrono::duration<double>(double(s_->write_delay)));
            std::vector<Bytes> replies;
            {
                std::lock_guard lock(s_->m);
                s_->writes.emplace_back(Clock::now(), value);
                for (const auto& frame : s_->unit_parser.feed(value))
                    if (s_->peer)
                        for (auto& r : s_->peer(frame)) replies.push_back(std::move(r));
            }
            if (replies.empty()) return;
            c_->radio_.push([s = s_, replies] {
                for (const auto& r : replies)
                    for (const auto& packet : device::ble::pack_sysex(r)) {
                        std::function<void(Bytes)> n;
                        {
                            std::lock_guard lock(s->m);
                            n = s->notify;
                        }
                        if (n) n(packet);
                    }
            });
        }
        bool is_connected() const override { return *connected_; }

    private:
        LoopbackCentral* c_;
        std::shared_ptr<State> s_;
        std::string tag_;
        double timeout_;
        std::function<void()> on_disconnect_;
        std::shared_ptr<std::atomic<bool>> connected_;
    };

    std::string address_, name_;
    std::shared_ptr<State> s_;
    util::BlockingQueue<std::optional<std::function<void()>>> radio_;
    std::thread thread_;
};

}  // namespace zelvane::testsupport
