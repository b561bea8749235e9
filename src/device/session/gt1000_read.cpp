// Reads of the unit's memory: ranges cut into pieces of at most SYSEX_MAXLEN
// bytes, read one request at a time or pipelined into a prefetch cache, and
// the wait until the unit accepts requests.

#include <algorithm>
#include <set>

#include "device/session/gt1000.h"
#include "device/session/gt1000_session_detail.h"

namespace zelvane::device {

using session_detail::after;
using session_detail::seconds_left;
using session_detail::sleep_seconds;

namespace {

bool overlaps(std::int64_t a, std::size_t len, std::int64_t start, std::int64_t size) {
    return a < start + size && a + std::int64_t(len) > start;
}

// The bytes of one piece as they arrive: a later byte for an offset replaces
// the earlier one, and the offset counts once.
struct Filling {
    explicit Filling(int size) : bytes(std::size_t(size), -1) {}

    // Takes the bytes of a DT1 at `a` that fall inside the piece at `start`.
    void take(std::int64_t start, std::int64_t a, const std::vector<std::uint8_t>& data) {
        const std::int64_t size = std::int64_t(bytes.size());
        const std::int64_t from = std::max<std::int64_t>(start, a);
        const std::int64_t to = std::min<std::int64_t>(start + size, a + std::int64_t(data.size()));
        for (std::int64_t x = from; x < to; ++x) {
            short& slot = bytes[std::size_t(x - start)];
            if (slot < 0) ++got;
            slot = data[std::size_t(x - a)];
        }
    }
    bool full() const { return got == bytes.size(); }
    GT1000::Bytes result() const { return GT1000::Bytes(bytes.begin(), bytes.end()); }
    void clear() {
        std::fill(bytes.begin(), bytes.end(), short(-1));
        got = 0;
    }

