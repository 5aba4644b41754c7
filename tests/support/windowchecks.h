#pragma once

// What a window must offer on the smallest screen it is made for and to a
// keyboard or screen reader user: it fits, every control has a name, labels
// beside an edit lead to it, and its buttons have letters of their own.

#include <QList>
#include <QSize>

class QWidget;

namespace spatest {

// 1366x768 at a display scale of 1.25, less a task bar, in logical pixels.
inline constexpr QSize SmallScreen(1092, 590);
// A title bar and borders as a window manager adds them.
inline constexpr QSize WindowFrame(8, 30);

// The controls a user reaches in the window: buttons, edits, lists and grids,
// spin boxes, tool bars. A view's or combo box's own parts (headers, cell
// editors and buttons) belong to it and are left out.
QList<QWidget *> userControls(QWidget *window);

// The window's least (or fixed) size with a frame fits the small screen, and
// no control lies outside the window's own area.
void expectFitsSmallScreen(QWidget *window);
// Every control has an accessible name with at least one letter or digit.
void expectAccessibleNames(QWidget *window);
// A label left of an edit on its line, or just above it, has a buddy.
void expectLabelBuddies(QWidget *window);
// Every push button with a word on it has one mnemonic, and no two buttons
// or labels with a buddy share a mnemonic letter.
void expectUniqueMnemonics(QWidget *window);

} // namespace spatest
