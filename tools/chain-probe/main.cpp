// Shows how the chain topology reads an order and what a move makes of it.
//
//   chain-probe [--links MAIN=1,SUB=1,SR=0] [--move SRC DST] [ORDER...]
//
// Prints the ChainIds of ORDER (CHAIN ELEMENT numbers, separated by blanks or
// commas; the default order when none is given) on one line; with --move,
// a second line with the new order, or "refused". Links left out of --links
// keep their defaults.

#include <charconv>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "ui/logic/chain_topology.h"

namespace chain = zelvane::ui::chain;

namespace {

int usage(const std::string& problem) {
    std::cerr << "chain-probe: " << problem << "\n"
              << "usage: chain-probe [--links MAIN=1,SUB=1,SR=0] [--move SRC DST] [ORDER...]\n";
    return 2;
}

std::vector<std::string> comma_split(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');)
        if (!part.empty()) out.push_back(part);
    return out;
}

std::optional<int> number(std::string_view s) {
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

bool read_links(const std::string& text, chain::StereoLinks& links) {
    for (const std::string& item : comma_split(text)) {
        const auto eq = item.find('=');
        if (eq == std::string::npos) return false;
        const std::string key = item.substr(0, eq), value = item.substr(eq + 1);
        if (value != "0" && value != "1") return false;
        const bool on = value == "1";
        if (key == "MAIN")
            links.main = on;
        else if (key == "SUB")
            links.sub = on;
        else if (key == "SR")
            links.sr = on;
        else
            return false;
    }
    return true;
}

template <class List>
std::string joined(const List& items) {
    std::ostringstream out;
    for (const auto& item : items) out << (out.tellp() > 0 ? " " : "") << item;
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    chain::StereoLinks links;
    std::optional<std::pair<std::string, std::string>> move;
    chain::ChainOrder order;
    bool given = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--links") {
            if (i + 1 >= argc || !read_links(argv[++i], links)) return usage("bad --links");
        } else if (arg == "--move") {
            if (i + 2 >= argc) return usage("--move needs SRC and DST");
            move = {argv[i + 1], argv[i + 2]};
            i += 2;
        } else {
            for (const std::string& part : comma_split(arg)) {
                const std::optional<int> v = number(part);
                if (!v) return usage("not a number: " + part);
                order.push_back(*v);
            }
            given = true;
        }
    }
    if (!given) order.assign(chain::INITIAL_ORDER.begin(), chain::INITIAL_ORDER.end());

    std::cout << joined(chain::ids(order, links)) << "\n";
    if (move) {
        if (chain::can_move(order, move->first, move->second, links))
            std::cout << joined(chain::move(order, move->first, move->second, links)) << "\n";
        else
            std::cout << "refused\n";
    }
    return 0;
}
