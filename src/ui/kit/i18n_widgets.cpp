#include "ui/kit/i18n_widgets.h"

#include <atomic>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QListWidgetItem>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QTextEdit>
#include <QToolTip>
#include <QTreeWidgetItem>

// The helpers are the one place that calls Qt's text setters directly.

namespace zelvane::ui::i18n {
namespace {

std::atomic<bool> g_installed{false};

constexpr const char* SOURCE_PROPERTY = "_i18n_src";
constexpr const char* ITEMS_MEMORY = "_i18n_items";
constexpr const char* TABS_MEMORY = "_i18n_tabs";

QString in(const QString& s) {
    return installed() ? tr(s) : s;
}

// Shown text -> source text of one combo box or tab object, living as its
// child so that it goes with it. Never pruned.
class TextMemory : public QObject {
public:
    TextMemory(QObject* owner, const char* name) : QObject(owner) { setObjectName(name); }
    QHash<QString, QString> sources;
};

TextMemory* memory(const QObject* owner, const char* name) {
    return owner->findChild<TextMemory*>(QLatin1StringView(name), Qt::FindDirectChildrenOnly);
}

// Records that `shown` stands for `source` and hands `shown` on.
QString remember(QObject* owner, const char* name, const QString& shown, const QString& source) {
    TextMemory* m = memory(owner, name);
    if (m == nullptr) m = new TextMemory(owner, name);
    m->sources.insert(shown, source);
    return shown;
}

QString recall(const QObject* owner, const char* name, const QString& shown) {
    if (!installed()) return shown;
    const TextMemory* m = memory(owner, name);
    if (m == nullptr) return shown;
    return m->sources.value(shown, shown);
}

// A combo-box item text (or text data) on its way in.
QString vis(QComboBox* combo, const QString& t) {
    if (!installed()) return t;
    return remember(combo, ITEMS_MEMORY, tr(t), t);
}
QVariant vis(QComboBox* combo, const QVariant& data) {
    if (data.typeId() != QMetaType::QString) return data;
    return vis(combo, data.toString());
}

QString tab_in(QObject* owner, const QString& label) {
    if (!installed()) return label;
    return remember(owner, TABS_MEMORY, tr(label), label);
}

// The source while `shown` is still its translation, else `shown`.
QString source_or_shown(const QString& shown, const QVariant& source) {
    if (!installed() || !source.isValid()) return shown;
    const QString src = source.toString();
    return shown == tr(src) ? src : shown;
}

template <class Item>
void keep_item_source(Item* item, QAbstractItemModel* model, const QString& source) {
    // The source is not shown, so the view hears nothing of it.
    const QSignalBlocker quiet(model);
    item->setData(SOURCE_ROLE, source);
}

}  // namespace

void install_qt() {
    if (g_installed.load()) return;
    if (current() == "pt") return;
    g_installed.store(true);
}

bool installed() {
    return g_installed.load(std::memory_order_relaxed);
}

void remember_source(QObject* obj, const QString& source) {
    obj->setProperty(SOURCE_PROPERTY, source);
}

void remember_source(QListWidgetItem* item, const QString& source) {
    keep_item_source(item, item->listWidget() ? item->listWidget()->model() : nullptr, source);
}

void remember_source(QTableWidgetItem* item, const QString& source) {
    keep_item_source(item, item->tableWidget() ? item->tableWidget()->model() : nullptr, source);
}

// ------------------------------------------------------- source kept ----

void set_text(QLabel* label, const QString& text) {
    if (installed()) remember_source(label, text);
    label->setText(in(text));
}
void set_text(QAbstractButton* button, const QString& text) {
    if (installed()) remember_source(button, text);
    button->setText(in(text));
}
void set_text(QAction* action, const QString& text) {
    if (installed()) remember_source(action, text);
    action->setText(in(text));
}
void set_text(QListWidgetItem* item, const QString& text) {
    if (installed()) remember_source(item, text);
    item->setText(in(text));
}
void set_text(QTableWidgetItem* item, const QString& text) {
    if (installed()) remember_source(item, text);
    item->setText(in(text));
}

QString text(const QLabel* label) {
    return source_or_shown(label->text(), label->property(SOURCE_PROPERTY));
}
QString text(const QAbstractButton* button) {
    return source_or_shown(button->text(), button->property(SOURCE_PROPERTY));
}
QString text(const QAction* action) {
    return source_or_shown(action->text(), action->property(SOURCE_PROPERTY));
}
QString text(const QListWidgetItem* item) {
    return source_or_shown(item->text(), item->data(SOURCE_ROLE));
}
QString text(const QTableWidgetItem* item) {
    return source_or_shown(item->text(), item->data(SOURCE_ROLE));
}

void add_item(QComboBox* combo, const QString& text, const QVariant& data) {
    const QString shown = vis(combo, text);
    combo->addItem(shown, vis(combo, data));
}
void add_item(QComboBox* combo, const QIcon& icon, const QString& text, const QVariant& data) {
    const QString shown = vis(combo, text);
    combo->addItem(icon, shown, vis(combo, data));
}
void insert_item(QComboBox* combo, int index, const QString& text, const QVariant& data) {
    const QString shown = vis(combo, text);
    combo->insertItem(index, shown, vis(combo, data));
}
void insert_item(QComboBox* combo, int index, const QIcon& icon, const QString& text,
                 const QVariant& data) {
    const QString shown = vis(combo, text);
    combo->insertItem(index, icon, shown, vis(combo, data));
}
void add_items(QComboBox* combo, const QStringList& texts) {
    for (const QString& t : texts) add_item(combo, t);
}
void set_item_text(QComboBox* combo, int index, const QString& text) {
    combo->setItemText(index, vis(combo, text));
}
QString current_text(const QComboBox* combo) {
    return recall(combo, ITEMS_MEMORY, combo->currentText());
}
QString item_text(const QComboBox* combo, int index) {
    return recall(combo, ITEMS_MEMORY, combo->itemText(index));
}
int find_text(const QComboBox* combo, const QString& text, Qt::MatchFlags flags) {
    return combo->findText(in(text), flags);
}
void set_current_text(QComboBox* combo, const QString& text) {
    combo->setCurrentText(in(text));
}

int add_tab(QTabWidget* tabs, QWidget* page, const QString& label) {
    return tabs->addTab(page, tab_in(tabs, label));
}
int add_tab(QTabWidget* tabs, QWidget* page, const QIcon& icon, const QString& label) {
    return tabs->addTab(page, icon, tab_in(tabs, label));
}
int insert_tab(QTabWidget* tabs, int index, QWidget* page, const QString& label) {
    return tabs->insertTab(index, page, tab_in(tabs, label));
}
int insert_tab(QTabWidget* tabs, int index, QWidget* page, const QIcon& icon,
               const QString& label) {
    return tabs->insertTab(index, page, icon, tab_in(tabs, label));
}
void set_tab_text(QTabWidget* tabs, int index, const QString& label) {
    tabs->setTabText(index, tab_in(tabs, label));
}
QString tab_text(const QTabWidget* tabs, int index) {
    return recall(tabs, TABS_MEMORY, tabs->tabText(index));
}
int add_tab(QTabBar* bar, const QString& label) {
    return bar->addTab(tab_in(bar, label));
}
int add_tab(QTabBar* bar, const QIcon& icon, const QString& label) {
    return bar->addTab(icon, tab_in(bar, label));
}
int insert_tab(QTabBar* bar, int index, const QString& label) {
    return bar->insertTab(index, tab_in(bar, label));
}
int insert_tab(QTabBar* bar, int index, const QIcon& icon, const QString& label) {
    return bar->insertTab(index, icon, tab_in(bar, label));
}
void set_tab_text(QTabBar* bar, int index, const QString& label) {
    bar->setTabText(index, tab_in(bar, label));
}
QString tab_text(const QTabBar* bar, int index) {
    return recall(bar, TABS_MEMORY, bar->tabText(index));
}

QMenu* add_menu(QMenu* menu, const QString& title) {
    return menu->addMenu(in(title));
}
QMenu* add_menu(QMenu* menu, const QIcon& icon, const QString& title) {
    return menu->addMenu(icon, in(title));
}

// --------------------------------------------------- translated only ----

void set_tool_tip(QWidget* widget, const QString& text) {
    widget->setToolTip(in(text));
}
void set_window_title(QWidget* widget, const QString& text) {
    widget->setWindowTitle(in(text));
}
void set_status_tip(QWidget* widget, const QString& text) {
    widget->setStatusTip(in(text));
}
void set_whats_this(QWidget* widget, const QString& text) {
    widget->setWhatsThis(in(text));
}
void set_placeholder_text(QLineEdit* edit, const QString& text) {
    edit->setPlaceholderText(in(text));
}
void set_placeholder_text(QPlainTextEdit* edit, const QString& text) {
    edit->setPlaceholderText(in(text));
}
void set_placeholder_text(QTextEdit* edit, const QString& text) {
    edit->setPlaceholderText(in(text));
}
void set_html(QTextEdit* edit, const QString& text) {
    edit->setHtml(in(text));
}
void set_plain_text(QTextEdit* edit, const QString& text) {
    edit->setPlainText(in(text));
}
void set_text(QTextEdit* edit, const QString& text) {
    edit->setText(in(text));
}
void set_markdown(QTextEdit* edit, const QString& text) {
    edit->setMarkdown(in(text));
}
void append(QTextEdit* edit, const QString& text) {
    edit->append(in(text));
}
void set_plain_text(QPlainTextEdit* edit, const QString& text) {
    edit->setPlainText(in(text));
}
void append_plain_text(QPlainTextEdit* edit, const QString& text) {
    edit->appendPlainText(in(text));
}
void set_title(QGroupBox* box, const QString& title) {
    box->setTitle(in(title));
}
void set_title(QMenu* menu, const QString& title) {
    menu->setTitle(in(title));
}
QAction* add_section(QMenu* menu, const QString& text) {
    return menu->addSection(in(text));
}
QAction* add_section(QMenu* menu, const QIcon& icon, const QString& text) {
    return menu->addSection(icon, in(text));
}
void set_tool_tip(QAction* action, const QString& text) {
    action->setToolTip(in(text));
}
void set_icon_text(QAction* action, const QString& text) {
    action->setIconText(in(text));
}
void set_status_tip(QAction* action, const QString& text) {
    action->setStatusTip(in(text));
}
void set_tool_tip(QListWidgetItem* item, const QString& text) {
    item->setToolTip(in(text));
}
void set_tool_tip(QTableWidgetItem* item, const QString& text) {
    item->setToolTip(in(text));
}
void set_tool_tip(QTreeWidgetItem* item, int column, const QString& text) {
    item->setToolTip(column, in(text));
}
void set_tab_tool_tip(QTabWidget* tabs, int index, const QString& text) {
    tabs->setTabToolTip(index, in(text));
}
void set_tab_tool_tip(QTabBar* bar, int index, const QString& text) {
    bar->setTabToolTip(index, in(text));
}
void set_text(QMessageBox* box, const QString& text) {
    box->setText(in(text));
}
void set_informative_text(QMessageBox* box, const QString& text) {
    box->setInformativeText(in(text));
}
void set_detailed_text(QMessageBox* box, const QString& text) {
    box->setDetailedText(in(text));
}
QPushButton* add_button(QMessageBox* box, const QString& text, QMessageBox::ButtonRole role) {
    return box->addButton(in(text), role);
}
void show_message(QStatusBar* bar, const QString& text, int timeout) {
    bar->showMessage(in(text), timeout);
}
void set_horizontal_header_labels(QTableWidget* table, const QStringList& labels) {
    QStringList shown;
    shown.reserve(labels.size());
    for (const QString& label : labels) shown.push_back(in(label));
    table->setHorizontalHeaderLabels(shown);
}
void set_text(QTreeWidgetItem* item, int column, const QString& text) {
    item->setText(column, in(text));
}
void show_tool_tip(const QPoint& pos, const QString& text, QWidget* w, const QRect& rect,
                   int msec_display_time) {
    QToolTip::showText(pos, in(text), w, rect, msec_display_time);
}

// ------------------------------------------------- painting, metrics ----

int horizontal_advance(const QFontMetrics& fm, const QString& text, int len) {
    return fm.horizontalAdvance(in(text), len);
}
qreal horizontal_advance(const QFontMetricsF& fm, const QString& text, int len) {
    return fm.horizontalAdvance(in(text), len);
}
QString elided_text(const QFontMetrics& fm, const QString& text, Qt::TextElideMode mode, int width,
                    int flags) {
    return fm.elidedText(in(text), mode, width, flags);
}
QString elided_text(const QFontMetricsF& fm, const QString& text, Qt::TextElideMode mode,
                    qreal width, int flags) {
    return fm.elidedText(in(text), mode, width, flags);
}

namespace testing {

ScopedInstalled::ScopedInstalled(bool on) : previous_(g_installed.exchange(on)) {}
ScopedInstalled::~ScopedInstalled() {
    g_installed.store(previous_);
}

}  // namespace testing

}  // namespace zelvane::ui::i18n

