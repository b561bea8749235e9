#pragma once

// Widget tests in a language with a small table of their own: S texts are
// Portuguese sources, T texts their translations.

#include <string>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>

#include "services/i18n.h"
#include "services/i18n_support.h"
#include "ui/kit/i18n_widgets.h"

namespace zelvane::testsupport {

inline const std::string KIT_TABLE = R"({
    "Salvar": "Save",
    "Gravar": "Save",
    "Abrir": "Open",
    "Dica": "Hint",
    "Canal": "Channel",
    "Um texto bem longo para medir": "A much longer text, to be measured and elided in pixels",
    "A GT-1000 fez RESET DE FÁBRICA: relendo tudo...":
        "The GT-1000 did a FACTORY RESET: reading everything again...",
    "Conecte a GT-1000 ou ZI-1000VUVI para abrir os patches da pedaleira.":
        "Connect the GT-1000 or ZI-1000VUVI to open the unit's patches."
})";

// The run speaks `lang` (with KIT_TABLE as its table) and the helpers
// translate unless the language is "pt".
class KitLanguage {
public:
    explicit KitLanguage(const std::string& lang = "en")
        : language_(lang), installed_(lang != "pt") {
        tables_.write(lang, KIT_TABLE);
    }

private:
    TableFolder tables_;
    services::i18n::testing::ScopedLanguage language_;
    ui::i18n::testing::ScopedInstalled installed_;
};

// Runs the event loop until `done` holds or `ms` milliseconds have passed.
template <class F>
bool wait_until(F&& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

}  // namespace zelvane::testsupport
