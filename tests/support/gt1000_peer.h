#pragma once

// The one door the tests and benchmarks have into a session's private state
// and helpers: the session declares this class its friend, and nothing else
// reaches past the public face.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "device/session/gt1000.h"

namespace zelvane::device {

class GT1000TestPeer {
public:
    explicit GT1000TestPeer(GT1000& s) : s_(s) {}

    // ------------------------------------------------------------ state
    auto& ctx() const { return s_.ctx; }
    auto& _cache() const { return s_._cache; }
    auto& _assign_blocks() const { return s_._assign_blocks; }
    auto& _assign_defer() const { return s_._assign_defer; }
    auto& unsolicited() const { return s_.unsolicited; }
    bool& _patch_seen() const { return s_._patch_seen; }
    auto& _sent_number() const { return s_._sent_number; }
    std::vector<std::string>& skipped() const { return s_.skipped_; }
    int& PIPE_BYTES() const { return s_.PIPE_BYTES; }
    double& PIPE_STALL() const { return s_.PIPE_STALL; }

    // ---------------------------------------------------------- helpers
    void _keep_unsolicited() const { s_._keep_unsolicited(); }
    void _unsolicited(sysex::ParsedSysex p) const { s_._unsolicited(std::move(p)); }
    void _check_changed() const { s_._check_changed(); }
    static std::vector<Piece> _pieces(std::int64_t address, std::int64_t size,
                                      std::span<const int> cuts = {}) {
        return GT1000::_pieces(address, size, cuts);
    }
    GT1000::Bytes _request(std::int64_t address, int size) const {
        return s_._request(address, size);
    }
    auto _fetch_many(const std::vector<Piece>& pieces) const { return s_._fetch_many(pieces); }
    void _prefetch(const std::vector<Piece>& pieces) const { s_._prefetch(pieces); }
    auto _mdly(const GT1000::Area& area) const { return s_._mdly(area); }
    std::vector<Piece> _patch_pieces(const GT1000::Area& area, bool light = false) const {
        return s_._patch_pieces(area, light);
    }
    void _write_assign(int inst, const GT1000::Area& area,
                       const std::vector<AssignEdit>& edits) const {
        s_._write_assign(inst, area, edits);
    }
    std::int64_t _area_address(std::string_view section, std::int64_t offset,
                               const GT1000::Area& area) const {
        return s_._area_address(section, offset, area);
    }

private:
    GT1000& s_;
};

// The peer of a session: peer(s)._cache() ...
inline GT1000TestPeer peer(GT1000& s) {
    return GT1000TestPeer(s);
}

}  // namespace zelvane::device
