#pragma once

// The one way interface texts reach Qt. Every widget, action, item, message
// box and painter text goes through these helpers, which translate it on the
// way in once install_qt() has run in a language other than Portuguese; until
// then, and always in "pt", each helper does exactly what the Qt call it
// stands for does. Qt's setters are not virtual, so the helpers are called in
// place of them at every call site.
//
// For the texts that interface code reads back (labels, buttons, actions,
// list and table items, combo-box items, tab titles) the getters here give
// the Portuguese source text for as long as the object still shows its
// translation, so code compares and stores source texts in every language.
//
// User data (patch, liveset, file, memory and unit names) is never
// translated: it goes to Qt's own setter, marked "// untranslated: <why>".

#include <optional>
#include <type_traits>
#include <utility>

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <QTextOption>
#include <QVariant>

#include "services/i18n.h"

class QAbstractButton;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTabBar;
class QTableWidget;
class QTableWidgetItem;
class QTabWidget;
class QTextEdit;
class QTreeWidgetItem;
class QWidget;

namespace zelvane::ui::i18n {

using services::i18n::current;
using services::i18n::tr;

// Fixes the language of the run and, unless it is "pt", makes the helpers
// translate. Any later call changes nothing.
void install_qt();
bool installed();

// The item data role under which list and table items keep their source text.
inline constexpr int SOURCE_ROLE = Qt::UserRole + 0x1180;

// --------------------------------------------------- source kept ----

// The setter shows the translation and remembers the source; the getter
// gives the source while the object shows its translation, else what it shows
// (after setNum, clear, an edit by the user).
void set_text(QLabel* label, const QString& text);
void set_text(QAbstractButton* button, const QString& text);
void set_text(QAction* action, const QString& text);
void set_text(QListWidgetItem* item, const QString& text);
void set_text(QTableWidgetItem* item, const QString& text);
QString text(const QLabel* label);
QString text(const QAbstractButton* button);
QString text(const QAction* action);
QString text(const QListWidgetItem* item);
QString text(const QTableWidgetItem* item);

// Combo-box items remember which source each shown text stands for (a later
// source with the same translation wins). Texts given as item data count.
void add_item(QComboBox* combo, const QString& text, const QVariant& data = QVariant());
void add_item(QComboBox* combo, const QIcon& icon, const QString& text,
              const QVariant& data = QVariant());
void insert_item(QComboBox* combo, int index, const QString& text,
                 const QVariant& data = QVariant());
void insert_item(QComboBox* combo, int index, const QIcon& icon, const QString& text,
                 const QVariant& data = QVariant());
void add_items(QComboBox* combo, const QStringList& texts);
void set_item_text(QComboBox* combo, int index, const QString& text);
QString current_text(const QComboBox* combo);
QString item_text(const QComboBox* combo, int index);
int find_text(const QComboBox* combo, const QString& text,
              Qt::MatchFlags flags = Qt::MatchExactly | Qt::MatchCaseSensitive);
void set_current_text(QComboBox* combo, const QString& text);

// Tab titles, remembered by the object they were given to: a tab widget's
// own bar answers the translation.
int add_tab(QTabWidget* tabs, QWidget* page, const QString& label);
int add_tab(QTabWidget* tabs, QWidget* page, const QIcon& icon, const QString& label);
int insert_tab(QTabWidget* tabs, int index, QWidget* page, const QString& label);
int insert_tab(QTabWidget* tabs, int index, QWidget* page, const QIcon& icon, const QString& label);
void set_tab_text(QTabWidget* tabs, int index, const QString& label);
QString tab_text(const QTabWidget* tabs, int index);
int add_tab(QTabBar* bar, const QString& label);
int add_tab(QTabBar* bar, const QIcon& icon, const QString& label);
int insert_tab(QTabBar* bar, int index, const QString& label);
int insert_tab(QTabBar* bar, int index, const QIcon& icon, const QString& label);
void set_tab_text(QTabBar* bar, int index, const QString& label);
QString tab_text(const QTabBar* bar, int index);

// A menu entry made from a text: the action shows the translation and its
// text() (above) gives the source. Takes every form of QMenu::addAction that
// begins with a text, or with an icon and a text.
void remember_source(QObject* obj, const QString& source);
template <class... Rest>
QAction* add_action(QMenu* menu, const QString& text, Rest&&... rest) {
    QAction* action = menu->addAction(installed() ? tr(text) : text, std::forward<Rest>(rest)...);
    if (action != nullptr && installed()) remember_source(action, text);
    return action;
}
template <class... Rest>
QAction* add_action(QMenu* menu, const QIcon& icon, const QString& text, Rest&&... rest) {
    QAction* action =
        menu->addAction(icon, installed() ? tr(text) : text, std::forward<Rest>(rest)...);
    if (action != nullptr && installed()) remember_source(action, text);
    return action;
}
// The submenu's title and its menu action's text stay translated.
QMenu* add_menu(QMenu* menu, const QString& title);
QMenu* add_menu(QMenu* menu, const QIcon& icon, const QString& title);

// Objects made with a text: make<QLabel>(text, parent) and the like. The
// first text argument is the source; every text argument is translated. Only
// for the classes whose constructors Qt gives a text here (and the program's
// classes derived from them): a line edit, text edit or tree item keeps the
// text it is made with, untranslated.
void remember_source(QListWidgetItem* item, const QString& source);
void remember_source(QTableWidgetItem* item, const QString& source);

template <class A>
inline constexpr bool is_text_v =
    std::is_same_v<std::decay_t<A>, QString> || std::is_same_v<std::decay_t<A>, const char*> ||
    std::is_same_v<std::decay_t<A>, char*> || std::is_same_v<std::decay_t<A>, const char16_t*>;

template <class A>
decltype(auto) wrap_arg(A&& a) {
    if constexpr (is_text_v<A>) {
        const QString s(std::forward<A>(a));
        return installed() ? tr(s) : s;
    } else {
        return std::forward<A>(a);
    }
}

template <class T>
inline constexpr bool has_text_constructor_v =
    std::is_base_of_v<QLabel, T> || std::is_base_of_v<QPushButton, T> ||
    std::is_base_of_v<QCheckBox, T> || std::is_base_of_v<QRadioButton, T> ||
    std::is_base_of_v<QGroupBox, T> || std::is_base_of_v<QMenu, T> ||
    std::is_base_of_v<QListWidgetItem, T> || std::is_base_of_v<QTableWidgetItem, T> ||
    std::is_base_of_v<QAction, T>;

template <class T, class... A>
T* make(A&&... args) {
    static_assert(has_text_constructor_v<T>, "constructed with its text untranslated");
    std::optional<QString> source;
    (
        [&](const auto& a) {
            if constexpr (is_text_v<decltype(a)>)
                if (!source) source = QString(a);
        }(args),
        ...);
    T* obj = new T(wrap_arg(std::forward<A>(args))...);
    if (source && installed()) remember_source(obj, *source);
    return obj;
}

// ------------------------------------------------- translated only ----

// Their Qt getters give the translation.
void set_tool_tip(QWidget* widget, const QString& text);
void set_window_title(QWidget* widget, const QString& text);
void set_status_tip(QWidget* widget, const QString& text);
void set_whats_this(QWidget* widget, const QString& text);
void set_placeholder_text(QLineEdit* edit, const QString& text);
void set_placeholder_text(QPlainTextEdit* edit, const QString& text);
void set_placeholder_text(QTextEdit* edit, const QString& text);
void set_html(QTextEdit* edit, const QString& text);
void set_plain_text(QTextEdit* edit, const QString& text);
void set_text(QTextEdit* edit, const QString& text);
void set_markdown(QTextEdit* edit, const QString& text);
void append(QTextEdit* edit, const QString& text);
void set_plain_text(QPlainTextEdit* edit, const QString& text);
void append_plain_text(QPlainTextEdit* edit, const QString& text);
void set_title(QGroupBox* box, const QString& title);
void set_title(QMenu* menu, const QString& title);
QAction* add_section(QMenu* menu, const QString& text);
QAction* add_section(QMenu* menu, const QIcon& icon, const QString& text);
void set_tool_tip(QAction* action, const QString& text);
void set_icon_text(QAction* action, const QString& text);
void set_status_tip(QAction* action, const QString& text);
void set_tool_tip(QListWidgetItem* item, const QString& text);
void set_tool_tip(QTableWidgetItem* item, const QString& text);
void set_tool_tip(QTreeWidgetItem* item, int column, const QString& text);
void set_tab_tool_tip(QTabWidget* tabs, int index, const QString& text);
void set_tab_tool_tip(QTabBar* bar, int index, const QString& text);
void set_text(QMessageBox* box, const QString& text);
void set_informative_text(QMessageBox* box, const QString& text);
void set_detailed_text(QMessageBox* box, const QString& text);
QPushButton* add_button(QMessageBox* box, const QString& text, QMessageBox::ButtonRole role);
// Through the status helper of the interface start, which names the model.
void show_message(QStatusBar* bar, const QString& text, int timeout = 0);
void set_horizontal_header_labels(QTableWidget* table, const QStringList& labels);
void set_text(QTreeWidgetItem* item, int column, const QString& text);
void show_tool_tip(const QPoint& pos, const QString& text, QWidget* w = nullptr,
                   const QRect& rect = {}, int msec_display_time = -1);

// ------------------------------------------------ painting, metrics ----

// Measured texts are the translations, so a width fits the text painted.
int horizontal_advance(const QFontMetrics& fm, const QString& text, int len = -1);
qreal horizontal_advance(const QFontMetricsF& fm, const QString& text, int len = -1);
QString elided_text(const QFontMetrics& fm, const QString& text, Qt::TextElideMode mode, int width,
                    int flags = 0);
QString elided_text(const QFontMetricsF& fm, const QString& text, Qt::TextElideMode mode,
                    qreal width, int flags = 0);

}  // namespace zelvane::ui::i18n

