#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <thread>

#include "device/link/ble.h"

namespace zelvane::device {
namespace {

using namespace std::chrono;

// Raised inside an operation on the loop once the loop has been told to stop:
// whatever the operation was doing goes no further.
class Stopped : public std::runtime_error {
public:
    Stopped() : std::runtime_error("loop parado") {}
};

// A thread that runs queued operations one at a time until it is stopped.
// Other threads hand operations to it and wait for their outcome with a
// time-out; an operation that runs out of time is not cancelled.
class Loop {
public:
    void post(std::function<void()> op) {
        {
            std::lock_guard lock(m_);
            if (stopping_) return;
            ops_.push_back(std::move(op));
        }
        cv_.notify_all();
    }

    // Runs `op` on the loop and waits at most `timeout` seconds for it. Never
    // to be called on the loop thread itself.
    template <class T>
    T call(std::function<T()> op, double timeout) {
        auto promise = std::make_shared<std::promise<T>>();
        auto future = promise->get_future();
        post([promise, op = std::move(op)] {
            try {
                if constexpr (std::is_void_v<T>) {
                    op();
                    promise->set_value();
                } else {
                    promise->set_value(op());
                }
            } catch (...) {
                promise->set_exception(std::current_exception());
            }
        });
        if (future.wait_for(duration<double>(std::max(0.0, timeout))) != std::future_status::ready)
            throw ble::TimeoutError("tempo esgotado");
        return future.get();  // a loop stopped before the operation ran: broken promise
    }

    void stop() {
        {
            std::lock_guard lock(m_);
            stopping_ = true;
            ops_.clear();
        }
        cv_.notify_all();
    }

    bool running() const {
        std::lock_guard lock(m_);
        return !stopping_ && !ended_;
    }

    // From now on the operation in progress goes no further: its next check
    // or pause raises Stopped. Operations queued later still run.
    void cancel() {
        {
            std::lock_guard lock(m_);
            cancelled_ = true;
        }
        cv_.notify_all();
    }

    // A pause inside an operation; ends early, raising Stopped, when the loop
    // is cancelled or told to stop.
    void sleep(double seconds) {
        std::unique_lock lock(m_);
        cv_.wait_for(lock, duration<double>(std::max(0.0, seconds)),
                     [&] { return stopping_ || cancelled_; });
        if (stopping_ || cancelled_) throw Stopped();
    }

    void check() const {
        std::lock_guard lock(m_);
        if (stopping_ || cancelled_) throw Stopped();
    }

    void run() {
        for (;;) {
            std::function<void()> op;
            {
                std::unique_lock lock(m_);
                cv_.wait(lock, [&] { return stopping_ || !ops_.empty(); });
                if (stopping_) break;
                op = std::move(ops_.front());
                ops_.pop_front();
            }
            try {
                op();
            } catch (...) {
                // A handler's failure must not end the loop.
            }
        }
        std::lock_guard lock(m_);
        ended_ = true;
        cv_.notify_all();
    }

    // Waits at most `seconds` for run() to return.
    bool wait_ended(double seconds) {
        std::unique_lock lock(m_);
        return cv_.wait_for(lock, duration<double>(seconds), [&] { return ended_; });
    }

private:
    mutable std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> ops_;
    bool stopping_ = false;
    bool cancelled_ = false;
    bool ended_ = false;
};

}  // namespace

// What the loop thread works on. It is shared with that thread, so that a
// connection sequence that outlives its link (after the 45 s limit) still
// has everything it touches; the link itself is reached only through `owner`,
// under `owner_mutex`, and is gone once `owner` is null.
struct BleTransport::Core {
    std::string address, name;
    BleTimings t;
    std::function<void(int)> step;
    std::shared_ptr<MidiLog> log;
    Loop loop;
    ble::Parser parser;  // loop thread only

    mutable std::mutex client_mutex;
    std::shared_ptr<ble::Client> client;

    std::mutex owner_mutex;
    BleTransport* owner = nullptr;

    std::shared_ptr<ble::Client> current_client() const {
        std::lock_guard lock(client_mutex);
        return client;
    }

    ble::Device find(ble::Central& central) {
        auto found = central.find_device(address, t.find);
        loop.check();
        if (!found) throw BleError("A " + name + " não foi encontrada pelo Bluetooth.");
        return *found;
    }

    // Runs on the loop, one notification at a time in arrival order.
    void on_notify(const ble::Bytes& data) {
        for (auto& frame : parser.feed(data)) {
            std::lock_guard lock(owner_mutex);
            if (!owner) return;
            log->write("<-", frame);
            owner->_put(std::move(frame));
        }
    }

