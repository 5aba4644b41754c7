#include "spa/forms/SpaStatementUnit.h"

#include "platform/db/dataset.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/dialogs.h"
#include "spa/SpaRegistration.h"
#include "spa/data/SpaDMUnit.h"
#include "spa/money/SpaMoney.h"
#include "spa/forms/SpaBalanceLines.h"
#include "spa/host/hosttexts.h"
#include "spa/host/records.h"
#include "spa/host/routines.h"

#include <QHash>
#include <QLineEdit>
#include <QScopeGuard>

namespace {

const QString OfPartner = QStringLiteral(" WHERE sd.partnerid = :partnerid");
const QString BeforeRange = QStringLiteral(" AND sd.documentdatetime < :fromdate");
const QString InRange =
    QStringLiteral(" AND sd.documentdatetime >= :fromdate AND sd.documentdatetime <= :todate");
const QString WithTotals = QStringLiteral(
    " FROM spadocument AS sd INNER JOIN spadocumenttotal AS t ON t.spadocumentid = sd.spadocumentid");

// The partner's cents of `keptColumn` (spapartnertotal) on the work orders
// dated before the range: the partner's kept total less the work orders from
// the range's start on, so that the cost follows the range and what comes
// after it, not the partner's whole history. `column` is the same figure per
// work order. A partner of 0 has no kept total: its work orders before the
// range are summed.
QString beforeRange(const QString &keptColumn, const QString &column, const QString &from)
{
    return QStringLiteral("SELECT ")
        + SpaMoney::moneyOfCentsSql(
            QStringLiteral("IF(:partnerid > 0, "
                           "COALESCE((SELECT SUM(pt.%1) FROM spapartnertotal AS pt WHERE pt.partnerid = :partnerid), 0)"
                           " - COALESCE((SELECT SUM(%2)%3%4 AND sd.documentdatetime >= :fromdate"
                           " AND sd.number NOT LIKE '#%'), 0), "
                           "COALESCE((SELECT SUM(%2)%3%4%5), 0))")
                .arg(keptColumn, column, from, OfPartner, BeforeRange));
}

} // namespace

TSpaStatementForm::TSpaStatementForm(QWidget *owner, qint64 partnerId, const QString &partnerName, const QDate &from,
                                     const QDate &to, OnClose onClose)
    : TSpaReportFrame(owner, onClose, QStringLiteral("SpaStatementForm"), tr("Kartica partnera"),
                      Parts{true, tr("Partner"), tr("Izaberi partnera"), {}})
    , FPartnerID(partnerId)
    , FPartnerName(partnerName)
{
    ui::GridColumn line = ui::readOnlyColumn("Line", -1);
    line.widest = QStringLiteral("99999");
    ui::GridColumn description = ui::readOnlyColumn("Description", 140);
    description.stretch = true;
    SetGrid(SpaDM->SpaStatementCDS, SpaDM->SpaStatementDS,
            {line, ui::readOnlyColumn("documentdatetime", -1), ui::readOnlyColumn("number", 70), description,
             TSpaBalanceLines::moneyColumn("Debit"), TSpaBalanceLines::moneyColumn("Credit"),
             TSpaBalanceLines::moneyColumn("Balance")},
            tr("Promene na kartici partnera"), 760, 418);
    SetRange(from, to);
    ChooserEdit->setText(partnerName);
    FromDateEdit->setFocus();
}

QString TSpaStatementForm::InvoicedBeforeStatement()
{
    return beforeRange(QStringLiteral("totalcents"), QStringLiteral("t.totalcents"), WithTotals);
}

QString TSpaStatementForm::PaidBeforeStatement()
{
    return beforeRange(QStringLiteral("paymentcents"), QStringLiteral("sd.paymentcents"),
                       QStringLiteral(" FROM spadocument AS sd"));
}

// The totals kept per work order; one without items owes nothing.
QString TSpaStatementForm::InvoicedInRangeStatement()
{
    return QStringLiteral("SELECT sd.spadocumentid, ") + SpaMoney::moneyOfCentsSql(QStringLiteral("t.totalcents"))
        + WithTotals + OfPartner + InRange + QStringLiteral(" AND t.items > 0");
}

// The payments in the same cents as the partner windows'.
QString TSpaStatementForm::WorkOrdersInRangeStatement()
{
    return QStringLiteral("SELECT sd.spadocumentid, sd.number, sd.documentdatetime, sd.comment, ")
        + SpaMoney::moneyOfCentsSql(QStringLiteral("sd.paymentcents")) + QStringLiteral(" FROM spadocument AS sd")
        + OfPartner + InRange + QStringLiteral(" ORDER BY sd.documentdatetime, sd.spadocumentid");
}

void TSpaStatementForm::FormCreate()
{
    SpaDM->SpaStatementCDS->setIndexName(QString());
    ui::guarded([this] { LoadFor(FPartnerID, FPartnerName); });
}

