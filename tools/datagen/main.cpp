// datagen: writes the generated files of the DATA folder from their compact
// description.
//
//   datagen SOURCE-DIR DATA-DIR           write the files into DATA-DIR
//   datagen --check SOURCE-DIR DATA-DIR   generate into a temporary folder
//                                         and compare with DATA-DIR
//
// The check exits non-zero when a committed file differs from what the
// description gives, or when DATA-DIR/specs holds a block file that the
// description no longer has.

#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>

#include "emit.h"
#include "params/spec.h"

namespace {

using namespace zelvane;
namespace fs = std::filesystem;

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_all(const fs::path& dir, const datagen::Files& files) {
    for (const auto& [rel, text] : files) {
        const fs::path p = dir / rel;
        fs::create_directories(p.parent_path());
        params::spec::atomic_write_text(p, text);
    }
}

// Files in data/specs that no generator run writes by itself.
bool hand_written(const std::string& rel) {
    static const std::set<std::string> keep = {"specs/base-addresses.json",
                                               "specs/ChainElement.json"};
    return keep.count(rel) > 0;
}

int check(const fs::path& src, const fs::path& data) {
    const datagen::Files files = datagen::emit(datagen::read_source(src));
    // Written out first, so that the comparison covers the bytes as the
    // generator's own writer puts them on disk.
    std::random_device rd;
    const fs::path tmp = fs::temp_directory_path() / ("zelvane-datagen-" + std::to_string(rd()));
    write_all(tmp, files);
    int problems = 0;
    for (const auto& [rel, text] : files) {
        const fs::path committed = data / rel;
        if (!fs::exists(committed)) {
            std::printf("%s: missing from %s\n", rel.c_str(), data.string().c_str());
            ++problems;
        } else if (read_all(committed) != read_all(tmp / rel)) {
            std::printf("%s: differs from the description\n", rel.c_str());
            ++problems;
        }
    }
    for (const auto& de : fs::directory_iterator(data / "specs")) {
        const std::string rel = "specs/" + de.path().filename().string();
        if (de.path().extension() == ".json" && !files.count(rel) && !hand_written(rel)) {
            std::printf("%s: no longer in the description\n", rel.c_str());
            ++problems;
        }
    }
    fs::remove_all(tmp);
    std::printf("%zu files compared, %d problems\n", files.size(), problems);
    return problems == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 4 && std::string(argv[1]) == "--check") return check(argv[2], argv[3]);
        if (argc != 3) {
            std::fprintf(stderr, "usage: datagen [--check] SOURCE-DIR DATA-DIR\n");
            return 2;
        }
        const datagen::Files files = datagen::emit(datagen::read_source(argv[1]));
        write_all(argv[2], files);
        std::printf("%zu files written to %s\n", files.size(), argv[2]);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "datagen: %s\n", e.what());
        return 1;
    }
}
