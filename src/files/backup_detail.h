#pragma once

// What the backup module's topic files share; not for other modules.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/backup.h"

namespace zelvane::files::backup::detail {

using util::json::truthy;

// The bytes as a document's hex list, built in place (a whole unit holds
// some 700 000 of these texts).
Json hex_json(std::span<const std::uint8_t> data);

// The first `limit` entries of a hex list as bytes, as _bytes reads them.
std::vector<std::uint8_t> hex_entries(const Json& data, std::size_t limit);

// "Arquivo inválido: " and the place of a fault in a document: the part, the
// row (counted from 1) and the block, as far as they are given.
std::string invalid_at(std::string_view part, std::optional<std::size_t> row = std::nullopt,
                       std::string_view block = {});

// The extension of a path's last component, lower-cased and without its dot;
// empty when the only dot is the name's first or last character, or there is
// none.
std::string extension(const fs::path& path);

// A decimal whole number: blanks around it and a sign allowed, held at the
// int64 limits beyond them; nothing for any other text.
std::optional<std::int64_t> decimal_text(std::string_view text);

// A JSON value read as a whole number the way the backup files give one: a
// number cut toward zero (held at the int64 limits), true 1, false 0, decimal
// text as decimal_text reads it; nothing for null, lists, objects and other
// text.
std::optional<std::int64_t> whole_number(const Json& v);

// A user slot given as the text of a backup's map key (" 4 " and "03" are
// slot 4 and 3), checked against 1..250. ValueError otherwise.
int slot_of_key(std::string_view key);

// The backup files' image form, shared with the session's own restore.
using device::tsl::image_json;
using device::tsl::image_of;

// One block's bytes and where they go.
struct BlockWrite {
    Address addr = 0;
    std::vector<std::uint8_t> bytes;
};

// One transfer: the session, the caller's progress and cancel callables.
class BackupJob {
public:
    BackupJob(device::GT1000& dev, const Progress& progress, const CancelCheck& cancelled)
        : dev_(dev), progress_(progress), cancelled_(cancelled) {}

    // Raises Cancelled when the caller asks to stop.
    void check() const;
    void report(int done, int total) const {
        if (progress_) progress_(done, total);
    }
    // Reads every block of the table into a row of hex lists, in table order.
    Json read(const BackupTable& table) const;
    // Sends the blocks, asking the cancel predicate before each.
    void write(const std::vector<BlockWrite>& blocks) const;

    device::GT1000& dev() const { return dev_; }

private:
    device::GT1000& dev_;
    const Progress& progress_;
    const CancelCheck& cancelled_;
};

}  // namespace zelvane::files::backup::detail
