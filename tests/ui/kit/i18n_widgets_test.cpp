#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>

#include "ui/kit/i18n_widgets.h"
#include "ui/kit/kit_support.h"

namespace zelvane::ui::i18n {
namespace {

const QString S = QStringLiteral("Salvar");
const QString T = QStringLiteral("Save");
const QString S1 = QStringLiteral("Abrir");
const QString T1 = QStringLiteral("Open");
const QString S2 = QStringLiteral("Canal");
const QString T2 = QStringLiteral("Channel");

template <class O>
constexpr bool keeps_source = requires(O* o) {
    i18n::set_text(o, QString());
    { i18n::text(o) } -> std::same_as<QString>;
};
static_assert(keeps_source<QLabel> && keeps_source<QPushButton> && keeps_source<QCheckBox> &&
              keeps_source<QRadioButton> && keeps_source<QToolButton> && keeps_source<QAction> &&
              keeps_source<QListWidgetItem> && keeps_source<QTableWidgetItem>);
// What the user types, and what the program writes into a line edit, is
// never translated: there is no helper to do it.
template <class O>
constexpr bool has_setter = requires(O* o) {
    i18n::set_text(o, QString());
};
static_assert(!has_setter<QLineEdit>);
static_assert(!has_text_constructor_v<QLineEdit> && !has_text_constructor_v<QTextEdit> &&
              !has_text_constructor_v<QPlainTextEdit> && !has_text_constructor_v<QTreeWidgetItem>);

class Kit : public ::testing::Test {
protected:
    testsupport::KitLanguage language_;
};

// Each keep-source kind, given S: it shows T and answers S.
template <class O>
void expect_keeps_source(O* o, const char* what) {
    i18n::set_text(o, S);
    EXPECT_EQ(o->text(), T) << what;
    EXPECT_EQ(i18n::text(o), S) << what;
}

TEST_F(Kit, KeepSourceSettersShowTheTranslationAndGiveTheSource) {
    QLabel label;
    QPushButton push;
    QCheckBox check;
    QRadioButton radio;
    QToolButton tool;
    QAction action;
    QListWidget list;
    auto* list_item = new QListWidgetItem(&list);
    QTableWidget table(1, 1);
    auto* table_item = new QTableWidgetItem;
    table.setItem(0, 0, table_item);
    QListWidgetItem loose_item;
    expect_keeps_source(&label, "label");
    expect_keeps_source(&push, "push button");
    expect_keeps_source(&check, "check box");
    expect_keeps_source(&radio, "radio button");
    expect_keeps_source(&tool, "tool button");
    expect_keeps_source(&action, "action");
    expect_keeps_source(list_item, "list item");
    expect_keeps_source(table_item, "table item");
    expect_keeps_source(&loose_item, "list item outside a list");
}

TEST_F(Kit, SourceComesBackOnlyWhileTheTranslationIsShown) {
    QLabel label;
    i18n::set_text(&label, S);
    label.setNum(42);
    EXPECT_EQ(i18n::text(&label), "42");
    i18n::set_text(&label, S);
    label.clear();
    EXPECT_EQ(i18n::text(&label), "");

    i18n::set_text(&label, QStringLiteral("Sem tradução"));
    EXPECT_EQ(label.text(), "Sem tradução");
    EXPECT_EQ(i18n::text(&label), "Sem tradução");
    i18n::set_text(&label, QString());
    EXPECT_EQ(i18n::text(&label), "");

    QListWidget list;
    auto* item = new QListWidgetItem(&list);
    i18n::set_text(item, S);
    item->setData(Qt::EditRole, QStringLiteral("Meu nome"));  // the user's edit
    EXPECT_EQ(i18n::text(item), "Meu nome");
    item->setData(Qt::EditRole, T);
    EXPECT_EQ(i18n::text(item), S);

    // Two sources with one translation: each object answers its own.
    QLabel a, b;
    i18n::set_text(&a, S);
    i18n::set_text(&b, QStringLiteral("Gravar"));
    EXPECT_EQ(a.text(), b.text());
    EXPECT_EQ(i18n::text(&a), S);
    EXPECT_EQ(i18n::text(&b), "Gravar");
}

TEST_F(Kit, RememberingAnItemsSourceIsNoChangeTheViewHears) {
    QListWidget list;
    auto* item = new QListWidgetItem(&list);
    int list_changes = 0;
    QObject::connect(&list, &QListWidget::itemChanged, [&] { ++list_changes; });
    i18n::set_text(item, S);
    EXPECT_EQ(list_changes, 1);

    QTableWidget table(1, 1);
    auto* cell = new QTableWidgetItem;
    table.setItem(0, 0, cell);
    int table_changes = 0;
    QObject::connect(&table, &QTableWidget::itemChanged, [&] { ++table_changes; });
    i18n::set_text(cell, S);
    EXPECT_EQ(table_changes, 1);
}

TEST_F(Kit, MadeWithATextShowsTheTranslation) {
    QWidget parent;
    auto* label = make<QLabel>(S, &parent);
    auto* push = make<QPushButton>(QIcon(), "Abrir", &parent);
    auto* check = make<QCheckBox>(S2, &parent);
    auto* radio = make<QRadioButton>(S, &parent);
    auto* action = make<QAction>(QIcon(), S1, &parent);
    EXPECT_EQ(label->parent(), &parent);
    EXPECT_EQ(label->text(), T);
    EXPECT_EQ(i18n::text(label), S);
    EXPECT_EQ(push->text(), T1);
    EXPECT_EQ(i18n::text(push), S1);
    EXPECT_EQ(i18n::text(check), S2);
    EXPECT_EQ(radio->text(), T);
    EXPECT_EQ(action->text(), T1);
    EXPECT_EQ(i18n::text(action), S1);

    QListWidget list;
    auto* list_item = make<QListWidgetItem>(QIcon(), S, &list);
    EXPECT_EQ(list.item(0), list_item);
    EXPECT_EQ(list_item->text(), T);
    EXPECT_EQ(i18n::text(list_item), S);
    std::unique_ptr<QTableWidgetItem> cell(make<QTableWidgetItem>(S2));
    EXPECT_EQ(cell->text(), T2);
    EXPECT_EQ(i18n::text(cell.get()), S2);

    auto* box = make<QGroupBox>(S, &parent);
    auto* menu = make<QMenu>(S1, &parent);
    EXPECT_EQ(box->title(), T);
    EXPECT_EQ(menu->title(), T1);

    // Made without a text: nothing translated, nothing kept.
    auto* plain = make<QLabel>(&parent);
    EXPECT_FALSE(plain->property("_i18n_src").isValid());

    // Classes outside the list keep the text they are made with.
    QLineEdit edit(S);
    QTextEdit text_edit(S);
    EXPECT_EQ(edit.text(), S);
    EXPECT_EQ(text_edit.toPlainText(), S);
    i18n::set_plain_text(&text_edit, S);
    EXPECT_EQ(text_edit.toPlainText(), T);
}

TEST_F(Kit, MenusTranslateTheirEntries) {
    QMenu menu;
    QAction* a = add_action(&menu, S);
    QAction* b = add_action(&menu, QIcon(), S1);
    int hits = 0;
    QAction* c = add_action(&menu, S2, &menu, [&] { ++hits; });
    EXPECT_EQ(a->text(), T);
    EXPECT_EQ(i18n::text(a), S);
    EXPECT_EQ(b->text(), T1);
    EXPECT_EQ(i18n::text(b), S1);
    EXPECT_EQ(i18n::text(c), S2);
    c->trigger();
    EXPECT_EQ(hits, 1);
    ASSERT_EQ(menu.actions().size(), 3);

    QMenu* sub = add_menu(&menu, S);
    EXPECT_EQ(sub->title(), T);
    EXPECT_EQ(sub->menuAction()->text(), T);
    QMenu* sub2 = add_menu(&menu, QIcon(), S1);
    EXPECT_EQ(sub2->title(), T1);
}

TEST_F(Kit, ComboItemsGiveTheirSources) {
    QComboBox combo;
    add_items(&combo, {S1, S2});
    EXPECT_EQ(combo.itemText(0), T1);
    EXPECT_EQ(combo.itemText(1), T2);
    combo.setCurrentIndex(1);
    EXPECT_EQ(current_text(&combo), S2);
    EXPECT_EQ(item_text(&combo, 0), S1);
    EXPECT_EQ(find_text(&combo, S1), 0);
    set_current_text(&combo, S1);
    EXPECT_EQ(combo.currentIndex(), 0);

    // Text data is shown translated and recorded like the item text.
    add_item(&combo, S, S1);
    EXPECT_EQ(combo.itemData(2), QVariant(T1));
    insert_item(&combo, 0, QIcon(), QStringLiteral("Dica"), 7);
    EXPECT_EQ(combo.itemText(0), "Hint");
    EXPECT_EQ(item_text(&combo, 0), "Dica");
    EXPECT_EQ(combo.itemData(0), QVariant(7));
    set_item_text(&combo, 0, S2);
    EXPECT_EQ(item_text(&combo, 0), S2);

    // Two sources with one translation: the later one wins.
    QComboBox same;
    add_item(&same, S);
    add_item(&same, QStringLiteral("Gravar"));
    same.setCurrentIndex(0);
    EXPECT_EQ(current_text(&same), "Gravar");

    // Entries outlive the items: a visible text given some other way finds
    // the source recorded before.
    QComboBox cleared;
    add_item(&cleared, S);
    cleared.clear();
    cleared.insertItems(0, {T});  // untranslated: Qt's own call, as the test needs
    EXPECT_EQ(current_text(&cleared), S);
}

TEST_F(Kit, EditableComboTypedTextIsTheSourceOnlyWhenItIsATranslation) {
    QComboBox combo;
    combo.setEditable(true);
    add_items(&combo, {S1, S2});
    combo.setCurrentIndex(-1);
    combo.lineEdit()->setText(T1);  // untranslated: what the user typed
    EXPECT_EQ(current_text(&combo), S1);
    combo.lineEdit()->setText(QStringLiteral("Outro"));  // untranslated: typed
    EXPECT_EQ(current_text(&combo), "Outro");
}

TEST_F(Kit, TabWidgetAndTabBarEachKeepTheirOwnTitles) {
    QTabWidget tabs;
    add_tab(&tabs, new QWidget, S);
    add_tab(&tabs, new QWidget, QIcon(), S1);
    insert_tab(&tabs, 0, new QWidget, QStringLiteral("Dica"));
    EXPECT_EQ(tabs.tabText(1), T);
    EXPECT_EQ(tab_text(&tabs, 1), S);
    EXPECT_EQ(tab_text(&tabs, 0), "Dica");
    EXPECT_EQ(tab_text(tabs.tabBar(), 1), T) << "the inner bar was given the translation";
    set_tab_text(&tabs, 2, S2);
    EXPECT_EQ(tabs.tabText(2), T2);
    EXPECT_EQ(tab_text(&tabs, 2), S2);

    QTabBar bar;
    add_tab(&bar, S);
    insert_tab(&bar, 0, QIcon(), S1);
    EXPECT_EQ(bar.tabText(1), T);
    EXPECT_EQ(tab_text(&bar, 1), S);
    EXPECT_EQ(tab_text(&bar, 0), S1);
    set_tab_text(&bar, 0, S2);
    EXPECT_EQ(tab_text(&bar, 0), S2);
}

TEST_F(Kit, TranslateOnlySettersShowAndGiveTheTranslation) {
    QWidget widget;
    QLineEdit line;
    QPlainTextEdit plain;
    QTextEdit rich;
    QGroupBox box;
    QMenu menu;
    QAction action;
    QListWidgetItem list_item;
    QTableWidgetItem table_item;
    QTreeWidgetItem tree_item;
    QTabWidget tabs;
    for (int i = 0; i < 3; ++i) tabs.addTab(new QWidget, QString());
    QTabBar bar;
    bar.addTab(QString());
    QMessageBox message;
    QPushButton* button = nullptr;

    struct Case {
        const char* what;
        std::function<void()> set;
        std::function<QString()> get;
    };
    const std::vector<Case> cases = {
        {"tooltip", [&] { set_tool_tip(&widget, S); }, [&] { return widget.toolTip(); }},
        {"window title", [&] { set_window_title(&widget, S); },
         [&] { return widget.windowTitle(); }},
        {"status tip", [&] { set_status_tip(&widget, S); }, [&] { return widget.statusTip(); }},
        {"what's this", [&] { set_whats_this(&widget, S); }, [&] { return widget.whatsThis(); }},
        {"line placeholder", [&] { set_placeholder_text(&line, S); },
         [&] { return line.placeholderText(); }},
        {"plain placeholder", [&] { set_placeholder_text(&plain, S); },
         [&] { return plain.placeholderText(); }},
        {"rich placeholder", [&] { set_placeholder_text(&rich, S); },
         [&] { return rich.placeholderText(); }},
        {"html", [&] { set_html(&rich, "<b>" + S + "</b>"); }, [&] { return rich.toPlainText(); }},
        {"rich plain", [&] { set_plain_text(&rich, S); }, [&] { return rich.toPlainText(); }},
        {"rich text", [&] { set_text(&rich, S); }, [&] { return rich.toPlainText(); }},
        {"markdown", [&] { set_markdown(&rich, S); }, [&] { return rich.toPlainText(); }},
        {"append",
         [&] {
             rich.clear();
             i18n::append(&rich, S);
         },
         [&] { return rich.toPlainText(); }},
        {"plain text", [&] { set_plain_text(&plain, S); }, [&] { return plain.toPlainText(); }},
        {"append plain",
         [&] {
             plain.clear();
             append_plain_text(&plain, S);
         },
         [&] { return plain.toPlainText(); }},
        {"group title", [&] { set_title(&box, S); }, [&] { return box.title(); }},
        {"menu title", [&] { set_title(&menu, S); }, [&] { return menu.title(); }},
        {"section", [&] { add_section(&menu, S); }, [&] { return menu.actions().last()->text(); }},
        {"icon section", [&] { add_section(&menu, QIcon(), S); },
         [&] { return menu.actions().last()->text(); }},
        {"action tooltip", [&] { set_tool_tip(&action, S); }, [&] { return action.toolTip(); }},
        {"action icon text", [&] { set_icon_text(&action, S); }, [&] { return action.iconText(); }},
        {"action status tip", [&] { set_status_tip(&action, S); },
         [&] { return action.statusTip(); }},
        {"list item tip", [&] { set_tool_tip(&list_item, S); },
         [&] { return list_item.toolTip(); }},
        {"table item tip", [&] { set_tool_tip(&table_item, S); },
         [&] { return table_item.toolTip(); }},
        {"tree item tip", [&] { set_tool_tip(&tree_item, 2, S); },
         [&] { return tree_item.toolTip(2); }},
        {"tree item text", [&] { set_text(&tree_item, 1, S); }, [&] { return tree_item.text(1); }},
        {"tab tip", [&] { set_tab_tool_tip(&tabs, 2, S); }, [&] { return tabs.tabToolTip(2); }},
        {"bar tab tip", [&] { set_tab_tool_tip(&bar, 0, S); }, [&] { return bar.tabToolTip(0); }},
        {"message text", [&] { set_text(&message, S); }, [&] { return message.text(); }},
        {"informative", [&] { set_informative_text(&message, S); },
         [&] { return message.informativeText(); }},
        {"detailed", [&] { set_detailed_text(&message, S); },
         [&] { return message.detailedText(); }},
        {"message button", [&] { button = add_button(&message, S, QMessageBox::AcceptRole); },
         [&] { return button->text(); }},
    };
    for (const Case& c : cases) {
        c.set();
        EXPECT_EQ(c.get(), T) << c.what;
    }

    const int before = int(message.buttons().size());
    message.addButton(QMessageBox::Ok);  // a standard button has no text to translate
    EXPECT_EQ(message.buttons().size(), before + 1);

    QTableWidget table(1, 2);
    set_horizontal_header_labels(&table, {S1, S2});
    EXPECT_EQ(table.horizontalHeaderItem(0)->text(), T1);
    EXPECT_EQ(table.horizontalHeaderItem(1)->text(), T2);
}

TEST_F(Kit, ToolTipShownAtAPositionIsTranslated) {
    QWidget widget;
    widget.resize(100, 100);
    widget.show();
    show_tool_tip(QPoint(10, 10), S, &widget);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), T);
    show_tool_tip(QPoint(10, 10), QString(), &widget);
    EXPECT_TRUE(testsupport::wait_until([] { return !QToolTip::isVisible(); }, 2000));
}

