#pragma once

// A DATA folder of the test's own with translation tables in its "i18n"
// subfolder. While it lives, the program reads its data there and starts
// with empty translation caches; at scope end the folder it replaced is back.

#include <optional>
#include <string>
#include <utility>

#include "services/i18n.h"
#include "support/test_support.h"
#include "util/paths.h"

namespace zelvane::testsupport {

class TableFolder {
public:
    TableFolder() : folder_(std::in_place, dir_.path()) { services::i18n::testing::clear_caches(); }
    ~TableFolder() {
        folder_.reset();
        services::i18n::testing::clear_caches();
    }
    TableFolder(const TableFolder&) = delete;
    TableFolder& operator=(const TableFolder&) = delete;

    // Writes <lang>.json with exactly these bytes.
    void write(const std::string& lang, const std::string& bytes) const {
        write_file(dir_ / ("i18n/" + lang + ".json"), bytes);
    }
    const fs::path& path() const { return dir_.path(); }

private:
    TempDir dir_;
    std::optional<util::paths::ScopedDataDir> folder_;
};

}  // namespace zelvane::testsupport
