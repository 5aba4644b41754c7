// A cancelled login on a configured server: the console comes up without a
// connection and without asking again, offers "Prijava" in its menu, and
// after a login from there the spa module loads and works as after a login
// at start.

#include "console/consolesession.h"
#include "console/mainwindow.h"
#include "console/securitymodule.h"

#include "tests/support/scripteddialogs.h"
#include "tests/support/testdatabase.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>

#include "tests/console/consoletesthelpers.h"

#include <gtest/gtest.h>

namespace {

console::DatabaseConfig accountConfig(const consoletest::PasswordAccount &account)
{
    console::DatabaseConfig config;
    config.configured = true;
    config.params = account.params();
    return config;
}



TEST(Relogin, ACancelledLoginIsRepeatedFromTheMenuAndTheModuleThenWorks)
{
    spatest::TestDatabase database;
    consoletest::PasswordAccount account(database, "tajna", QStringLiteral("spa_relogin"));
    consoletest::upgradeFor(database.connection(), QStringLiteral(SPA_MODULE_FILE));
    console::ConsoleOptions options;
    options.noModuleDirs = true;
    options.modulePaths = {QStringLiteral(SPA_MODULE_FILE)};

    ScriptedDialogs dialogs;
    dialogs.expectModal("Prijava", [](QDialog &dialog) { dialog.reject(); });
    console::ConsoleSession session(options, accountConfig(account));
    ASSERT_TRUE(session.start());
    dialogs.verifyAllShown();
    EXPECT_EQ(dialogs.shown().size(), 1u) << "the module asks no second login";

    console::MainWindow &window = *session.mainWindow();
    EXPECT_FALSE(session.security()->isLoggedIn());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.loginAction()->isEnabled());
    EXPECT_TRUE(window.userText().contains("nije prijavljen"));
    EXPECT_EQ(window.moduleList()->count(), 1);
    EXPECT_EQ(window.currentModule(), -1) << "no module is loaded without a connection";
    EXPECT_EQ(consoletest::viewerAction(window, "CustomAdd"), nullptr);

    dialogs.expectModal("Prijava", [](QDialog &dialog) {
        auto *password = dialog.findChild<QLineEdit *>("password");
        ASSERT_TRUE(password);
        password->setText("tajna");
        dialog.accept();
    });
    window.loginAction()->trigger();
    dialogs.verifyAllShown();
    ASSERT_TRUE(session.security()->isLoggedIn());
    EXPECT_FALSE(window.loginAction()->isEnabled());
    EXPECT_TRUE(window.userText().contains(account.user())) << window.userText().toStdString();
    EXPECT_EQ(window.currentModule(), 0);

    // The module works on the connection: "Dodaj" opens the list and the
    // editor of a new work order, without an error.
    QAction *add = consoletest::viewerAction(window, "CustomAdd");
    ASSERT_TRUE(add);
    dialogs.expectModal("Radni nalog", [](QDialog &dialog) {
        auto *cancel = dialog.findChild<QAbstractButton *>("CancelButton");
        ASSERT_TRUE(cancel);
        cancel->click();
    });
    add->trigger();
    dialogs.verifyAllShown();
    EXPECT_EQ(dialogs.shown().size(), 3u);
    session.shutdown();
}

} // namespace
