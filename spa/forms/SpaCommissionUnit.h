#pragma once

#include "platform/db/connection.h"
#include "spa/forms/SpaReportFrame.h"

#include <QDate>
#include <QString>

// The commission report "Zarada zaposlenih": for the work orders dated in a
// range, per employee the number of items, their value without tax and the
// commission (each item's value × its stored profit percentage / 100, in
// cents as SpaMoney::itemCommission gives it), with the items of no
// employee on a line of their own, "(bez zaposlenog)"; the totals in the
// summary line. One employee, chosen with the employee chooser, or all.
// Filled into the data module's SpaCommissionCDS; a double click opens the
// items of the current line (TSpaCommissionItemsForm).
class TSpaCommissionForm final : public TSpaEmployeeReport
{
    Q_OBJECT
public:
    explicit TSpaCommissionForm(QWidget *owner, OnClose onClose = OnClose::Delete);

    // Creation step: the current month, all employees, the first load (a
    // failed one goes to the general error display; the window opens).
    void FormCreate();

    bool Load() override;
    // Loads one employee's line (0: all) under that name.
    bool LoadFor(qint64 employeeId, const QString &employeeName) override;
    // The items of the current line, modal.
    void GridDblClick() override;

    // The totals of the lines shown, in cents.
    qint64 TotalItems() const { return FTotalItems; }
    double TotalValue() const { return FTotalValue; }
    double TotalCommission() const { return FTotalCommission; }

    // The line of an employee id as the report names it.
    static QString EmployeeCaption(qint64 employeeId, const QString &name);
    // Per employee, with the bounds :fromdate and :todate, of one employee
    // (:employeeid) or of all.
    static QString LinesStatement(bool oneEmployee);
    // One employee's items (:employeeid, 0 for the items of none) with the
    // same bounds, newest first.
    static QString ItemsStatement();
    // The bound parameters of both statements.
    static db::Params RangeParams(const QDate &from, const QDate &to, qint64 employeeId);

    // One employee's item lines from the rows of ItemsStatement() (or of a
    // statement with its columns), into `lines`, which has its fields: the
    // amounts in cents, newest first, the first line current. Gives the count
    // and the sums of value and commission.
    struct ItemTotals
    {
        qint64 count = 0;
        double value = 0;
        double commission = 0;
    };
    static ItemTotals FillItemLines(db::MemDataset &lines, const db::RowSet &rows);
    // The grid columns of an employee's item lines.
    static QList<ui::GridColumn> ItemColumns();
    // The lines per employee from the rows of LinesStatement() (or of a
    // statement with its columns), into `lines`, which has the fields of
    // SpaCommissionCDS, sorted as they were (by employee the first time).
    // Gives the count of items and the sums, in cents.
    static ItemTotals FillEmployeeLines(db::MemDataset &lines, const db::RowSet &rows);

private:
    qint64 FTotalItems = 0;
    double FTotalValue = 0, FTotalCommission = 0;
};

// One employee's items of a range, from the commission report: work order
// number, date, client, product, quantity, value without tax, percentage and
// commission, newest first, filled into SpaCommissionItemsCDS.
class TSpaCommissionItemsForm final : public TSpaReportFrame
{
    Q_OBJECT
public:
    TSpaCommissionItemsForm(QWidget *owner, qint64 employeeId, const QString &employeeCaption, const QDate &from,
                            const QDate &to, OnClose onClose = OnClose::Delete);

    // Creation step: the load.
    void FormCreate();
    bool Load() override;
    QString PrintTitle() const override;

    qint64 EmployeeID() const { return FEmployeeID; }

private:
    qint64 FEmployeeID;
    QString FCaption;
    QDate FFrom, FTo;
};