    void on_disconnect() {
        std::lock_guard lock(owner_mutex);
        if (!owner || owner->dead) return;
        log->note("Bluetooth desconectado");
        owner->abort();
    }

    void connect_sequence(const std::weak_ptr<Core>& self) {
        step(1);
        auto central = ble::central();
        const ble::Device first = find(*central);
        // A pairing left from an earlier connection can stop the unit from
        // accepting the new one; clearing it may fail, and that is fine.
        try {
            auto old = central->make_client(first, t.client_connect, nullptr);
            old->connect();
            old->unpair();
            old->disconnect();
        } catch (const Stopped&) {
            throw;
        } catch (...) {
        }
        loop.sleep(t.after_unpair);
        const ble::Device dev = find(*central);
        // The central may call these from any thread; the work is done on the loop.
        auto dropped = [self] {
            if (auto core = self.lock())
                core->loop.post([self] {
                    if (auto c = self.lock()) c->on_disconnect();
                });
        };
        std::shared_ptr<ble::Client> working = central->make_client(dev, t.client_connect, dropped);
        {
            std::lock_guard lock(client_mutex);
            client = working;
        }
        working->connect();
        loop.check();
        working->pair(2);
        loop.check();
        working->start_notify(ble::CHAR, [self](ble::Bytes data) {
            if (auto core = self.lock())
                core->loop.post([self, data = std::move(data)] {
                    if (auto c = self.lock()) c->on_notify(data);
                });
        });
        loop.check();
        working->read(ble::CHAR);
        loop.sleep(t.before_ready);
        loop.check();
        step(2);
    }
};

BleTransport::BleTransport(std::string address_, std::optional<std::string> name_,
                           std::function<void(int)> step, double pace_, const BleTimings& timings)
    : address(std::move(address_)),
      name(name_ && !name_->empty() ? *name_ : std::string(ble::NAME_PREFIX)),
      pace(pace_),
      core_(std::make_shared<Core>()) {
    core_->address = address;
    core_->name = name;
    core_->t = timings;
    core_->step = step ? std::move(step) : [](int) {};
    core_->owner = this;
    log = std::make_shared<MidiLog>();
    core_->log = log;
    log->note("Bluetooth " + name + " " + address);

    // The thread holds the core, not the link: it may end after the link is gone.
    std::thread([core = core_] { core->loop.run(); }).detach();

    try {
        std::weak_ptr<Core> self = core_;
        core_->loop.call<void>(
            [self] {
                if (auto core = self.lock()) core->connect_sequence(self);
            },
            timings.connect);
    } catch (const BleError&) {
        close();
        release_owner();
        throw;
    } catch (const std::exception& e) {
        close();
        release_owner();
        throw BleError("Não foi possível conectar na " + name + " pelo Bluetooth (" +
                           ble::error_type_name(e) + ").",
                       std::current_exception());
    }
}

BleTransport::~BleTransport() {
    close();
    release_owner();
    // Bounded: a stuck Bluetooth call must not hold up the program.
    core_->loop.wait_ended(core_->t.disconnect);
}

void BleTransport::release_owner() {
    std::lock_guard lock(core_->owner_mutex);
    core_->owner = nullptr;
}

void BleTransport::send(const SysexMessage& msg) {
    _check();
    std::lock_guard lock(_lock);
    log->write("->", msg);
    try {
        for (auto& packet : ble::pack_sysex(msg)) {
            std::weak_ptr<Core> self = core_;
            core_->loop.call<void>(
                [self, packet = std::move(packet)] {
                    auto core = self.lock();
                    auto client = core ? core->current_client() : nullptr;
                    if (!client) throw ble::CentralError("NotConnected", "sem conexao");
                    client->write_without_response(ble::CHAR, packet);
                },
                core_->t.write);
            std::this_thread::sleep_for(duration<double>(pace));
        }
    } catch (...) {
        abort();
        std::throw_with_nested(PortLost(PORT_LOST_BLE_TEXT));
    }
}

void BleTransport::close() {
    dead = true;
    // A connection sequence still running (past its time limit) stops here.
    core_->loop.cancel();
    auto client = core_->current_client();
    if (client && core_->loop.running()) {
        try {
            core_->loop.call<void>([client] { client->disconnect(); }, core_->t.disconnect);
        } catch (...) {
        }
    }
    if (core_->loop.running()) core_->loop.stop();
    if (log) log->close();
}

bool BleTransport::alive() const {
    if (dead) return false;
    auto client = core_->current_client();
    return client && client->is_connected();
}

}  // namespace zelvane::device
