#include "console/consoleapplication.h"

#include "console/errortext.h"

#include "platform/db/connection.h"
#include "platform/ui/backgroundload.h"
#include "platform/ui/busycursor.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/errortexts.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace console {

namespace {

int signalPipe[2] = {-1, -1};
int receivedSignal = 0;

// Async-signal-safe: one write, errno kept for the interrupted code.
void onTerminationSignal(int signal)
{
    const int savedErrno = errno;
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

// Hides the popups and the modal windows, innermost first. Hiding ends a
// dialog's exec() (rejected) without done(), so no window asks whether to
// save or close: the signal has decided that.
void closeModalWindows()
{
    for (int guard = 0; guard < 100; ++guard) {
        QWidget *window = QApplication::activePopupWidget();
        if (!window)
            window = QApplication::activeModalWidget();
        if (!window)
            return;
        window->hide();
        if (window->isVisible())
            return; // a window that will not hide; the event loops end all the same
    }
}

// Reads what the handler wrote and ends the console on it.
void takeSignals()
{
    if (signalPipe[0] < 0)
        return;
    char byte = 0;
    bool arrived = false;
    while (::read(signalPipe[0], &byte, 1) > 0) {
        arrived = true;
        if (!receivedSignal)
            receivedSignal = byte;
    }
    if (!arrived)
        return;
    // A load beside the interface is ended with its connection (its
    // statement could run far longer than the console may take to end), and
    // none starts after this.
    ui::BackgroundLoad::endAll();
    // exit() ends every running event loop, the modal windows' nested ones
    // included, and makes any loop started from now on return at once (a
    // question that a closing window might still ask).
    QCoreApplication::exit(0);
    closeModalWindows();
}

// With SPA_ANNOUNCE_WINDOWS set, each modal window is announced on stderr
// ("modal window up: TITLE") once the event loop turns with it on screen, so
// that a test driving the program from another process waits for the window
// instead of guessing how long it takes to come up.
class ModalWindowAnnouncer final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        auto *window = qobject_cast<QWidget *>(watched);
        if (!window || !window->isWindow() || !window->isModal())
            return false;
        QTimer::singleShot(0, this, [shown = QPointer<QWidget>(window)] {
            if (shown && shown->isVisible() && QApplication::activeModalWidget() == shown) {
                std::fprintf(stderr, "modal window up: %s\n", shown->windowTitle().toLocal8Bit().constData());
                std::fflush(stderr);
            }
        });
        return false;
    }
};

} // namespace

ConsoleApplication::ConsoleApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    if (qEnvironmentVariableIsSet("SPA_ANNOUNCE_WINDOWS"))
        installEventFilter(new ModalWindowAnnouncer(this));
    // What an action or a control stops at its boundary comes here, like
    // what reaches notify(); every wait for the server shows the busy cursor.
    ui::setErrorHandler(&showError);
    ui::showBusyCursorWhileWaiting();
}

ConsoleApplication::~ConsoleApplication()
{
    ui::setErrorHandler({});
    db::Connection::setWaitObserver({});
}

bool ConsoleApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        showError(std::current_exception());
    }
    // The event counts as handled: the failed handler must not run again
    // through a parent widget.
    return true;
}

void showError(std::exception_ptr error)
{
    const std::optional<ui::ErrorDescription> description = ui::describeError(error);
    if (!description)
        return;
    static bool showing = false;
    const QString logged = errorMessage(error).value_or(description->text);
    std::fprintf(stderr, "spa-console: %s\n", logged.toLocal8Bit().constData());
    if (showing)
        return;
    showing = true;
    try {
        ui::dialogs().detailedMessage(ui::MessageKind::Error, description->text, description->details,
                                      ui::Buttons::Ok);
    } catch (...) {
        std::fprintf(stderr, "spa-console: the error message could not be shown\n");
    }
    showing = false;
}

void announceMainWindow(QWidget *window)
{
    if (!qEnvironmentVariableIsSet("SPA_ANNOUNCE_WINDOWS") || !window)
        return;
    QTimer::singleShot(0, window, [window] {
        std::fprintf(stderr, "main window up: %s\n", window->windowTitle().toLocal8Bit().constData());
        std::fflush(stderr);
    });
}

void quitOnTerminationSignals()
{
    if (signalPipe[0] >= 0 || ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] { takeSignals(); });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}

int terminationSignal()
{
    if (!receivedSignal)
        takeSignals();
    return receivedSignal;
}

} // namespace console
