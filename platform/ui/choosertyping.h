#pragma once

#include <QString>

class QAbstractButton;
class QLineEdit;

namespace ui {

// A read-only field whose value is chosen in a chooser opened by `button`
// ("..."): a character typed into the field opens the chooser, which starts
// its search with that character (see takeChooserTypeAhead), and Enter or
// Space on the field opens it. The field itself stays read-only.
void openChooserOnTyping(QLineEdit *field, QAbstractButton *button);

// For a chooser being opened: the text typed into the field that opened it,
// to start its search with; empty when none. Taking it clears it, and it is
// cleared once the chooser's opening returns.
QString takeChooserTypeAhead();

} // namespace ui
