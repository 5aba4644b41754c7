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

    bool notify(QObject *receiver, QEvent *event) override;
};

// The general error display: a modal error message (through the dialog
// service) with the error's text; nothing for db::SilentAbort. An error
// thrown while the message is on screen is only written to stderr, so a
// failing repaint cannot stack up messages without end.
void showError(std::exception_ptr error);

// Makes SIGINT and SIGTERM quit the application's event loop (through a
// pipe watched by the loop, the only safe way out of a signal handler).
void quitOnTerminationSignals();

} // namespace console
