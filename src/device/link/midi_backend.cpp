#include "device/link/midi_backend.h"

#include <mutex>
#include <optional>
#include <utility>

#include <rtmidi/RtMidi.h>

namespace zelvane::device {
namespace {

// Collects what RtMidi reports through its error callback. Once a callback is
// set RtMidi no longer throws or prints, so every call is followed by check().
class ErrorSink {
public:
    static void on_error(RtMidiError::Type type, const std::string& text, void* self) {
        auto* sink = static_cast<ErrorSink*>(self);
        std::lock_guard lock(sink->mutex_);
        if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING)
            sink->warning_ = text;
        else
            sink->error_ = text;
    }

    // Throws the error reported since the last call; with `strict`, a warning
    // counts too (JACK reports a server that is not running as a warning).
    void check(bool strict = false) {
        std::lock_guard lock(mutex_);
        std::optional<std::string> e = std::exchange(error_, std::nullopt);
        std::optional<std::string> w = std::exchange(warning_, std::nullopt);
        if (e) throw MidiError(*e);
        if (strict && w) throw MidiError(*w);
    }

    template <class R>
    void attach(R& rt) {
        rt.setErrorCallback(&ErrorSink::on_error, this);
    }

private:
    std::mutex mutex_;
    std::optional<std::string> error_;
    std::optional<std::string> warning_;
};

template <class R>
std::vector<std::string> list_ports(R& rt, ErrorSink& sink) {
    std::vector<std::string> names;
    const unsigned n = rt.getPortCount();
    sink.check();
    for (unsigned i = 0; i < n; ++i) {
        std::string name = rt.getPortName(i);
        sink.check();
        names.push_back(std::move(name));
    }
    return names;
}

template <class R>
unsigned port_index(R& rt, ErrorSink& sink, const std::string& name) {
    const auto names = list_ports(rt, sink);
    for (unsigned i = 0; i < names.size(); ++i)
        if (names[i] == name) return i;
    throw MidiError("porta MIDI nao encontrada: " + name);
}

class RtInPort final : public MidiInPort {
public:
    RtInPort(RtMidi::Api api, const std::string& client, MidiBackend::Callback cb)
        : callback_(std::move(cb)), rt_(api, client) {
        sink_.attach(rt_);
        rt_.ignoreTypes(/*sysex*/ false, /*timing*/ false, /*active sensing*/ true);
        rt_.setCallback(&RtInPort::deliver, this);
        sink_.check();
    }
    ~RtInPort() override { close(); }

    void open(const std::string& name) {
        rt_.openPort(port_index(rt_, sink_, name), "Zelvane In");
        sink_.check();
    }
    void open_virtual(const std::string& port_name) {
        rt_.openVirtualPort(port_name);
        sink_.check();
    }

    void close() override {
        std::lock_guard lock(close_mutex_);
        if (closed_) return;
        closed_ = true;
        try {
            rt_.cancelCallback();
            rt_.closePort();
        } catch (...) {
        }
    }

private:
    static void deliver(double, std::vector<unsigned char>* message, void* self) {
        if (message && !message->empty()) static_cast<RtInPort*>(self)->callback_(*message);
    }

    // Declared before rt_ so that it outlives the library's input thread.
    MidiBackend::Callback callback_;
    ErrorSink sink_;
    RtMidiIn rt_;
    std::mutex close_mutex_;
    bool closed_ = false;
};

class RtOutPort final : public MidiOutPort {
public:
    RtOutPort(RtMidi::Api api, const std::string& client) : rt_(api, client) {
        sink_.attach(rt_);
        sink_.check();
    }
    ~RtOutPort() override { close(); }

    void open(const std::string& name) {
        rt_.openPort(port_index(rt_, sink_, name), "Zelvane Out");
        sink_.check();
    }
    void open_virtual(const std::string& port_name) {
        rt_.openVirtualPort(port_name);
        sink_.check();
    }

    void send(std::span<const std::uint8_t> message) override {
        std::lock_guard lock(mutex_);
        if (closed_) throw MidiError("porta MIDI fechada");
        rt_.sendMessage(message.data(), message.size());
        sink_.check();
    }

