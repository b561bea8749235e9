// Entry point of EditorZelvane.
//
// The main window does not exist yet: the program sets up its application
// object and the Bluetooth central, loads the parameter database from its
// DATA folder and reports what it found.

#include <cstdio>
#include <exception>

#include <QCoreApplication>

#include "params/spec.h"
#include "services/net.h"
#ifdef ZELVANE_HAVE_BLE
#include "device/link/ble_qt.h"
#endif

int main(int argc, char** argv) {
    using namespace zelvane;
    // Before any thread and before libcurl starts: the HTTPS helper's set-up
    // (it drops a TLS key-log request from the environment).
    services::net::init();
    QCoreApplication app(argc, argv);
#ifdef ZELVANE_HAVE_BLE
    // Bluetooth links are built through the Qt central from here on; it needs
    // the application object above.
    device::ble::install_qt_central();
#endif
    try {
        const params::spec::ParamDatabase& db = params::spec::load_spec();
        std::size_t params = 0;
        for (const auto& [name, block] : db) params += block.size();
        std::printf("Editor Zelvane: %zu blocos, %zu parametros (DATA: %s)\n", db.size(), params,
                    params::spec::DATA().string().c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Editor Zelvane: falha ao carregar os dados: %s\n", e.what());
        return 1;
    }
}
