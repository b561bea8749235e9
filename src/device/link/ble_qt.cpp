#include "device/link/ble_qt.h"

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <vector>

#include <QBluetoothAddress>
#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QBluetoothLocalDevice>
#include <QBluetoothUuid>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QLowEnergyController>
#include <QLowEnergyService>
#include <QMetaEnum>
#include <QThread>

namespace zelvane::device::ble {
namespace {

// Bounds for the operations that have none of their own in the interface.
constexpr double DISCONNECT_BOUND = 10.0;
constexpr double PAIR_BOUND = 30.0;
constexpr double GATT_BOUND = 10.0;
constexpr int THREAD_JOIN_MS = 8000;

template <class E>
std::string enum_name(E e) {
    const char* key = QMetaEnum::fromType<E>().valueToKey(int(e));
    return key ? key : "Error";
}

QBluetoothUuid uuid_of(std::string_view text) {
    return QBluetoothUuid(QString::fromLatin1(text.data(), qsizetype(text.size())));
}

// The address the rest of the program sees: the hardware address, or the
// device's identifier where the platform hides addresses (macOS).
QString key_of(const QBluetoothDeviceInfo& info) {
    return info.address().isNull() ? info.deviceUuid().toString(QUuid::WithoutBraces)
                                   : info.address().toString();
}

// A result handed from the worker thread to a waiting caller, set once.
template <class T>
class Pending {
public:
    std::future<T> future() { return promise_.get_future(); }
    template <class... A>
    void ok(A&&... value) {
        if (!done_.exchange(true)) promise_.set_value(std::forward<A>(value)...);
    }
    void fail(const std::string& type_name, const QString& message) {
        if (!done_.exchange(true))
            promise_.set_exception(
                std::make_exception_ptr(CentralError(type_name, message.toStdString())));
    }

private:
    std::promise<T> promise_;
    std::atomic<bool> done_{false};
};

template <class T>
T await(std::future<T>& f, double seconds, const char* what) {
    if (f.wait_for(std::chrono::duration<double>(seconds)) != std::future_status::ready)
        throw TimeoutError(std::string(what) + ": tempo esgotado");
    return f.get();
}

// A thread of its own with a context object on it; every Qt Bluetooth object
// is created, used and destroyed there.
class Worker {
public:
    Worker() : thread_(std::make_unique<QThread>()), ctx_(new QObject) {
        thread_->setObjectName(QStringLiteral("zelvane-ble"));
        ctx_->moveToThread(thread_.get());
        thread_->start();
    }
    ~Worker() {
        ctx_->deleteLater();  // with every Bluetooth object under it, on its own thread
        thread_->quit();
        // A running QThread must never be destroyed. If the stack does not let
        // go in time, the thread object is left to the process rather than
        // aborting it.
        if (!thread_->wait(QDeadlineTimer(THREAD_JOIN_MS))) (void)thread_.release();
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    template <class F>
    void post(F f) {
        QMetaObject::invokeMethod(ctx_, std::move(f), Qt::QueuedConnection);
    }
    QObject* context() const { return ctx_; }

private:
    std::unique_ptr<QThread> thread_;
    QObject* ctx_;
};

// What the worker knows of the devices seen; touched only on the worker.
struct Registry {
    QHash<QString, QBluetoothDeviceInfo> seen;
    QBluetoothLocalDevice* local = nullptr;
};

Sighting sighting_of(const QBluetoothDeviceInfo& info) {
    Sighting s;
    s.device.address = key_of(info).toStdString();
    if (!info.name().isEmpty()) {
        s.device.name = info.name().toStdString();
        s.adv.local_name = s.device.name;
    }
    std::vector<std::string> services;
    for (const QBluetoothUuid& u : info.serviceUuids())
        services.push_back(u.toString(QUuid::WithoutBraces).toStdString());
    if (!services.empty()) s.adv.service_uuids = std::move(services);
    // Qt reports 0 when the advertisement carried no strength.
    if (info.rssi() != 0) s.adv.rssi = info.rssi();
    return s;
}

// Runs a discovery on the worker; `want` (may be empty) ends it early.
std::shared_ptr<Pending<std::vector<QBluetoothDeviceInfo>>> start_discovery(
    Worker& worker, std::shared_ptr<Registry> reg, double seconds, QString want) {
    auto pending = std::make_shared<Pending<std::vector<QBluetoothDeviceInfo>>>();
    QObject* ctx = worker.context();
    worker.post([ctx, reg, pending, seconds, want] {
        auto* agent = new QBluetoothDeviceDiscoveryAgent(ctx);
        agent->setLowEnergyDiscoveryTimeout(std::max(1, int(seconds * 1000)));
        auto seen = std::make_shared<std::vector<QBluetoothDeviceInfo>>();
        auto note = [agent, reg, seen, want](const QBluetoothDeviceInfo& info) {
            const QString key = key_of(info);
            reg->seen.insert(key, info);
            bool known = false;
            for (auto& s : *seen)
                if (key_of(s) == key) {
                    s = info;
                    known = true;
                }
            if (!known) seen->push_back(info);
            if (!want.isEmpty() && key.compare(want, Qt::CaseInsensitive) == 0) agent->stop();
        };
        QObject::connect(agent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, agent, note);
        QObject::connect(
            agent, &QBluetoothDeviceDiscoveryAgent::deviceUpdated, agent,
            [note](const QBluetoothDeviceInfo& info, QBluetoothDeviceInfo::Fields) { note(info); });
        auto done = [agent, pending, seen] {
            pending->ok(*seen);
            agent->deleteLater();
        };
        QObject::connect(agent, &QBluetoothDeviceDiscoveryAgent::finished, agent, done);
        QObject::connect(agent, &QBluetoothDeviceDiscoveryAgent::canceled, agent, done);
        QObject::connect(agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, agent,
                         [agent, pending](QBluetoothDeviceDiscoveryAgent::Error e) {
                             pending->fail(enum_name(e), agent->errorString());
                             agent->deleteLater();
                         });
        agent->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
    });
    return pending;
}

// The characteristic `id` of the connected service; an invalid one, with the
// pending operation failed, when there is none.
template <class T>
QLowEnergyCharacteristic characteristic_or_fail(QLowEnergyService* svc, const QBluetoothUuid& id,
                                                Pending<T>& p) {
    if (!svc) {
        p.fail("NotConnected", QStringLiteral("sem conexao"));
        return {};
    }
    QLowEnergyCharacteristic c = svc->characteristic(id);
    if (!c.isValid()) p.fail("CharacteristicNotFound", QStringLiteral("caracteristica ausente"));
    return c;
}

// State shared between a client and the lambdas that run on the worker.
struct ClientState {
    QBluetoothDeviceInfo info;
    QLowEnergyController* ctrl = nullptr;  // worker only
    QLowEnergyService* service = nullptr;  // worker only
    std::atomic<bool> connected{false};
    std::atomic<bool> established{false};

