#pragma once

// The start of the interface layer, run once before the first widget, and
// the one road of every status-bar message.

#include <QString>

class QStatusBar;

namespace zelvane::ui {

// Switches the translation of widget texts on (nothing in "pt"), then the
// model names of status messages. Any later call changes nothing.
void start_interface();

// From now on show_status translates its message and names the model of the
// unit in use. Any later call changes nothing.
void _status_with_model();

// Every status message of the program: the text is translated, then
// "GT-1000" becomes the model in use (a ZI-1000VUVI says so), then it is
// shown through the status-bar text helper for `timeout` ms (0: until
// replaced). A signal that carries a message connects to a lambda that calls
// this.
void show_status(QStatusBar* bar, const QString& text, int timeout = 0);

namespace testing {
// Sets the mark of _status_with_model until the scope ends.
class ScopedModelNames {
public:
    explicit ScopedModelNames(bool on);
    ~ScopedModelNames();
    ScopedModelNames(const ScopedModelNames&) = delete;
    ScopedModelNames& operator=(const ScopedModelNames&) = delete;

private:
    bool previous_;
};
}  // namespace testing

}  // namespace zelvane::ui
