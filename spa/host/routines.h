#pragma once

#include <functional>

// Routines the host offers its modules: date choosers, rounding, the
// module-missing message and the print request.

#include "spa/host/interfaces.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace ui {
class DBGrid;
}

class QPushButton;
class QWidget;

namespace host {

// The user picks a date (GetDate) or a date and time (GetDateTime) in the
// dialog service's chooser, starting at `start`: true and `out` set when the
// user confirms, false and `out` untouched when the user cancels.
bool GetDate(QDate start, QDate &out);
bool GetDateTime(QDateTime start, QDateTime &out);

// The value rounded to 10^digits (digits -2: hundredths; 1: tens), halves
// away from zero. The value is first written as its shortest decimal text,
// the digits a user typed or saw (1.005, not 1.00499999999999989...), and
// that text is rounded, so 1.005 -> 1.01, 2.675 -> 2.68, -1.005 -> -1.01.
double BetterRoundTo(double value, int digits);

// The module-missing error (OK button) naming the module: moduleName is one
// of the host's _CMN_MOD_..._NAME texts.
void ShowModuleMissing(const QString &moduleName);

// The sibling module answering T; when it is not installed, the
// module-missing error naming it (moduleName, as for ShowModuleMissing) and
// null.
template<class T>
HostRef<T> getModuleOrReport(IConsole *console, const QString &moduleName)
{
    HostRef<T> module = getModule<T>(console);
    if (!module)
        ShowModuleMissing(moduleName);
    return module;
}

// The chooser of the console's employee (partner, product) module: false when
// the module is missing (after the module-missing error) or nothing was chosen.
bool SelectEmployee(IConsole *console, TEmployeeDesc &employee);
bool SelectPartner(IConsole *console, TPartnerDesc &partner);
// The product module's chooser of one product, or of several.
bool SelectProduct(IConsole *console, TProductDesc &product);
bool SelectProducts(IConsole *console, TProductDescArr &products);
// "First Last", as the module's windows name an employee.
QString EmployeeName(const TEmployeeDesc &employee);

// The print request: runs the console's print wizard on `grid` with the
// title (and the header line under it on every page), and gives the console
// back the grid that was active before.
void PrintGrid(IConsole *console, ui::DBGrid *grid, const QString &title, const QString &header = QString());
// The same grid exported to a CSV file through the console's export wizard
// (the user chooses the file; `title` names it).
void ExportGrid(IConsole *console, ui::DBGrid *grid, const QString &title);
// The "CSV" button of a window that prints a list, whose click runs `click`
// (which usually calls ExportGrid); `text` replaces "&CSV" where a window
// needs another mnemonic.
QPushButton *CreateExportButton(QWidget *parent, const QString &objectName, const std::function<void()> &click,
                                const QString &text = QString());

} // namespace host
