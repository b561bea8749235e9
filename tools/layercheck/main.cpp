// Checks the layering of src/: every `#include "…"` of a source file must
// point into its own layer or a layer below it, and no two folders may
// include each other, directly or round a longer cycle.
//
//   layercheck <src folder> <layer folder>...   (lowest layer first)
//
// A layer is a folder relative to src/ ("util", "ui/logic"); a file belongs
// to the longest layer folder its path begins with. Prints one line per fault
// ("file:line: ...") and exits with 1 when there is any.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Layers {
    std::vector<std::string> folders;  // lowest first

    // The rank of the layer holding `rel` (a path relative to src/), or none.
    std::optional<std::size_t> rank_of(const std::string& rel) const {
        std::optional<std::size_t> best;
        std::size_t best_len = 0;
        for (std::size_t i = 0; i < folders.size(); ++i) {
            const std::string& f = folders[i];
            if (rel.size() > f.size() && rel.compare(0, f.size(), f) == 0 && rel[f.size()] == '/' &&
                f.size() >= best_len) {
                best = i;
                best_len = f.size();
            }
        }
        return best;
    }
};

struct Include {
    std::string from;  // file, relative to src/
    int line;
    std::string to;  // the included path as written
};

// The path of a line `#include "path"` (blanks allowed around '#' and
// before the quote), or nothing.
std::optional<std::string> quoted_include(std::string_view line) {
    const auto skip_blanks = [&] {
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
    };
    skip_blanks();
    if (line.empty() || line.front() != '#') return std::nullopt;
    line.remove_prefix(1);
    skip_blanks();
    constexpr std::string_view directive = "include";
    if (line.substr(0, directive.size()) != directive) return std::nullopt;
    line.remove_prefix(directive.size());
    skip_blanks();
    if (line.empty() || line.front() != '"') return std::nullopt;
    line.remove_prefix(1);
    const auto end = line.find('"');
    if (end == std::string_view::npos || end == 0) return std::nullopt;
    return std::string(line.substr(0, end));
}

std::string parent(const std::string& rel) {
    const auto slash = rel.rfind('/');
    return slash == std::string::npos ? std::string() : rel.substr(0, slash);
}

// Every cycle of the folder graph, each as the folders round it, found by a
// depth-first walk that reports a back edge's loop once.
std::vector<std::vector<std::string>> cycles(
    const std::map<std::string, std::set<std::string>>& graph) {
    std::vector<std::vector<std::string>> found;
    std::map<std::string, int> state;  // 1 on the path, 2 done
    std::vector<std::string> path;
    std::set<std::vector<std::string>> seen;
    auto visit = [&](auto&& self, const std::string& node) -> void {
        state[node] = 1;
        path.push_back(node);
        if (const auto it = graph.find(node); it != graph.end()) {
            for (const std::string& next : it->second) {
                if (state[next] == 1) {
                    auto start = std::find(path.begin(), path.end(), next);
                    std::vector<std::string> loop(start, path.end());
                    std::vector<std::string> key = loop;
                    std::sort(key.begin(), key.end());
                    if (seen.insert(key).second) found.push_back(loop);
                } else if (state[next] == 0) {
                    self(self, next);
                }
            }
        }
        path.pop_back();
        state[node] = 2;
    };
    for (const auto& [node, _] : graph)
        if (state[node] == 0) visit(visit, node);
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: layercheck <src folder> <layer folder>... (lowest first)\n";
        return 2;
    }
    const fs::path root = argv[1];
    if (!fs::is_directory(root)) {
        std::cerr << "layercheck: not a folder: " << root.string() << "\n";
        return 2;
    }
    Layers layers;
    for (int i = 2; i < argc; ++i) layers.folders.emplace_back(argv[i]);

    std::vector<Include> includes;
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        const std::string ext = entry.path().extension().string();
        if (ext != ".h" && ext != ".cpp") continue;
        files.push_back(fs::relative(entry.path(), root).generic_string());
    }
    std::sort(files.begin(), files.end());
    for (const std::string& rel : files) {
        std::ifstream in(root / rel);
        std::string text;
        int line = 0;
        while (std::getline(in, text)) {
            ++line;
            if (auto path = quoted_include(text)) includes.push_back({rel, line, *path});
        }
    }

    int faults = 0;
    std::map<std::string, std::set<std::string>> graph;
    std::map<std::pair<std::string, std::string>, const Include*> first_edge;
    for (const std::string& rel : files) {
        if (!layers.rank_of(rel) && rel.find('/') != std::string::npos) {
            std::cout << rel << ":1: folder '" << parent(rel) << "' is in no layer\n";
            ++faults;
        }
    }
    for (const Include& inc : includes) {
        // Only includes of our own sources take part; a library's quoted
        // header is none of the layering's business.
        if (!fs::exists(root / inc.to)) continue;
        const auto from = layers.rank_of(inc.from);
        const auto to = layers.rank_of(inc.to);
        if (from && to && *to > *from) {
            std::cout << inc.from << ":" << inc.line << ": includes \"" << inc.to
                      << "\" from layer " << layers.folders[*to] << ", above its own layer "
                      << layers.folders[*from] << "\n";
            ++faults;
        }
        const std::string a = parent(inc.from), b = parent(inc.to);
        if (a != b) {
            graph[a].insert(b);
            first_edge.try_emplace({a, b}, &inc);
        }
    }
    for (const auto& loop : cycles(graph)) {
        std::string round;
        for (const std::string& f : loop) round += f + " -> ";
        round += loop.front();
        const Include* edge = first_edge.at({loop.back(), loop.front()});
        std::cout << edge->from << ":" << edge->line << ": includes \"" << edge->to
                  << "\", closing the folder cycle " << round << "\n";
        ++faults;
    }
    if (faults) {
        std::cout << faults << (faults == 1 ? " fault\n" : " faults\n");
        return 1;
    }
    std::cout << "layers ok: " << files.size() << " files, " << includes.size() << " includes\n";
    return 0;
}
