// The console's own windows on the smallest screen they are made for, and
// what a keyboard or screen reader user finds in them: the same checks the
// module's windows pass (tests/spa/tst_windows.cpp).

#include "console/console.h"
#include "console/logindialog.h"
#include "console/mainwindow.h"
#include "console/moduleloader.h"
#include "console/modules/chooserdialog.h"
#include "console/startfailuredialog.h"
#include "platform/db/privateserver.h"
#include "platform/ui/translations.h"
#include "tests/support/windowchecks.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The checks of one window, each reported on its own.
void expectUsable(QWidget *window)
{
    {
        SCOPED_TRACE("fits the small screen");
        spatest::expectFitsSmallScreen(window);
    }
    {
        SCOPED_TRACE("accessible names");
        spatest::expectAccessibleNames(window);
    }
    {
        SCOPED_TRACE("label buddies");
        spatest::expectLabelBuddies(window);
    }
    {
        SCOPED_TRACE("mnemonics");
        spatest::expectUniqueMnemonics(window);
    }
}

void show(QWidget *window)
{
    window->show();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 60000));
}

class ConsoleWindows : public testing::Test
{
protected:
    host::HostRef<console::Console> console = host::makeRef<console::Console>();
    console::ModuleLoader loader{console.get()};

    void TearDown() override { loader.unloadAll(); }
};

// With a module loaded and shown: the module list, the viewer's tool bar
// actions and the status bar; logged out: the invitation to log in.
TEST_F(ConsoleWindows, MainWindow)
{
    ASSERT_TRUE(loader.loadModule(QStringLiteral(SPA_CONSOLE_FIXTURE_DIR "/libgoodmodule.so")));
    for (bool loggedIn : {true, false}) {
        SCOPED_TRACE(loggedIn ? "logged in" : "logged out");
        console::MainWindow window(console.get(), &loader);
        window.showModules();
        window.setLoggedIn(loggedIn);
        window.setUserText(QStringLiteral("ana"));
        window.setDatabaseText(QStringLiteral("spa @ localhost"));
        show(&window);
        expectUsable(&window);
        window.releaseModules();
    }
}

// In both languages: the English mnemonics are chosen apart from the Serbian.
TEST_F(ConsoleWindows, Dialogs)
{
    const auto serbian = qScopeGuard([] { ui::installTranslations(ui::Language::Serbian); });
    for (ui::Language language : {ui::Language::Serbian, ui::Language::English}) {
        ui::installTranslations(language);
        SCOPED_TRACE(language == ui::Language::English ? "English" : "Serbian");
        const console::StartFailure failure = console::describeStartFailure(
            std::make_exception_ptr(db::PrivateServerError(QStringLiteral("mariadbd: no such file"),
                                                           db::PrivateServerError::Cause::Programs)),
            QStringLiteral("/tmp/data"));
        const std::pair<const char *, std::function<QDialog *()>> cases[] = {
            {"login", [] { return new console::LoginDialog(QStringLiteral("ana"), QStringLiteral("localhost")); }},
            {"start failure", [&] { return new console::StartFailureDialog(failure); }},
            {"partner chooser",
             [] {
                 return new console::ChooserDialog(QStringLiteral("Izaberite partnera"),
                                                   {{QStringLiteral("Naziv"), true, true}, {QStringLiteral("Mesto")}},
                                                   {{QStringLiteral("Zdravko"), QStringLiteral("Beograd")}}, false);
             }},
        };
        for (const auto &[name, make] : cases) {
            SCOPED_TRACE(name);
            std::unique_ptr<QDialog> dialog(make());
            show(dialog.get());
            expectUsable(dialog.get());
        }
    }
}

// Help → "O programu" opens a modal window of the dialog service.
TEST_F(ConsoleWindows, AboutWindow)
{
    console::MainWindow window(console.get(), &loader);
    bool seen = false;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || seen)
            return;
        seen = true;
        expectUsable(modal);
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
    });
    timer.start();
    window.aboutAction()->trigger();
    EXPECT_TRUE(seen) << "no window opened";
}

} // namespace