QImage canvas() {
    QImage image(240, 60, QImage::Format_ARGB32);
    image.fill(Qt::white);
    return image;
}

TEST_F(Kit, PainterDrawsTheTranslationAndMetricsMeasureIt) {
    const QFont font(QStringLiteral("DejaVu Sans"), 12);
    const QRect box(0, 0, 240, 60);
    // Each form of drawText, on a plain or a translating painter alike.
    const auto draw = [&](auto& p, int form, const QString& s) {
        switch (form) {
            case 0:
                p.drawText(QPointF(4, 30), s);
                break;
            case 1:
                p.drawText(4, 30, s);
                break;
            case 2:
                p.drawText(box, Qt::AlignCenter, s);
                break;
            default:
                p.drawText(QRectF(box), s, QTextOption());
        }
    };
    for (int form = 0; form < 4; ++form) {
        QImage expected = canvas();
        {
            QPainter p(&expected);
            p.setFont(font);
            draw(p, form, T);
        }
        QImage painted = canvas();
        {
            TranslatingPainter p(&painted);
            p.setFont(font);
            draw(p, form, S);
        }
        EXPECT_EQ(painted, expected) << "form " << form;
        EXPECT_NE(painted, canvas()) << "form " << form << " drew something";
    }

    const QFontMetrics fm(font);
    const QFontMetricsF fmf(font);
    const QString long_s = QStringLiteral("Um texto bem longo para medir");
    const QString long_t = i18n::tr(long_s);
    ASSERT_NE(long_t, long_s);
    EXPECT_EQ(horizontal_advance(fm, long_s), fm.horizontalAdvance(long_t));
    EXPECT_EQ(horizontal_advance(fmf, long_s), fmf.horizontalAdvance(long_t));
    const int narrow = fm.horizontalAdvance(long_t) / 2;
    const QString elided = elided_text(fm, long_s, Qt::ElideRight, narrow);
    EXPECT_EQ(elided, fm.elidedText(long_t, Qt::ElideRight, narrow));
    EXPECT_TRUE(elided.startsWith(QStringLiteral("A much")));
    EXPECT_EQ(elided_text(fmf, long_s, Qt::ElideLeft, narrow),
              fmf.elidedText(long_t, Qt::ElideLeft, narrow));
}

