// The MIDI traffic log.

#include <chrono>
#include <ctime>

#include <QString>

#include "device/link/transport.h"
#include "util/clock.h"
#include "util/paths.h"
#include "util/text.h"

namespace zelvane::device {

namespace {

// "09:05:03.007 <- F0 41 10 F7\n"
std::string format_line(std::string_view direction, std::span<const std::uint8_t> msg) {
    const auto now = std::chrono::system_clock::now();
    const std::tm tm = util::clock::local_time(now);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    char head[32];
    std::strftime(head, sizeof head, "%H:%M:%S", &tm);
    std::string line = head;
    char frac[8];
    std::snprintf(frac, sizeof frac, ".%03d ", int(ms));
    line += frac;
    line += direction;
    line += ' ';
    static constexpr char HEX[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < msg.size(); ++i) {
        if (i) line += ' ';
        line += HEX[msg[i] >> 4];
        line += HEX[msg[i] & 15];
    }
    line += '\n';
    return line;
}

fs::path default_path() {
    return util::paths::documents_dir() / "midi_log.txt";
}

}  // namespace

MidiLog::MidiLog(const std::optional<fs::path>& p) : path(p && !p->empty() ? *p : default_path()) {
    try {
        if (path.has_parent_path()) fs::create_directories(path.parent_path());
        if (fs::exists(path) && fs::file_size(path) > LIMIT) _rotate();
        _open();
    } catch (const fs::filesystem_error&) {
        close_file();
    }
    if (!f_) {
        off_ = true;
        return;
    }
    char stamp[32];
    const std::tm tm = util::clock::local_time(std::chrono::system_clock::now());
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    note(std::string("nova sessao ") + stamp);
}

MidiLog::~MidiLog() {
    close();
}

fs::path MidiLog::_old(int n) const {
    return path.parent_path() /
           (path.stem().string() + "." + std::to_string(n) + path.extension().string());
}

void MidiLog::_rotate() {
    for (int n = KEEP; n >= 1; --n) {
        const fs::path source = n == 1 ? path : _old(n - 1);
        if (fs::exists(source)) fs::rename(source, _old(n));
    }
}

void MidiLog::_open() {
    // Binary append: lines end in a single line feed on every system.
    f_ = std::fopen(path.string().c_str(), "ab");
    if (!f_) throw fs::filesystem_error("abrir", path, std::make_error_code(std::errc::io_error));
    size_ = fs::file_size(path);
}

void MidiLog::close_file() {
    if (f_) std::fclose(f_);
    f_ = nullptr;
}

void MidiLog::write(std::string_view direction, std::span<const std::uint8_t> msg) {
    if (off_) return;
    const std::string line = format_line(direction, msg);
    std::lock_guard lock(_lock);
    try {
        if (size_ > LIMIT) {
            close_file();
            _rotate();
            _open();
        }
    } catch (const fs::filesystem_error&) {
        close_file();  // the next write tries the rotation again
        return;
    }
    if (!f_) return;  // closed: the line is lost
    if (std::fwrite(line.data(), 1, line.size(), f_) != line.size() || std::fflush(f_) != 0) return;
    size_ += line.size();
}

void MidiLog::note(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    for (uint c : util::text::q(text).toUcs4()) bytes.push_back(c < 128 ? std::uint8_t(c) : '?');
    write("##", bytes);
}

void MidiLog::close() {
    std::lock_guard lock(_lock);
    close_file();
}

}  // namespace zelvane::device