    // The handlers run under this lock, so that a client being destroyed can
    // be sure none runs afterwards.
    std::mutex handler_mutex;
    std::function<void()> on_disconnect;
    std::function<void(Bytes)> on_notify;

    void dropped() {
        std::lock_guard lock(handler_mutex);
        if (on_disconnect) on_disconnect();
    }
    void notified(const QByteArray& value) {
        std::lock_guard lock(handler_mutex);
        if (on_notify) on_notify(Bytes(value.begin(), value.end()));
    }
};

class QtClient final : public Client {
public:
    QtClient(std::shared_ptr<Worker> worker, std::shared_ptr<Registry> reg,
             QBluetoothDeviceInfo info, double connect_timeout, std::function<void()> on_disconnect)
        : worker_(std::move(worker)),
          reg_(std::move(reg)),
          timeout_(connect_timeout),
          s_(std::make_shared<ClientState>()) {
        s_->info = std::move(info);
        s_->on_disconnect = std::move(on_disconnect);
    }

    ~QtClient() override {
        {
            std::lock_guard lock(s_->handler_mutex);
            s_->on_disconnect = nullptr;
            s_->on_notify = nullptr;
        }
        worker_->post([s = s_] {
            if (s->ctrl) {
                s->ctrl->disconnectFromDevice();
                s->ctrl->deleteLater();
                s->ctrl = nullptr;
                s->service = nullptr;
            }
        });
    }

