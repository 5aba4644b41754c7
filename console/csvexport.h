#pragma once

#include "console/printwizard.h"

#include <QByteArray>
#include <QChar>
#include <QString>

class QLocale;

namespace ui {
class DBGrid;
}

namespace console {

// Grids exported as CSV files that spreadsheets open in the user's locale
// without an import dialog: UTF-8 with a byte-order mark, CRLF line ends,
// fields quoted as RFC 4180 says, and a semicolon between fields where the
// decimal separator is a comma (so "12,50" stays one number), else a comma.
QChar csvSeparator(const QLocale &locale);

// True for a text that a spreadsheet would run as a formula: it begins with
// "=", "+", "-", "@", a tab or a carriage return and is not a signed number.
bool csvRunsAsFormula(const QString &value);

// One field: as it is, or in double quotes (inner quotes doubled) when it
// holds the separator, a quote, a line break or spaces at either end. A text
// that would run as a formula gets a leading apostrophe, so that it is read
// as the text it is.
QString csvField(const QString &value, QChar separator);

// The titles' line, then one line a row.
QByteArray csvDocument(const PrintTable &table, QChar separator);

// Writes the document whole or not at all (a file written beside it and
// renamed); throws std::runtime_error with a sentence for the user when the
// file cannot be written.
void writeCsv(const QString &path, const PrintTable &table, QChar separator);

// The console's export command: the active grid's visible columns with
// their titles and its values as the grid shows them, into a file the user
// chooses (starting in the folder of the last PDF or CSV, else Documents).
// Gives false when the user cancelled or a long reading was stopped.
bool exportGrid(const ui::DBGrid &grid, const QString &title);

} // namespace console
