#pragma once

class QPushButton;
class QString;
class QWidget;

namespace ui {

class Action;

// A push button that is never the window's default: Enter belongs to the
// window's own keys and actions, not to whichever button had the focus last.
QPushButton *plainButton(const QString &text, const QString &name, QWidget *parent);

// A plain button that shows an action: its text and enabled state follow the
// action, a click executes it (the action's enabling rule runs first).
QPushButton *actionButton(Action *action, const QString &name, QWidget *parent);

} // namespace ui