namespace zelvane::ui {

using i18n::installed;
using i18n::tr;

namespace {
QString painted(const QString& s) {
    return installed() ? tr(s) : s;
}
}  // namespace

void TranslatingPainter::drawText(const QPointF& p, const QString& s) {
    QPainter::drawText(p, painted(s));
}
void TranslatingPainter::drawText(const QPointF& p, const QString& s, int tf,
                                  int justification_padding) {
    QPainter::drawText(p, painted(s), tf, justification_padding);
}
void TranslatingPainter::drawText(const QPoint& p, const QString& s) {
    QPainter::drawText(p, painted(s));
}
void TranslatingPainter::drawText(int x, int y, const QString& s) {
    QPainter::drawText(x, y, painted(s));
}
void TranslatingPainter::drawText(const QRectF& r, int flags, const QString& text, QRectF* br) {
    QPainter::drawText(r, flags, painted(text), br);
}
void TranslatingPainter::drawText(const QRect& r, int flags, const QString& text, QRect* br) {
    QPainter::drawText(r, flags, painted(text), br);
}
void TranslatingPainter::drawText(int x, int y, int w, int h, int flags, const QString& text,
                                  QRect* br) {
    QPainter::drawText(x, y, w, h, flags, painted(text), br);
}
void TranslatingPainter::drawText(const QRectF& r, const QString& text, const QTextOption& o) {
    QPainter::drawText(r, painted(text), o);
}

}  // namespace zelvane::ui
