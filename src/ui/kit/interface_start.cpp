#include "ui/kit/interface_start.h"

#include <atomic>

#include "params/models.h"
#include "ui/kit/i18n_widgets.h"

namespace zelvane::ui {
namespace {
std::atomic<bool> g_model_names{false};
}  // namespace

void start_interface() {
    i18n::install_qt();
    _status_with_model();
}

void _status_with_model() {
    g_model_names.store(true);
}

void show_status(QStatusBar* bar, const QString& text, int timeout) {
    // Tables are keyed by the Portuguese text as written, with GT-1000, so
    // the model name is adjusted in the translation.
    const QString shown = g_model_names.load() ? params::models::localize(i18n::tr(text)) : text;
    i18n::show_message(bar, shown, timeout);
}

namespace testing {
ScopedModelNames::ScopedModelNames(bool on) : previous_(g_model_names.exchange(on)) {}
ScopedModelNames::~ScopedModelNames() {
    g_model_names.store(previous_);
}
}  // namespace testing

}  // namespace zelvane::ui
