// netprobe URL [--timeout S]: one GET through the program's HTTPS helper, as
// the self-test's connection check makes it. Prints the status and the size
// of the body, or the failure as the self-test reports it: the short sentence,
// " | ", and the stored text of the last failure.

#include <cstdio>
#include <exception>
#include <string>

#include "services/branding.h"
#include "services/net.h"

namespace net = zelvane::services::net;

int main(int argc, char** argv) {
    net::init();
    std::string url;
    double timeout = 20;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--timeout" && i + 1 < argc) {
            try {
                timeout = std::stod(argv[++i]);
            } catch (const std::exception&) {
                url.clear();
                break;
            }
        } else if (url.empty() && !arg.starts_with("--")) {
            url = arg;
        } else {
            url.clear();
            break;
        }
    }
    if (url.empty() || !(timeout > 0)) {
        std::fprintf(stderr, "uso: netprobe URL [--timeout S]\n");
        return 2;
    }
    net::Request req(url);
    req.headers = {
        {"User-Agent", "EditorZelvane/" + std::string(zelvane::services::branding::APP_VERSION)}};
    try {
        const net::Response r = net::urlopen(req, timeout);
        std::printf("%ld %zu bytes\n", r.status, r.body.size());
        return 0;
    } catch (const std::exception& e) {
        std::printf("%s | %s\n", net::describe(e).c_str(), net::last_error().c_str());
        return 1;
    }
}