    void connect() override {
        auto p = std::make_shared<Pending<void>>();
        auto f = p->future();
        QObject* ctx = worker_->context();
        worker_->post([s = s_, p, ctx] {
            if (!s->ctrl) {
                s->ctrl = QLowEnergyController::createCentral(s->info, ctx);
                QObject::connect(s->ctrl, &QLowEnergyController::connected, s->ctrl,
                                 [s] { s->connected = true; });
                QObject::connect(s->ctrl, &QLowEnergyController::disconnected, s->ctrl, [s] {
                    s->connected = false;
                    if (s->established.exchange(false)) s->dropped();
                });
            }
            QLowEnergyController* ctrl = s->ctrl;
            auto* guard = new QObject(ctrl);
            auto fail = [p, guard](const std::string& type, const QString& text) {
                p->fail(type, text);
                guard->deleteLater();
            };
            QObject::connect(ctrl, &QLowEnergyController::connected, guard,
                             [ctrl] { ctrl->discoverServices(); });
            QObject::connect(ctrl, &QLowEnergyController::errorOccurred, guard,
                             [fail, ctrl](QLowEnergyController::Error e) {
                                 fail(enum_name(e), ctrl->errorString());
                             });
            QObject::connect(ctrl, &QLowEnergyController::disconnected, guard, [fail] {
                fail("ConnectionError", QStringLiteral("desconectado ao conectar"));
            });
            QObject::connect(
                ctrl, &QLowEnergyController::discoveryFinished, guard, [s, p, guard, ctrl, fail] {
                    QLowEnergyService* svc = ctrl->createServiceObject(uuid_of(SERVICE), ctrl);
                    if (!svc)
                        return fail("ServiceNotFound", QStringLiteral("servico BLE-MIDI ausente"));
                    s->service = svc;
                    QObject::connect(svc, &QLowEnergyService::errorOccurred, guard,
                                     [fail](QLowEnergyService::ServiceError e) {
                                         fail(enum_name(e),
                                              QStringLiteral("erro no servico BLE-MIDI"));
                                     });
                    QObject::connect(svc, &QLowEnergyService::stateChanged, guard,
                                     [s, p, guard](QLowEnergyService::ServiceState st) {
                                         if (st != QLowEnergyService::RemoteServiceDiscovered)
                                             return;
                                         s->established = true;
                                         p->ok();
                                         guard->deleteLater();
                                     });
                    svc->discoverDetails();
                });
            if (ctrl->state() == QLowEnergyController::UnconnectedState)
                ctrl->connectToDevice();
            else
                ctrl->discoverServices();
        });
        try {
            await(f, timeout_, "connect");
        } catch (const TimeoutError&) {
            worker_->post([s = s_] {
                if (s->ctrl) s->ctrl->disconnectFromDevice();
            });
            throw;
        }
    }

    void disconnect() override {
        auto p = std::make_shared<Pending<void>>();
        auto f = p->future();
        worker_->post([s = s_, p] {
            QLowEnergyController* ctrl = s->ctrl;
            if (!ctrl || ctrl->state() == QLowEnergyController::UnconnectedState) return p->ok();
            auto* guard = new QObject(ctrl);
            QObject::connect(ctrl, &QLowEnergyController::disconnected, guard, [p, guard] {
                p->ok();
                guard->deleteLater();
            });
            ctrl->disconnectFromDevice();
        });
        await(f, DISCONNECT_BOUND, "disconnect");
    }

    // Qt has no choice of protection level: a pairing it makes is an
    // encrypted bond, which is what level 2 asks for.
    void pair(int /*protection_level*/) override { set_pairing(QBluetoothLocalDevice::Paired); }
    void unpair() override { set_pairing(QBluetoothLocalDevice::Unpaired); }