bool TSpaStatementForm::Load()
{
    return LoadFor(FPartnerID, FPartnerName);
}

// Four statements beside the window, on one connection; the lines are made
// here once they are all in. The partner and the range are shown from the
// start; a stopped or failed load leaves no lines and no balances.
bool TSpaStatementForm::LoadFor(qint64 partnerId, const QString &partnerName)
{
    QDate from, to;
    if (!ReadRange(from, to))
        return false;
    db::Params params;
    params.set(QStringLiteral("partnerid"), qlonglong(partnerId));
    params.set(QStringLiteral("fromdate"), from.toString(DateFormat) + QStringLiteral(" 00:00:00"));
    params.set(QStringLiteral("todate"), to.toString(DateFormat) + QStringLiteral(" 23:59:59"));
    FPartnerID = partnerId;
    FPartnerName = partnerName;
    ChooserEdit->setText(partnerName);
    setWindowTitle(tr("Kartica partnera: %1").arg(partnerName));
    FOpening = FClosing = 0;
    SetLoadedRange(from, to);
    db::RowSet invoicedBefore, paidBefore, invoiced, orders;
    if (!RunLoad([&](db::Connection &own) {
            invoicedBefore = own.query(InvoicedBeforeStatement(), params);
            paidBefore = own.query(PaidBeforeStatement(), params);
            invoiced = own.query(InvoicedInRangeStatement(), params);
            orders = own.query(WorkOrdersInRangeStatement(), params);
        }))
        return false;

    const auto single = [](const db::RowSet &rows) { return rows.rows.empty() ? 0.0 : rows.rows.front().dbl(0); };
    QHash<qint64, double> invoicedOf;
    for (const db::Record &row : invoiced.rows)
        invoicedOf.insert(row.int64(0), row.dbl(1));

    db::MemDataset &lines = *SpaDM->SpaStatementCDS;
    const QString index = lines.indexName();
    lines.disableControls();
    const auto follow = qScopeGuard([&lines] { lines.enableControls(); });
    lines.emptyDataSet();
    lines.setIndexName(QString());
    db::Field &number = lines.fieldByName(QStringLiteral("Line"));
    db::Field &when = lines.fieldByName(QStringLiteral("documentdatetime"));
    db::Field &document = lines.fieldByName(QStringLiteral("number"));
    db::Field &description = lines.fieldByName(QStringLiteral("Description"));
    db::Field &debit = lines.fieldByName(QStringLiteral("Debit"));
    db::Field &credit = lines.fieldByName(QStringLiteral("Credit"));
    db::Field &balanceField = lines.fieldByName(QStringLiteral("Balance"));
    qint64 count = 0;
    // Every amount is in cents, so each step's sum is rounded to the cent
    // only to drop the binary noise: the end is the exact decimal balance.
    double balance = SpaMoney::cents(single(invoicedBefore) - single(paidBefore));
    const double opening = balance;
    const auto add = [&](const QDateTime &at, const QString &doc, const QString &text, double owed, double paid,
                         bool moves) {
        if (moves)
            balance = SpaMoney::cents(balance + owed - paid);
        lines.append();
        number.setInt64(++count);
        when.setDateTime(at);
        document.setString(doc);
        description.setString(text);
        // A work order owes, a payment pays: the other column stays empty.
        if (moves && paid == 0)
            debit.setDouble(owed);
        else if (moves)
            credit.setDouble(paid);
        balanceField.setDouble(balance);
        lines.post();
    };
    add(QDateTime(from, QTime(0, 0)), QString(), tr("Početno stanje"), 0, 0, false);
    for (const db::Record &row : orders.rows) {
        const QDateTime at = db::unpackDateTime(row.packedDateTime(2));
        const QString doc = row.text(1);
        const QString comment = row.text(3).trimmed();
        QString text = tr("Radni nalog");
        if (!comment.isEmpty())
            text += QStringLiteral(": ") + comment;
        add(at, doc, text, SpaMoney::cents(invoicedOf.value(row.int64(0))), 0, true);
        const double paid = SpaMoney::cents(row.dbl(4));
        if (paid != 0)
            add(at, doc, tr("Plaćanje"), 0, paid, true);
    }
    add(QDateTime(to, QTime(23, 59, 59)), QString(), tr("Stanje na kraju"), 0, 0, false);
    if (!index.isEmpty())
        lines.setIndexName(index);
    lines.first();

    FOpening = opening;
    FClosing = balance;
    return true;
}

QString TSpaStatementForm::PrintTitle() const
{
    return windowTitle() + QStringLiteral(", ") + RangeText(LoadedFrom(), LoadedTo());
}

void TSpaStatementForm::ChooserButtonClick()
{
    host::TPartnerDesc chosen;
    if (!host::SelectPartner(GlobalConsole.get(), chosen))
        return;
    LoadFor(chosen.PartnerID, chosen.Name);
}
