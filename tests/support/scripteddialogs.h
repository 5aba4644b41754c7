#pragma once

#include "platform/ui/dialogs.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

// A dialog service for tests: dialogs are answered from a queue of expected
// ones, in order. A dialog that was not expected, or whose kind or text does
// not match, is a test failure (ADD_FAILURE) and gets a cancelling answer.
// Installs itself on construction and puts the previous service back on
// destruction.
class ScriptedDialogs final : public ui::DialogService
{
public:
    enum class Type { Message, Input, Date, DateTime, Modal, SaveFile };

    // One dialog as it was shown.
    struct Shown
    {
        Type type = Type::Message;
        ui::MessageKind kind = ui::MessageKind::Information; // messages only
        QString text;         // message text, input prompt, window title or save dialog's start
        QDate startDate;      // what a date chooser was asked to start at
        QDateTime startDateTime;
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs &) = delete;
    ScriptedDialogs &operator=(const ScriptedDialogs &) = delete;

    // A message of this kind whose text contains textContains, answered with
    // `answer`.
    ScriptedDialogs &expectMessage(ui::MessageKind kind, const QString &textContains,
                                   ui::Button answer = ui::Button::Ok);
    ScriptedDialogs &expectInput(const QString &answer);
    ScriptedDialogs &expectInputCancel();
    ScriptedDialogs &expectDate(const QDate &answer);
    ScriptedDialogs &expectDateCancel();
    ScriptedDialogs &expectDateTime(const QDateTime &answer);
    ScriptedDialogs &expectDateTimeCancel();
    // A modal window whose title contains titleContains. The window is shown
    // (not modally) and `drive` is called to work it, e.g. with QTest key
    // clicks; the result is the window's result code afterwards (a window
    // still open then is rejected).
    ScriptedDialogs &expectModal(const QString &titleContains,
                                 std::function<void(QDialog &)> drive);

    // A save-file dialog whose start (folder or file path) contains
    // startContains, answered with `path` (empty: cancelled).
    ScriptedDialogs &expectSaveFile(const QString &startContains, const QString &path);

    const std::vector<Shown> &shown() const { return m_shown; }
    int pendingCount() const { return int(m_expected.size()); }
    // A failure for every expected dialog that was not shown; clears them.
    void verifyAllShown();

    ui::Button message(ui::MessageKind kind, const QString &text, ui::Buttons buttons) override;
    bool inputQuery(const QString &caption, const QString &prompt, QString &value) override;
    bool chooseDate(QDate &date) override;
    bool chooseDateTime(QDateTime &dateTime) override;
    int execModal(QDialog &dialog) override;
    QString saveFileName(const QString &caption, const QString &start, const QString &filter) override;

private:
    struct Expected
    {
        Type type = Type::Message;
        ui::MessageKind kind = ui::MessageKind::Information;
        QString textContains;
        ui::Button button = ui::Button::Ok;
        std::optional<QString> input;
        std::optional<QDate> date;
        std::optional<QDateTime> dateTime;
        std::function<void(QDialog &)> drive;
    };

    static Expected expected(Type type);
    std::optional<Expected> take(Type type, const QString &what);

    ui::DialogService *m_previous = nullptr;
    std::deque<Expected> m_expected;
    std::vector<Shown> m_shown;
};