    std::vector<short> bytes;
    std::size_t got = 0;
};

}  // namespace

std::vector<Piece> GT1000::_pieces(std::int64_t address, std::int64_t size,
                                   std::span<const int> cuts) {
    std::vector<Piece> out;
    if (size <= 0) return out;
    std::set<std::int64_t> marks{0, size};
    for (int c : cuts)
        if (c > 0 && c < size) marks.insert(c);
    for (auto it = marks.begin(); std::next(it) != marks.end(); ++it) {
        const std::int64_t end = *std::next(it);
        for (std::int64_t i = *it; i < end; i += gt1000::SYSEX_MAXLEN)
            out.emplace_back(address + i,
                             int(std::min<std::int64_t>(gt1000::SYSEX_MAXLEN, end - i)));
    }
    return out;
}

GT1000::Bytes GT1000::request(std::int64_t address, std::int64_t size, std::span<const int> cuts) {
    Bytes out;
    out.reserve(std::size_t(std::max<std::int64_t>(size, 0)));
    for (const auto& [a, n] : _pieces(address, size, cuts)) {
        Bytes part = _request(a, n);
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

GT1000::Bytes GT1000::_request(std::int64_t address, int size) {
    if (_cache) {
        auto hit = _cache->find({address, size});
        if (hit != _cache->end()) {
            _check_changed();
            return hit->second;
        }
    }
    _keep_unsolicited();
    _check_changed();
    t_->send(sysex::rq1(dev_, address, size));
    Filling piece(size);
    auto deadline = after(timeout);
    while (!piece.full()) {
        const double left = seconds_left(deadline);
        if (left <= 0)
            throw DeviceError(gt1000::msg_read_incomplete(label(), address, piece.got, size));
        auto p = _next_dt1(left);
        if (!p) continue;
        if (!overlaps(p->address, p->data.size(), address, size)) {
            _unsolicited(std::move(*p));
            continue;
        }
        piece.take(address, p->address, p->data);
        deadline = after(timeout);
    }
    _check_changed();
    return piece.result();
}

std::map<Piece, GT1000::Bytes> GT1000::_fetch_many(const std::vector<Piece>& pieces) {
    _keep_unsolicited();
    _check_changed();

    struct InFlight {
        Piece piece;
        Filling filling;
    };
    std::map<Piece, Bytes> out;
    std::vector<InFlight> pending;  // in the order first sent
    std::map<Piece, int> tries;
    std::size_t nxt = 0;
    const double stall = std::min(PIPE_STALL, timeout);
    auto last = Clock::now();

    auto outstanding = [&] {
        std::int64_t sum = 0;
        for (const auto& f : pending) sum += f.piece.second - std::int64_t(f.filling.got);
        return sum;
    };
    auto ask = [&](const Piece& p) { t_->send(sysex::rq1(dev_, p.first, p.second)); };

    while (nxt < pieces.size() || !pending.empty()) {
        while (nxt < pieces.size() && pending.size() < std::size_t(std::max(pipeline, 1)) &&
               (pending.empty() || outstanding() + pieces[nxt].second <= PIPE_BYTES)) {
            ask(pieces[nxt]);
            pending.push_back({pieces[nxt], Filling(pieces[nxt].second)});
            ++nxt;
        }
        const double left =
            std::chrono::duration<double>(last + session_detail::span_of(stall) - Clock::now())
                .count();
        if (left <= 0) {
            for (auto& f : pending) {
                if (++tries[f.piece] > PIPE_RETRIES)
                    throw DeviceError(gt1000::msg_read_incomplete(label(), f.piece.first,
                                                                  f.filling.got, f.piece.second));
                f.filling.clear();
                ask(f.piece);
            }
            last = Clock::now();
            continue;
        }
        auto p = _next_dt1(left);
        if (!p) continue;
        bool hit = false;
        for (auto it = pending.begin(); it != pending.end();) {
            const auto [a, n] = it->piece;
            if (overlaps(p->address, p->data.size(), a, n)) {
                hit = true;
                it->filling.take(a, p->address, p->data);
                if (it->filling.full()) {
                    out.emplace(it->piece, it->filling.result());
                    it = pending.erase(it);
                    continue;
                }
            }
            ++it;
        }
        if (hit) {
            last = Clock::now();
        } else {
            const bool late = std::any_of(out.begin(), out.end(), [&](const auto& e) {
                return overlaps(p->address, p->data.size(), e.first.first, e.first.second);
            });
            // A late answer to a request sent again is dropped without a trace.
            if (!late) _unsolicited(std::move(*p));
        }
        _check_changed();
    }
    return out;
}

void GT1000::_prefetch(const std::vector<Piece>& pieces) {
    if (pipeline == 0 || pieces.empty()) return;
    std::vector<Piece> distinct;
    std::set<Piece> seen;
    for (const Piece& p : pieces)
        if (seen.insert(p).second) distinct.push_back(p);
    try {
        _cache = _fetch_many(distinct);
    } catch (const PatchChanged&) {
        throw;
    } catch (const DeviceError& e) {
        _cache.reset();
        sleep_seconds(0.3);
        _drop_answers(distinct);
        note(std::string("leitura em sequencia falhou (") + e.what() +
             "); lendo um pedido por vez");
    }
}

void GT1000::_drop_answers(const std::vector<Piece>& pieces) {
    // The late replies of the abandoned requests must not be taken for the
    // answers of the reads that follow; what the unit said of its own accord
    // meanwhile (a patch change above all) still belongs to the next poll.
    while (auto msg = t_->receive(0)) {
        auto p = sysex::parse(*msg);
        if (!p || p->kind != sysex::Kind::dt1) continue;
        const bool answer = std::any_of(pieces.begin(), pieces.end(), [&](const Piece& x) {
            return overlaps(p->address, p->data.size(), x.first, x.second);
        });
        if (!answer) _unsolicited(std::move(*p));
    }
}

bool GT1000::wait_ready(int tries) {
    if (settle != 0) sleep_seconds(settle);
    bool answered = false;
    const std::uint8_t question[] = {0};
    for (int i = 0; i < tries; ++i) {
        _keep_unsolicited();
        _check_changed();
        t_->send(sysex::dt1(dev_, gt1000::IS_RQ1_ACCEPT, question));
        const auto deadline = after(0.25);
        std::optional<int> answer;
        while (Clock::now() < deadline) {
            auto p = _next_dt1(std::max(0.01, seconds_left(deadline)));
            if (!p) continue;
            if (p->address == gt1000::IS_RQ1_ACCEPT && !p->data.empty()) {
                answer = p->data[0];
                break;
            }
            _unsolicited(std::move(*p));
        }
        _check_changed();
        if (answer == 1) return true;
        if (answer == 0) {
            answered = true;
            sleep_seconds(0.25);
        }
    }
    if (!answered) throw DeviceError(gt1000::msg_not_ready(label(), tries));
    note("IS_RQ1_ACCEPT: a pedaleira nao liberou a leitura depois de " + std::to_string(tries) +
         " perguntas; lendo assim mesmo");
    return false;
}

}  // namespace zelvane::device
