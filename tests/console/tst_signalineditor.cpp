// SIGTERM while the spa module's editor of an unsaved work order is open,
// with a message on top of it, and real modal windows (the default dialog
// service): both windows close without asking anything, the console's run
// ends within two seconds as on a normal exit, and its private server is
// stopped.

#include "tests/console/consoletesthelpers.h"
#include "console/consoleapplication.h"
#include "console/consolesession.h"
#include "console/mainwindow.h"

#include "platform/ui/dialogs.h"
#include "tests/console/serverprocesses.h"
#include "tests/support/eventwaits.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

#include <unistd.h>

namespace {

// Counts the message boxes that come up.
class MessageBoxCounter final : public QObject
{
public:
    int shown = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QMessageBox *>(watched))
            ++shown;
        return false;
    }
};


TEST(SignalInEditor, ClosesTheModalWindowsAndEndsTheRunWithTheServerStopped)
{
    console::quitOnTerminationSignals();
    QTemporaryDir tmp;
    console::ConsoleOptions options;
    options.dataDir = tmp.filePath("data");
    options.noModuleDirs = true;
    options.modulePaths = {QStringLiteral(SPA_MODULE_FILE)};
    console::ConsoleSession session(options, {});

    MessageBoxCounter boxes;
    qApp->installEventFilter(&boxes);
    QString editorTitle;
    bool messageOnTop = false;
    bool messageReturned = false;
    ui::Button answer = ui::Button::None;
    QElapsedTimer sinceSignal;

    // Runs in the console's event loop: "Dodaj" opens the editor (a nested
    // loop); inside it a message comes up (another one), and inside that the
    // signal arrives.
    std::unique_ptr<spatest::WhenReady> editorUp;
    std::unique_ptr<spatest::WhenReady> messageUp;
    QTimer::singleShot(0, [&] {
        QAction *add = consoletest::viewerAction(*session.mainWindow(), "CustomAdd");
        ASSERT_TRUE(add);
        editorUp = std::make_unique<spatest::WhenReady>(
            [] { return QApplication::activeModalWidget() && QApplication::activeModalWidget()->isVisible(); },
            [&] {
                if (QWidget *editor = QApplication::activeModalWidget())
                    editorTitle = editor->windowTitle();
                messageUp = std::make_unique<spatest::WhenReady>(
                    [] {
                        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                        return box && box->isVisible();
                    },
                    [&] {
                        messageOnTop = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()) != nullptr;
                        sinceSignal.start();
                        ::kill(::getpid(), SIGTERM);
                    });
                answer = ui::dialogs().message(ui::MessageKind::Confirmation, QStringLiteral("Nastaviti?"),
                                               ui::Buttons::YesNoCancel);
                messageReturned = true;
            });
        add->trigger();
    });
    // Should the signal be lost, the run still ends, and the test fails.
    QTimer fallback;
    fallback.setSingleShot(true);
    QObject::connect(&fallback, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    fallback.start(30000);

    const int code = session.exec();
    fallback.stop();
    const qint64 elapsed = sinceSignal.elapsed();
    qApp->removeEventFilter(&boxes);

    EXPECT_EQ(console::terminationSignal(), SIGTERM);
    EXPECT_EQ(code, 0) << "ended as on a normal exit";
    EXPECT_TRUE(editorTitle.contains("Radni nalog")) << editorTitle.toStdString();
    EXPECT_TRUE(messageOnTop);
    EXPECT_TRUE(messageReturned);
    EXPECT_EQ(answer, ui::Button::Cancel) << "a closed message answers its most cautious choice";
    EXPECT_EQ(boxes.shown, 1) << "the unsaved work order's close question was not asked";
    EXPECT_LT(elapsed, 2000) << "including the server's shutdown";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(spatest::serverProcessRunsOn(options.dataDir));
}

} // namespace
