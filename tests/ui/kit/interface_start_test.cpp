#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <QStatusBar>

#include "params/models.h"
#include "ui/kit/i18n_widgets.h"
#include "ui/kit/interface_start.h"
#include "ui/kit/kit_support.h"

namespace zelvane::ui {
namespace {

namespace models = params::models;

const QString RESET = QStringLiteral("A GT-1000 fez RESET DE FÁBRICA: relendo tudo...");

// The unit in use until the scope ends.
class ScopedModel {
public:
    explicit ScopedModel(std::string_view model) {
        if (auto m = models::current()) previous_ = std::string(*m);
        models::set_current(model);
    }
    ~ScopedModel() {
        if (previous_)
            models::set_current(std::string_view(*previous_));
        else
            models::set_current(std::nullopt);
    }

private:
    std::optional<std::string> previous_;
};

class Status : public ::testing::Test {
protected:
    QString shown(const QString& text, int timeout = 0) {
        show_status(&bar_, text, timeout);
        return bar_.currentMessage();
    }
    testing::ScopedModelNames marked_{true};
    QStatusBar bar_;
};

TEST_F(Status, PortugueseNamesTheModelInUse) {
    testsupport::KitLanguage pt("pt");
    {
        ScopedModel gt("GT-1000");
        EXPECT_EQ(shown(RESET, 10000), RESET);
    }
    ScopedModel core("ZI-1000VUVI");
    EXPECT_EQ(shown(RESET, 10000),
              QStringLiteral("A ZI-1000VUVI fez RESET DE FÁBRICA: relendo tudo..."));
    const QString both =
        QStringLiteral("Conecte a GT-1000 ou ZI-1000VUVI para abrir os patches da pedaleira.");
    EXPECT_EQ(shown(both), both);
    for (const QString& bare : {QStringLiteral("GT-1000"), QStringLiteral("  BOSS GT-1000 ")})
        EXPECT_EQ(shown(bare), bare);
}

TEST_F(Status, OtherLanguagesTranslateTheSourceThenNameTheModel) {
    testsupport::KitLanguage en("en");
    ScopedModel core("ZI-1000VUVI");
    EXPECT_EQ(shown(RESET),
              QStringLiteral("The ZI-1000VUVI did a FACTORY RESET: reading everything again..."));
    EXPECT_EQ(shown(QStringLiteral(
                  "Conecte a GT-1000 ou ZI-1000VUVI para abrir os patches da pedaleira.")),
              QStringLiteral("Connect the GT-1000 or ZI-1000VUVI to open the unit's patches."));
}

TEST_F(Status, TimeOutIsKeptAndNoTimeOutStaysUntilReplaced) {
    testsupport::KitLanguage en("en");
    shown(QStringLiteral("Salvar"), 60);
    EXPECT_EQ(bar_.currentMessage(), "Save");
    EXPECT_TRUE(testsupport::wait_until([&] { return bar_.currentMessage().isEmpty(); }, 5000));

    shown(QStringLiteral("Abrir"));
    EXPECT_FALSE(testsupport::wait_until([&] { return bar_.currentMessage().isEmpty(); }, 200));
    EXPECT_EQ(shown(QStringLiteral("Canal")), "Channel");
}

TEST_F(Status, BeforeTheStartMessagesGoStraightToTheBar) {
    testsupport::KitLanguage pt("pt");
    ScopedModel core("ZI-1000VUVI");
    testing::ScopedModelNames unmarked(false);
    EXPECT_EQ(shown(RESET), RESET);
}

TEST(InterfaceStart, InstallsTranslationThenModelNamesOnce) {
    testsupport::TableFolder tables;
    i18n::testing::ScopedInstalled off(false);
    testing::ScopedModelNames unmarked(false);
    ScopedModel core("ZI-1000VUVI");
    QStatusBar bar;
    {
        services::i18n::testing::ScopedLanguage pt("pt");
        start_interface();
        EXPECT_FALSE(i18n::installed());
        show_status(&bar, RESET);
        EXPECT_EQ(bar.currentMessage(),
                  QStringLiteral("A ZI-1000VUVI fez RESET DE FÁBRICA: relendo tudo..."));
    }
    tables.write("en", testsupport::KIT_TABLE);
    services::i18n::testing::ScopedLanguage en("en");
    testing::ScopedModelNames unmarked_again(false);
    start_interface();
    start_interface();
    EXPECT_TRUE(i18n::installed());
    show_status(&bar, RESET);
    EXPECT_EQ(bar.currentMessage(),
              QStringLiteral("The ZI-1000VUVI did a FACTORY RESET: reading everything again..."));
}

}  // namespace
}  // namespace zelvane::ui