    void close() override {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        closed_ = true;
        try {
            rt_.closePort();
        } catch (...) {
        }
    }

private:
    ErrorSink sink_;
    RtMidiOut rt_;
    std::mutex mutex_;
    bool closed_ = false;
};

// A new RtMidi object holding one port: a listed one chosen by name, or a
// virtual one that others connect to. The library's errors become MidiError.
template <class Port, class... Args>
std::unique_ptr<Port> open_port(const std::string& name, bool virtual_port, Args&&... args) {
    try {
        auto port = std::make_unique<Port>(std::forward<Args>(args)...);
        if (virtual_port)
            port->open_virtual(name);
        else
            port->open(name);
        return port;
    } catch (const RtMidiError& e) {
        throw MidiError(e.getMessage());
    }
}

}  // namespace

struct RtMidiBackend::Impl {
    Impl(RtMidi::Api a, const std::string& client)
        : api(a), client_name(client), lister_in(a, client) {
        in_sink.attach(lister_in);
    }
    // Made only once the input side has reached the MIDI service: RtMidi's
    // JACK output leaks its buffers when the server is not running.
    void make_output_lister() {
        lister_out = std::make_unique<RtMidiOut>(api, client_name);
        out_sink.attach(*lister_out);
    }
    RtMidi::Api api;
    std::string client_name;
    std::mutex mutex;  // RtMidi objects are not safe to share between threads
    ErrorSink in_sink, out_sink;
    RtMidiIn lister_in;
    std::unique_ptr<RtMidiOut> lister_out;
};

std::unique_ptr<RtMidiBackend> RtMidiBackend::start(const std::string& client_name) {
    std::vector<RtMidi::Api> apis;
    RtMidi::getCompiledApi(apis);
    std::string failures;
    for (RtMidi::Api api : apis) {
        if (api == RtMidi::RTMIDI_DUMMY || api == RtMidi::UNSPECIFIED) continue;
        try {
            auto impl = std::make_unique<Impl>(api, client_name);
            // Listing connects to the system's MIDI service; an API whose
            // service is not running reports it here, even if only as a warning.
            impl->lister_in.getPortCount();
            impl->in_sink.check(true);
            impl->make_output_lister();
            impl->lister_out->getPortCount();
            impl->out_sink.check(true);
            return std::unique_ptr<RtMidiBackend>(new RtMidiBackend(std::move(impl)));
        } catch (const std::exception& e) {
            failures += (failures.empty() ? "" : "; ") + RtMidi::getApiName(api) + ": " + e.what();
        }
    }
    throw MidiError("nenhum sistema MIDI disponivel" +
                    (failures.empty() ? std::string() : " (" + failures + ")"));
}

RtMidiBackend::RtMidiBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
RtMidiBackend::~RtMidiBackend() = default;

std::string RtMidiBackend::api_name() const {
    return RtMidi::getApiName(impl_->api);
}

std::vector<std::string> RtMidiBackend::input_names() {
    std::lock_guard lock(impl_->mutex);
    return list_ports(impl_->lister_in, impl_->in_sink);
}

std::vector<std::string> RtMidiBackend::output_names() {
    std::lock_guard lock(impl_->mutex);
    return list_ports(*impl_->lister_out, impl_->out_sink);
}

std::unique_ptr<MidiInPort> RtMidiBackend::open_input(const std::string& name,
                                                      Callback on_message) {
    return open_port<RtInPort>(name, false, impl_->api, impl_->client_name, std::move(on_message));
}

std::unique_ptr<MidiOutPort> RtMidiBackend::open_output(const std::string& name) {
    return open_port<RtOutPort>(name, false, impl_->api, impl_->client_name);
}

std::unique_ptr<MidiInPort> RtMidiBackend::open_virtual_input(const std::string& port_name,
                                                              Callback on_message) {
    return open_port<RtInPort>(port_name, true, impl_->api, impl_->client_name,
                               std::move(on_message));
}

std::unique_ptr<MidiOutPort> RtMidiBackend::open_virtual_output(const std::string& port_name) {
    return open_port<RtOutPort>(port_name, true, impl_->api, impl_->client_name);
}

}  // namespace zelvane::device
