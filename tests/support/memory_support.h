#pragma once

// What the tests of the memory areas, the slot backups and the small settings
// share: a session over the recording test link to a simulated unit that
// works from the real DATA folder, with its liveset block layout.

#include <string>
#include <vector>

#include "files/tsl.h"
#include "support/gt1000_peer.h"
#include "support/session_support.h"

namespace zelvane::device::sessiontest {

class RealDataSession : public SessionTest {
protected:
    void SetUp() override { use_data(testsupport::real_data()); }

    // An identified session, so that its model is the simulated one's.
    std::unique_ptr<GT1000> identified(std::string model = "GT-1000") {
        auto s = open(std::move(model));
        s->identify();
        return s;
    }

    // A whole image with every byte made from the block's place and `seed`.
    static files::tsl::RawPatchImage pattern(int seed) {
        files::tsl::RawPatchImage out;
        int k = 0;
        for (const RawBlock& b : gt1000::raw_blocks()) {
            std::vector<std::uint8_t> bytes(b.length);
            for (std::size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = std::uint8_t((seed * 31 + k * 7 + int(i)) % 128);
            out.insert_or_assign(b.name, std::move(bytes));
            ++k;
        }
        return out;
    }

    // Puts an image straight into the simulated unit's memory of an area.
    void store(GT1000& s, const GT1000::Area& area, const files::tsl::RawPatchImage& image) {
        for (const RawBlock& b : gt1000::raw_blocks())
            if (const auto* v = image.get(b.name))
                sim->write(peer(s)._area_address(b.section, b.offset, area), *v);
    }

    // The DT1s sent after the first `skip` messages.
    std::vector<sysex::ParsedSysex> writes_from(std::size_t skip) const {
        std::vector<sysex::ParsedSysex> out;
        const auto all = link->sent();
        for (std::size_t i = skip; i < all.size(); ++i) {
            auto p = sysex::parse(all[i]);
            if (p && p->kind == sysex::Kind::dt1) out.push_back(*p);
        }
        return out;
    }
};

}  // namespace zelvane::device::sessiontest
