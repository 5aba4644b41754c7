#pragma once

#include "platform/db/connection.h"
#include "spa/forms/SpaReportFrame.h"

#include <QDate>
#include <QString>

// "Promene procenata": the record of the commission changes made in a date
// range (spaaudit, written by the server), newest first: when, by which
// account, what kind of change, the employee, the category or product of a
// rule with its old and new percentage, and for a recalculation its range,
// the items it changed and the range's commission before and after. One
// employee's changes, chosen with the employee chooser, or all. Filled into
// the data module's SpaAuditCDS.
class TSpaAuditForm final : public TSpaEmployeeReport
{
    Q_OBJECT
public:
    explicit TSpaAuditForm(QWidget *owner, OnClose onClose = OnClose::Delete);

    // Creation step: the current month, all employees, the first load (a
    // failed one goes to the general error display; the window opens).
    void FormCreate();

    bool Load() override;
    // Loads one employee's changes (0: all) under that name.
    bool LoadFor(qint64 employeeId, const QString &employeeName) override;

    // The kind of a record as the window names it.
    static QString KindText(const QString &kind);
    // The records changed from :fromdate to :todate, of one employee
    // (:employeeid) or of all, newest first.
    static QString Statement(bool oneEmployee);
};