    void start_notify(std::string_view uuid, std::function<void(Bytes)> handler) override {
        {
            std::lock_guard lock(s_->handler_mutex);
            s_->on_notify = std::move(handler);
        }
        auto p = std::make_shared<Pending<void>>();
        auto f = p->future();
        worker_->post([s = s_, p, id = uuid_of(uuid)] {
            QLowEnergyService* svc = s->service;
            const QLowEnergyCharacteristic c = characteristic_or_fail(svc, id, *p);
            if (!c.isValid()) return;
            QObject::connect(svc, &QLowEnergyService::characteristicChanged, svc,
                             [s, id](const QLowEnergyCharacteristic& ch, const QByteArray& value) {
                                 if (ch.uuid() == id) s->notified(value);
                             });
            const QLowEnergyDescriptor cccd =
                c.descriptor(QBluetoothUuid::DescriptorType::ClientCharacteristicConfiguration);
            if (!cccd.isValid()) return p->ok();
            auto* guard = new QObject(svc);
            QObject::connect(svc, &QLowEnergyService::descriptorWritten, guard,
                             [p, guard](const QLowEnergyDescriptor&, const QByteArray&) {
                                 p->ok();
                                 guard->deleteLater();
                             });
            QObject::connect(svc, &QLowEnergyService::errorOccurred, guard,
                             [p, guard](QLowEnergyService::ServiceError e) {
                                 p->fail(enum_name(e), QStringLiteral("notificacoes recusadas"));
                                 guard->deleteLater();
                             });
            svc->writeDescriptor(cccd, QLowEnergyCharacteristic::CCCDEnableNotification);
        });
        await(f, GATT_BOUND, "start_notify");
    }

    Bytes read(std::string_view uuid) override {
        auto p = std::make_shared<Pending<Bytes>>();
        auto f = p->future();
        worker_->post([s = s_, p, id = uuid_of(uuid)] {
            QLowEnergyService* svc = s->service;
            const QLowEnergyCharacteristic c = characteristic_or_fail(svc, id, *p);
            if (!c.isValid()) return;
            auto* guard = new QObject(svc);
            QObject::connect(
                svc, &QLowEnergyService::characteristicRead, guard,
                [p, guard, id](const QLowEnergyCharacteristic& ch, const QByteArray& value) {
                    if (ch.uuid() != id) return;
                    p->ok(Bytes(value.begin(), value.end()));
                    guard->deleteLater();
                });
            QObject::connect(svc, &QLowEnergyService::errorOccurred, guard,
                             [p, guard](QLowEnergyService::ServiceError e) {
                                 p->fail(enum_name(e), QStringLiteral("leitura recusada"));
                                 guard->deleteLater();
                             });
            svc->readCharacteristic(c);
        });
        return await(f, GATT_BOUND, "read");
    }

    void write_without_response(std::string_view uuid, const Bytes& value) override {
        auto p = std::make_shared<Pending<void>>();
        auto f = p->future();
        worker_->post([s = s_, p, id = uuid_of(uuid),
                       data = QByteArray(reinterpret_cast<const char*>(value.data()),
                                         qsizetype(value.size()))] {
            QLowEnergyService* svc = s->connected ? s->service : nullptr;
            const QLowEnergyCharacteristic c = characteristic_or_fail(svc, id, *p);
            if (!c.isValid()) return;
            // A write without response has no completion signal: handing it to
            // the stack is all there is.
            svc->writeCharacteristic(c, data, QLowEnergyService::WriteWithoutResponse);
            if (svc->error() != QLowEnergyService::NoError)
                return p->fail(enum_name(svc->error()), QStringLiteral("escrita recusada"));
            p->ok();
        });
        await(f, GATT_BOUND, "write");
    }

