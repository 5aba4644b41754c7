#include "console/consoleapplication.h"

#include "console/errortext.h"

#include "platform/ui/dialogs.h"

#include <QSocketNotifier>

#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace console {

namespace {

int signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

ConsoleApplication::ConsoleApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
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
    const std::optional<QString> text = errorMessage(error);
    if (!text)
        return;
    static bool showing = false;
    std::fprintf(stderr, "spa-console: %s\n", text->toLocal8Bit().constData());
    if (showing)
        return;
    showing = true;
    try {
        ui::dialogs().message(ui::MessageKind::Error, *text, ui::Buttons::Ok);
    } catch (...) {
        std::fprintf(stderr, "spa-console: the error message could not be shown\n");
    }
    showing = false;
}

void quitOnTerminationSignals()
{
    if (signalPipe[0] >= 0 || ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char byte;
        while (::read(signalPipe[0], &byte, 1) > 0) {
        }
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

} // namespace console
