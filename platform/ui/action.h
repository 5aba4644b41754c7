#pragma once

#include <QAction>
#include <QPointer>
#include <QTimer>

#include <functional>

class QKeyEvent;

namespace db {
class Dataset;
}

namespace ui {

// An action with a handler and an enabling rule. The rule runs whenever the
// action list updates its actions and before every execute(), so a stale
// enabled state never lets a handler run.
class Action : public QAction
{
    Q_OBJECT
public:
    using ExecuteHandler = std::function<void()>;
    using UpdateHandler = std::function<void(Action &)>;

    explicit Action(QObject *parent = nullptr);
    Action(const QString &text, QObject *parent = nullptr);
    Action(const QString &text, const QKeySequence &shortcut, QObject *parent = nullptr);

    void setOnExecute(ExecuteHandler handler);
    ExecuteHandler onExecute() const;
    void setOnUpdate(UpdateHandler handler);
    UpdateHandler onUpdate() const;

    // Runs the enabling rule, if there is one (it usually calls setEnabled).
    void runUpdate();
    // Runs the enabling rule, then the handler when the action is enabled and
    // has one. True when the handler ran. Triggering the action (shortcut,
    // button, menu) calls this.
    bool execute();

private:
    ExecuteHandler m_onExecute;
    UpdateHandler m_onUpdate;
};

// The actions of one window. Their shortcuts act anywhere inside the window
// (also inside a grid cell editor or a line edit, which would otherwise keep
// keys such as Ctrl+Ins for themselves). Their enabling rules are evaluated
// again after every user input in the window and after every change of a
// watched dataset, coalesced into one update per turn of the event loop.
class ActionList : public QObject
{
    Q_OBJECT
public:
    // The window's actions become actions of `window` (window-wide shortcuts).
    explicit ActionList(QWidget *window, QObject *parent = nullptr);
    ~ActionList() override;

    QWidget *window() const;

    // Creates an action owned by the list, named `name` (objectName).
    Action *addAction(const QString &name, const QString &text,
                      const QKeySequence &shortcut = {}, const QIcon &icon = {});
    // Adds an existing action; the list takes it over when it has no parent.
    void addAction(Action *action);
    void removeAction(Action *action);
    QList<Action *> actions() const;
    Action *action(const QString &name) const; // nullptr when absent

    // Evaluates every enabling rule now.
    void updateActions();
    // Asks for an update on the next turn of the event loop.
    void requestUpdate();
    // Dataset changes trigger an update.
    void watchDataset(db::Dataset *dataset);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool inWindow(QObject *object) const;
    Action *enabledActionFor(const QKeyEvent *event);

    QPointer<QWidget> m_window;
    QList<QPointer<Action>> m_actions;
    QTimer m_updateTimer;
};

} // namespace ui
