#include <algorithm>
#include <fstream>
#include <mutex>
#include <vector>

#include <QString>

#include "device/link/midi_ports.h"
#include "device/link/midi_ports_detail.h"
#include "util/json.h"
#include "util/paths.h"
#include "util/text.h"

namespace zelvane::device::transport {
namespace {

std::mutex& backend_mutex() {
    static std::mutex m;
    return m;
}
std::shared_ptr<MidiBackend>& backend_slot() {
    static std::shared_ptr<MidiBackend> b;
    return b;
}
std::shared_ptr<MidiBackend>& test_backend_slot() {
    static std::shared_ptr<MidiBackend> b;
    return b;
}

// The saved file's object, or nothing when the file is missing, unreadable,
// not JSON or not an object.
std::optional<Json> read_object(const std::filesystem::path& path) {
    try {
        Json doc = util::json::read_file(path);
        if (!doc.is_object()) return std::nullopt;
        return doc;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::string> string_member(const Json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

bool contains(const std::vector<std::string>& names, const std::optional<std::string>& name) {
    return name && std::find(names.begin(), names.end(), *name) != names.end();
}

}  // namespace

std::shared_ptr<MidiBackend> _mido() {
    std::lock_guard lock(backend_mutex());
    if (test_backend_slot()) return test_backend_slot();
    if (!backend_slot()) backend_slot() = RtMidiBackend::start();
    return backend_slot();
}

ScopedMidiBackend::ScopedMidiBackend(std::shared_ptr<MidiBackend> backend) {
    std::lock_guard lock(backend_mutex());
    previous_ = std::exchange(test_backend_slot(), std::move(backend));
    backend_slot().reset();
}

ScopedMidiBackend::~ScopedMidiBackend() {
    std::lock_guard lock(backend_mutex());
    test_backend_slot() = std::move(previous_);
    backend_slot().reset();
}

std::string _base_name(const std::string& port_name) {
    const auto space = port_name.rfind(' ');
    if (space == std::string::npos) return port_name;
    const QString tail = util::text::q(std::string_view(port_name).substr(space + 1));
    if (tail.isEmpty() ||
        !std::all_of(tail.begin(), tail.end(), [](QChar c) { return c.isDigit(); }))
        return port_name;
    return port_name.substr(0, space);
}

bool _hinted(const std::string& port_name) {
    const QString upper = util::text::q(port_name).toUpper();
    return std::any_of(PORT_HINTS.begin(), PORT_HINTS.end(),
                       [&](std::string_view hint) { return upper.contains(util::text::q(hint)); });
}

std::optional<PortPair> find_gt1000_ports() {
    std::vector<std::string> all_in, all_out, ins, outs;
    try {
        auto backend = _mido();
        all_in = backend->input_names();
        all_out = backend->output_names();
    } catch (...) {
        return std::nullopt;
    }
    std::copy_if(all_in.begin(), all_in.end(), std::back_inserter(ins), _hinted);
    std::copy_if(all_out.begin(), all_out.end(), std::back_inserter(outs), _hinted);

    // A pair picked by hand wins whatever its names, as long as both ports exist.
    const auto [saved_in, saved_out] = _saved_ports();
    if (contains(all_in, saved_in) && contains(all_out, saved_out))
        return PortPair{*saved_in, *saved_out};

    if (ins.empty() || outs.empty()) return std::nullopt;
    for (const auto& i : ins)
        for (const auto& o : outs)
            if (_base_name(i) == _base_name(o)) return PortPair{i, o};
    return PortPair{ins.front(), outs.front()};
}

bool gt1000_present() {
    return find_gt1000_ports().has_value();
}

std::filesystem::path _ports_file() {
    return util::paths::home_dir() / "Documents" / "Zelvane" / "config" / "portas_midi.json";
}

std::filesystem::path _old_ports_file() {
    return util::paths::home_dir() / "Documents" / "Zelvane" / "portas_midi.json";
}

std::pair<std::optional<std::string>, std::optional<std::string>> _saved_ports() {
    for (const auto& path : {_ports_file(), _old_ports_file()}) {
        if (auto obj = read_object(path))
            return {string_member(*obj, "in"), string_member(*obj, "out")};
    }
    return {std::nullopt, std::nullopt};
}

void save_ports(const std::string& in_name, const std::string& out_name) {
    try {
        Json doc = Json::object();
        doc["in"] = in_name;
        doc["out"] = out_name;
        const std::string text = util::json::dump(doc, util::json::Style::one_line(true));
        const auto path = _ports_file();
        std::filesystem::create_directories(path.parent_path());
        // Written in place: a torn file reads as malformed and is skipped.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out) return;
        std::error_code ec;
        if (std::filesystem::exists(_old_ports_file(), ec))
            std::filesystem::remove(_old_ports_file(), ec);
    } catch (...) {
    }
}

}  // namespace zelvane::device::transport
