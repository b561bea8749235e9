// Entry point of EditorZelvane.
//
// The main window does not exist yet: the program loads the parameter
// database from its DATA folder and reports what it found.

#include <cstdio>
#include <exception>

#include "spec.h"

int main() {
    using namespace zelvane;
    try {
        const spec::ParamDatabase& db = spec::load_spec();
        std::size_t params = 0;
        for (const auto& [name, block] : db) params += block.size();
        std::printf("Editor Zelvane: %zu blocos, %zu parametros (DATA: %s)\n", db.size(), params,
                    spec::DATA().string().c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Editor Zelvane: falha ao carregar os dados: %s\n", e.what());
        return 1;
    }
}