TEST(KitInstall, PortugueseInstallsNothingElseOnceForTheRun) {
    testsupport::TableFolder tables;
    tables.write("en", testsupport::KIT_TABLE);
    testing::ScopedInstalled off(false);
    {
        services::i18n::testing::ScopedLanguage pt("pt");
        install_qt();
        install_qt();
        EXPECT_FALSE(installed());
    }
    services::i18n::testing::ScopedLanguage en("en");
    install_qt();
    EXPECT_TRUE(installed());
    {
        services::i18n::testing::ScopedLanguage pt("pt");
        install_qt();
        EXPECT_TRUE(installed()) << "a second call changes nothing";
    }
}

TEST(KitPortuguese, EveryHelperActsAsQtsOwnCall) {
    testsupport::KitLanguage language("pt");
    ASSERT_FALSE(installed());
    QLabel label;
    i18n::set_text(&label, S);
    EXPECT_EQ(label.text(), S);
    EXPECT_EQ(i18n::text(&label), S);
    EXPECT_FALSE(label.property("_i18n_src").isValid());
    QComboBox combo;
    add_items(&combo, {S1, S2});
    EXPECT_EQ(combo.itemText(0), S1);
    EXPECT_EQ(item_text(&combo, 1), S2);
    EXPECT_EQ(find_text(&combo, S2), 1);
    EXPECT_TRUE(combo.findChildren<QObject*>(QStringLiteral("_i18n_items")).isEmpty());
    QTabWidget tabs;
    add_tab(&tabs, new QWidget, S);
    EXPECT_EQ(tab_text(&tabs, 0), S);
    QMenu menu;
    EXPECT_EQ(add_action(&menu, S)->text(), S);
    set_tool_tip(&label, S);
    EXPECT_EQ(label.toolTip(), S);
    const QFontMetrics fm(label.font());
    EXPECT_EQ(horizontal_advance(fm, S), fm.horizontalAdvance(S));

    QImage expected = canvas();
    {
        QPainter p(&expected);
        p.drawText(4, 30, S);
    }
    QImage painted = canvas();
    {
        TranslatingPainter p(&painted);
        p.drawText(4, 30, S);
    }
    EXPECT_EQ(painted, expected);
}

}  // namespace
}  // namespace zelvane::ui::i18n
