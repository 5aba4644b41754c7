#pragma once

#include "spa/forms/SpaReportFrame.h"

#include <QDate>
#include <QString>

// The appointment book's lists on the report frame, printed and exported
// like the other reports:
// - "Dnevni list": the appointments of a range (a day by default) of one
//   employee (the therapist's day sheet) or of all, by employee and time;
// - "Nisu došli": the no-shows of a period, by time.
// Filled into the data module's SpaDaySheetCDS or SpaNoShowCDS.
class TSpaBookListForm final : public TSpaEmployeeReport
{
    Q_OBJECT
public:
    enum class Kind { DaySheet, NoShows };
    TSpaBookListForm(QWidget *owner, Kind kind, const QDate &from, const QDate &to, qint64 employeeId = 0,
                     const QString &employeeName = {}, OnClose onClose = OnClose::Delete);

    // Creation step: the first load (a failed one goes to the general error
    // display; the window opens).
    void FormCreate();

    bool Load() override;
    bool LoadFor(qint64 employeeId, const QString &employeeName) override;

    // The lines' statement, of one employee (:employeeid) or of all, from
    // :fromtime to :totime.
    static QString Statement(Kind kind, bool oneEmployee);

private:
    Kind FKind;
    QDate FFrom, FTo;
};
