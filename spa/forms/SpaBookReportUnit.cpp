/*
 * Lists the appointments that start in a date range, either as a day sheet or as the list of
 * no-shows. FKind, fixed in the constructor, selects the dataset, the condition and order of the
 * statement, and the summary line. FormCreate applies the range given by the caller and makes the
 * first LoadFor call; Load repeats it for the employee held by the frame. LoadFor fetches into a
 * local row set first and fills the data module's dataset only after the query has succeeded.
 */
#include "spa/forms/SpaBookReportUnit.h"

#include "platform/db/dataset.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/dialogs.h"
#include "spa/data/SpaBook.h"
#include "spa/data/SpaDMUnit.h"

#include <QLineEdit>
#include <QScopeGuard>

using db::FieldType;

TSpaBookListForm::TSpaBookListForm(QWidget *owner, Kind kind, const QDate &from, const QDate &to, qint64 employeeId,
                                   const QString &employeeName, OnClose onClose)
    : TSpaEmployeeReport(owner, onClose,
                         kind == Kind::DaySheet ? QStringLiteral("SpaDaySheetForm") : QStringLiteral("SpaNoShowForm"),
                         kind == Kind::DaySheet ? tr("Dnevni list") : tr("Nisu došli"),
                         Parts{true, tr("Zaposleni"), tr("Izaberi zaposlenog"), tr("Svi zaposleni")})
    , FKind(kind)
    , FFrom(from)
    , FTo(to)
{
    // The starting employee is kept here because the first load happens later, in FormCreate,
    // which passes both values to LoadFor.
    FEmployeeID = employeeId;
    FEmployeeName = employeeName;
    const auto column = [](const char *field, int width) { return ui::readOnlyColumn(field, width); };
    ui::GridColumn services = column("Services", 180);
    services.stretch = true;
    // Each kind has its own dataset and source, so filling one list leaves the lines of the other
    // alone.
    db::MemDataset *lines = kind == Kind::DaySheet ? SpaDM->SpaDaySheetCDS : SpaDM->SpaNoShowCDS;
    db::DataSource *source = kind == Kind::DaySheet ? SpaDM->SpaDaySheetDS : SpaDM->SpaNoShowDS;
    SetGrid(lines, source,
            {column("starttime", -1), column("EndTime", 50), column("Employee", 120), column("Client", 140), services,
             column("State", 80), column("note", 140)},
            windowTitle(), 860, 418);
    FromDateEdit->setFocus();
}

// The services are gathered in a subselect, in their sort order, so an appointment stays one row;
// a plain join would repeat it per service and LoadFor would add its minutes several times. The
// day sheet sets no condition on the state. The columns are read by position in LoadFor.
QString TSpaBookListForm::Statement(Kind kind, bool oneEmployee)
{
    return QStringLiteral(
               "SELECT a.starttime, a.minutes, CONCAT(e.firstname,' ',e.lastname), CONCAT(p.name,''), "
               "(SELECT GROUP_CONCAT(s.productname ORDER BY s.sort SEPARATOR ', ') FROM spaappointmentservice AS s "
               "WHERE s.spaappointmentid = a.spaappointmentid), a.state, a.note "
               "FROM spaappointment AS a LEFT JOIN employee AS e ON e.employeeid = a.employeeid "
               "LEFT JOIN partner AS p ON p.partnerid = a.partnerid "
               "WHERE a.starttime >= :fromtime AND a.starttime <= :totime")
        + (kind == Kind::NoShows ? QStringLiteral(" AND a.state = 'noshow'") : QString())
        + (oneEmployee ? QStringLiteral(" AND a.employeeid = :employeeid") : QString())
        + (kind == Kind::DaySheet ? QStringLiteral(" ORDER BY e.lastname, e.firstname, a.employeeid, a.starttime")
                                  : QStringLiteral(" ORDER BY a.starttime, a.employeeid"));
}

void TSpaBookListForm::FormCreate()
{
    // The caller's range only fills the date fields; from then on LoadFor reads them through
    // ReadRange, so the user's edits count. The index is cleared next, because the shared dataset
    // may still have one and LoadFor preserves it.
    SetRange(FFrom, FTo);
    (FKind == Kind::DaySheet ? SpaDM->SpaDaySheetCDS : SpaDM->SpaNoShowCDS)->setIndexName(QString());
    ui::guarded([this] { LoadFor(FEmployeeID, FEmployeeName); });
}

bool TSpaBookListForm::Load()
{
    return LoadFor(FEmployeeID, FEmployeeName);
}

bool TSpaBookListForm::LoadFor(qint64 employeeId, const QString &employeeName)
{
    QDate from, to;
    // An unusable range ends the load before the shown employee, the loaded range or the lines are
    // touched.
    if (!ReadRange(from, to))
        return false;
    const QString sql = Statement(FKind, employeeId > 0);
    db::Params params;
    params.set(QStringLiteral("fromtime"), QDateTime(from, QTime(0, 0)));
    // The end is the last second of the day, so an appointment that starts late on the last day is
    // included. Only the start is compared, not the end.
    params.set(QStringLiteral("totime"), QDateTime(to, QTime(23, 59, 59)));
    if (employeeId > 0)
        params.set(QStringLiteral("employeeid"), qlonglong(employeeId));
    ShowEmployee(employeeId, employeeName);
    SetLoadedRange(from, to);
    db::RowSet rows;
    if (!RunLoad([&](db::Connection &own) { rows = own.query(sql, params); }))
        return false;

    db::MemDataset &lines = *(FKind == Kind::DaySheet ? SpaDM->SpaDaySheetCDS : SpaDM->SpaNoShowCDS);
    // Rows are appended without an index, in the statement's order; the earlier index returns
    // after the loop, so a sort survives a reload.
    const QString index = lines.indexName();
    lines.disableControls();
    const auto follow = qScopeGuard([&lines] { lines.enableControls(); });
    lines.emptyDataSet();
    lines.setIndexName(QString());
    int minutes = 0;
    for (const db::Record &row : rows.rows) {
        const QDateTime start = row.value(0, FieldType::DateTime).toDateTime();
        lines.append();
        lines.fieldByName(QStringLiteral("starttime")).setValue(start);
        // The end is calculated from start and length: 09:15 with 50 minutes gives 10:05. Only the
        // time is kept, so an end after midnight shows without its date.
        lines.fieldByName(QStringLiteral("EndTime"))
            .setString(start.addSecs(row.int64(1) * 60).toString(QStringLiteral("HH:mm")));
        lines.fieldByName(QStringLiteral("Employee")).setString(row.text(2));
        lines.fieldByName(QStringLiteral("Client")).setString(row.text(3));
        lines.fieldByName(QStringLiteral("Services")).setString(row.text(4));
        lines.fieldByName(QStringLiteral("State")).setString(TSpaBook::StateText(row.text(5)));
        lines.fieldByName(QStringLiteral("note")).setString(row.text(6));
        lines.post();
        minutes += int(row.int64(1));
    }
    lines.setIndexName(index);
    lines.first();
    // The minutes are padded to two digits: a sum of 125 gives "2 h 05 min".
    SetSummary(FKind == Kind::DaySheet ? tr("Termina: %1, ukupno %2 h %3 min")
                                             .arg(rows.rows.size())
                                             .arg(minutes / 60)
                                             .arg(minutes % 60, 2, 10, QLatin1Char('0'))
                                       : tr("Nedolazaka: %1").arg(rows.rows.size()));
    return true;
}
