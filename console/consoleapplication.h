#pragma once

#include <QApplication>

#include <exception>

namespace console {

// The console's application object. No exception crosses the event loop:
// notify() catches whatever an event handler throws and shows it in the
// general error display, and the application goes on.
class ConsoleApplication final : public QApplication
{
    Q_OBJECT
public:
    ConsoleApplication(int &argc, char **argv);
    ~ConsoleApplication() override;

    bool notify(QObject *receiver, QEvent *event) override;
};

// The general error display: a modal error message (through the dialog
// service) with the error's text; nothing for db::SilentAbort. An error
// thrown while the message is on screen is only written to stderr, so a
// failing repaint cannot stack up messages without end.
void showError(std::exception_ptr error);

// With SPA_ANNOUNCE_WINDOWS set (as for the modal windows), says on stderr
// "main window up: TITLE" once the event loop turns with the main window on
// screen and its modules loaded: a test driving the console from another
// process knows when its input reaches the modules.
void announceMainWindow(QWidget *window);

// Makes SIGINT, SIGTERM and SIGHUP end the console, also while modal windows
// or a load beside the interface are open. The handler only writes the
// signal's number into a pipe; the event loop reads it, ends the running
// loads with their connections (ui::BackgroundLoad::endAll), closes the
// popups and modal windows (without their close questions) and leaves every
// event loop, the nested ones included, so the console shuts down (and stops
// its private server) as on a normal exit.
void quitOnTerminationSignals();

// The termination signal that arrived (SIGINT, SIGTERM or SIGHUP), or 0. Also
// notices one that arrived while no event loop was running, and then ends
// the event loops as the pipe's reader does. The console then ends with
// exit code 0, as after "Izlaz".
int terminationSignal();

} // namespace console