    bool is_connected() const override { return s_->connected; }

private:
    void set_pairing(QBluetoothLocalDevice::Pairing want) {
        auto p = std::make_shared<Pending<void>>();
        auto f = p->future();
        QObject* ctx = worker_->context();
        worker_->post([s = s_, reg = reg_, p, ctx, want] {
            const QBluetoothAddress addr = s->info.address();
            // Where addresses are hidden (macOS) the system pairs on demand
            // when an encrypted characteristic is first used.
            if (addr.isNull()) return p->ok();
            if (!reg->local) reg->local = new QBluetoothLocalDevice(ctx);
            QBluetoothLocalDevice* local = reg->local;
            if (!local->isValid())
                return p->fail("NoAdapter", QStringLiteral("sem adaptador Bluetooth"));
            const bool paired = local->pairingStatus(addr) != QBluetoothLocalDevice::Unpaired;
            if (paired == (want != QBluetoothLocalDevice::Unpaired)) return p->ok();
            auto* guard = new QObject(local);
            QObject::connect(local, &QBluetoothLocalDevice::pairingFinished, guard,
                             [p, guard, addr, want](const QBluetoothAddress& a,
                                                    QBluetoothLocalDevice::Pairing got) {
                                 if (a != addr) return;
                                 if ((got == QBluetoothLocalDevice::Unpaired) ==
                                     (want == QBluetoothLocalDevice::Unpaired))
                                     p->ok();
                                 else
                                     p->fail("PairingError", QStringLiteral("pareamento recusado"));
                                 guard->deleteLater();
                             });
            QObject::connect(local, &QBluetoothLocalDevice::errorOccurred, guard,
                             [p, guard](QBluetoothLocalDevice::Error e) {
                                 p->fail(enum_name(e), QStringLiteral("pareamento falhou"));
                                 guard->deleteLater();
                             });
            local->requestPairing(addr, want);
        });
        await(f, PAIR_BOUND, "pair");
    }

    std::shared_ptr<Worker> worker_;
    std::shared_ptr<Registry> reg_;
    double timeout_;
    std::shared_ptr<ClientState> s_;
};

class QtCentral final : public Central {
public:
    QtCentral() : worker_(std::make_shared<Worker>()), reg_(std::make_shared<Registry>()) {
        auto p = std::make_shared<Pending<bool>>();
        auto f = p->future();
        worker_->post([p] { p->ok(!QBluetoothLocalDevice::allDevices().isEmpty()); });
        if (!await(f, GATT_BOUND, "adapter"))
            throw CentralError("NoAdapter", "nenhum adaptador Bluetooth neste computador");
    }

    std::vector<Sighting> discover(double seconds) override {
        auto f = start_discovery(*worker_, reg_, seconds, {})->future();
        std::vector<Sighting> out;
        for (const auto& info : await(f, seconds + GATT_BOUND, "discover"))
            out.push_back(sighting_of(info));
        return out;
    }

    std::optional<Device> find_device(const std::string& address, double seconds) override {
        const QString want = QString::fromStdString(address);
        auto f = start_discovery(*worker_, reg_, seconds, want)->future();
        for (const auto& info : await(f, seconds + GATT_BOUND, "find"))
            if (key_of(info).compare(want, Qt::CaseInsensitive) == 0)
                return sighting_of(info).device;
        return std::nullopt;
    }

    std::unique_ptr<Client> make_client(const Device& device, double connect_timeout,
                                        std::function<void()> on_disconnect) override {
        // The device as the last discovery saw it; the lookup runs on the
        // worker, which owns the registry.
        auto p = std::make_shared<Pending<QBluetoothDeviceInfo>>();
        auto f = p->future();
        worker_->post([reg = reg_, p, device] {
            const QString key = QString::fromStdString(device.address);
            auto it = reg->seen.constFind(key);
            if (it != reg->seen.constEnd()) return p->ok(*it);
            QBluetoothDeviceInfo info(QBluetoothAddress(key),
                                      QString::fromStdString(device.name.value_or("")), 0);
            info.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
            p->ok(info);
        });
        return std::make_unique<QtClient>(worker_, reg_, await(f, GATT_BOUND, "client"),
                                          connect_timeout, std::move(on_disconnect));
    }

private:
    std::shared_ptr<Worker> worker_;
    std::shared_ptr<Registry> reg_;
};

}  // namespace

std::shared_ptr<Central> make_qt_central() {
    if (!QCoreApplication::instance())
        throw CentralError("NoApplication", "o Bluetooth precisa do objeto de aplicacao do Qt");
    return std::make_shared<QtCentral>();
}

void install_qt_central() {
    set_central_factory([] { return make_qt_central(); });
}

}  // namespace zelvane::device::ble