namespace zelvane::ui {

// A painter whose drawText shows the translation, for every painter the
// program makes. A painter handed over by Qt (a delegate's) draws as given.
class TranslatingPainter : public QPainter {
public:
    using QPainter::QPainter;

    void drawText(const QPointF& p, const QString& s);
    void drawText(const QPointF& p, const QString& s, int tf, int justification_padding);
    void drawText(const QPoint& p, const QString& s);
    void drawText(int x, int y, const QString& s);
    void drawText(const QRectF& r, int flags, const QString& text, QRectF* br = nullptr);
    void drawText(const QRect& r, int flags, const QString& text, QRect* br = nullptr);
    void drawText(int x, int y, int w, int h, int flags, const QString& text, QRect* br = nullptr);
    void drawText(const QRectF& r, const QString& text, const QTextOption& o = QTextOption());
};

}  // namespace zelvane::ui

namespace zelvane::ui::i18n::testing {

// Sets the installed flag until the scope ends, then puts it back.
class ScopedInstalled {
public:
    explicit ScopedInstalled(bool on);
    ~ScopedInstalled();
    ScopedInstalled(const ScopedInstalled&) = delete;
    ScopedInstalled& operator=(const ScopedInstalled&) = delete;

private:
    bool previous_;
};

}  // namespace zelvane::ui::i18n::testing
