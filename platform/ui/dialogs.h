#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <exception>
#include <functional>
#include <type_traits>

class QDialog;

namespace ui {

enum class MessageKind {
    Error,
    Warning,
    Information,
    Confirmation,
};

// The button the user pressed to close a message.
enum class Button {
    None,
    Ok,
    Cancel,
    Yes,
    No,
};

// The buttons a message offers.
enum class Buttons {
    Ok,
    OkCancel,
    YesNo,
    YesNoCancel,
};

// Every modal dialog the controls and windows show goes through the current
// dialog service, so tests can script the answers and catch any dialog they
// did not expect. The default service shows real Qt dialogs with Serbian
// texts ("Da", "Ne", "Otkaži", "U redu").
class DialogService
{
public:
    virtual ~DialogService() = default;

    // A modal message. Closing it with Esc or the close box answers Cancel
    // when offered, else No when offered, else Ok.
    virtual Button message(MessageKind kind, const QString &text, Buttons buttons = Buttons::Ok) = 0;
    // The same with technical details the user can unfold. By default the
    // details follow the text in one message.
    virtual Button detailedMessage(MessageKind kind, const QString &text, const QString &details,
                                   Buttons buttons = Buttons::Ok);
    // A one-line text prompt; true with the typed value when confirmed,
    // false (value untouched) when cancelled.
    virtual bool inputQuery(const QString &caption, const QString &prompt, QString &value) = 0;
    // A calendar starting at the given date; true with the chosen date.
    virtual bool chooseDate(QDate &date) = 0;
    // A calendar with a time field starting at the given date-time.
    virtual bool chooseDateTime(QDateTime &dateTime) = 0;
    // Shows a window of the application (a chooser, an editor) modally and
    // returns its result code (QDialog::Accepted/Rejected or done(r)).
    virtual int execModal(QDialog &dialog) = 0;
    // A save-file dialog starting at `start` (a folder or a file path);
    // gives the chosen path, or an empty one when cancelled. By default the
    // desktop's file dialog over the active window.
    virtual QString saveFileName(const QString &caption, const QString &start, const QString &filter);
};

// The service in force: the one installed last, or the default one.
DialogService &dialogs();
// Installs a service (not owned); nullptr restores the default.
void setDialogService(DialogService *service);

// Shows an error message with an OK button through the dialog service.
void showError(const QString &text);

// The general error display: gets every exception that an action or a
// control stops at its boundary. The console installs its own; the default
// shows describeError() through the dialog service. A SilentAbort is shown
// by neither.
using ErrorHandler = std::function<void(std::exception_ptr)>;
void setErrorHandler(ErrorHandler handler); // empty: the default
// Shows an exception as the default display does: its sentence, and its
// details apart from it.
void showException(std::exception_ptr error);

// To be called inside a catch block: hands the exception being handled to the
// general error display. Used where an error would otherwise escape into
// Qt's own code.
void reportException();

// Runs a handler at the boundary between Qt and the program's own code (a
// slot, an action, an event handler): an exception it throws goes to the
// general error display instead of on through Qt's frames.
void guarded(const std::function<void()> &handler);
template<class F>
auto guard(F handler)
{
    // Signals may carry more arguments than the handler takes (clicked(bool)).
    return [handler = std::move(handler)](auto &&...args) {
        guarded([&] {
            if constexpr (std::is_invocable_v<F &, decltype(args)...>)
                handler(args...);
            else
                handler();
        });
    };
}

} // namespace ui
