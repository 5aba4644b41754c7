/*
 * Three windows over commission settlements: one for a single settlement or the preview of a new
 * one, one listing the stored settlements, and one for an employee's pay slip. Each fills a
 * dataset that belongs to SpaDM, not to the window, and its grid and buttons read the current row
 * from there. A load queries on a separate connection first and fills the dataset only once the
 * rows are in. In the settlement window FSettlementID decides everything: 0 means a preview
 * computed from the chosen range, a positive id means stored lines. Closing moves the window from
 * the first state to the second, reopening moves it back, and each change has to be followed by
 * UpdateButtons and a new Load.
 */
#include "spa/forms/SpaSettlementUnit.h"

#include "platform/db/dataset.h"
#include "platform/db/connection.h"
#include "platform/ui/backgroundload.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/dialogs.h"
#include "spa/data/SpaDMUnit.h"
#include "spa/money/SpaMoney.h"
#include "spa/forms/SpaBalanceLines.h"
#include "spa/forms/SpaCommissionUnit.h"
#include "spa/host/createform.h"

#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScopeGuard>

namespace {

// Formats for display only, in the default locale's separators: 1234.5 becomes "1.234,50" where
// the comma is the decimal sign.
QString money(double value)
{
    return QLocale().toString(value, 'f', 2);
}

// Shared by the settlement's summary and the pay slip's, so both word their totals alike. The
// amounts are expected already rounded to the cent.
QString totals(qint64 items, double value, double commission)
{
    return TSpaSettlementForm::tr("stavki %1, osnovica %2, provizija %3")
        .arg(QLocale().toString(items), money(value), money(commission));
}

ui::GridColumn employeeColumn()
{
    ui::GridColumn employee = ui::readOnlyColumn("Employee", 160);
    employee.stretch = true;
    return employee;
}

} // namespace

TSpaSettlementForm::TSpaSettlementForm(QWidget *owner, qint64 settlementId, OnClose onClose)
    : TSpaReportFrame(owner, onClose, QStringLiteral("SpaSettlementForm"),
                      settlementId > 0 ? tr("Obračun provizije %1").arg(settlementId) : tr("Obračun provizije"),
                      Parts{true, {}, {}, {}})
    , FSettlementID(settlementId)
{
    ui::GridColumn items = ui::readOnlyColumn("Items", -1);
    items.widest = QStringLiteral("9999999");
    SetGrid(SpaDM->SpaSettlementCDS, SpaDM->SpaSettlementDS,
            {employeeColumn(), items, TSpaBalanceLines::moneyColumn("SumValue"),
             TSpaBalanceLines::moneyColumn("SumCommission")},
            tr("Provizija po zaposlenima"), 680, 418);
    PaySlipButton = AddButton(tr("Platni &listić"), QStringLiteral("PaySlipButton"), [this] { PaySlipButtonClick(); });
    SettleButton = AddButton(tr("Za&ključi"), QStringLiteral("SettleButton"), [this] { CloseButtonExecute(); });
    ReopenButton = AddButton(tr("Ponovo &otvori"), QStringLiteral("ReopenButton"), [this] { ReopenButtonExecute(); });
    ListButton = AddButton(tr("O&bračuni"), QStringLiteral("ListButton"), [this] { ListButtonClick(); });
    UpdateButtons();
}

QString TSpaSettlementForm::ManagerOnlyText()
{
    return tr("Samo menadžer sme da zaključuje i ponovo otvara obračun provizije.");
}

// Derives the whole button state from the role and FSettlementID, so it must run after every
// change of that id. Close and reopen exclude each other by visibility; for a user who is not a
// manager the visible one stays in place but disabled, with the reason as its tooltip.
void TSpaSettlementForm::UpdateButtons()
{
    const bool manager = SpaDM->UserIsManager();
    const bool stored = FSettlementID > 0;
    // A stored settlement's period is its own: only a new one has a range to choose.
    for (QWidget *w : {static_cast<QWidget *>(FromDateEdit), static_cast<QWidget *>(ToDateEdit),
                       static_cast<QWidget *>(FromDateButton), static_cast<QWidget *>(ToDateButton),
                       static_cast<QWidget *>(FindButton)})
        w->setEnabled(!stored);
    SettleButton->setVisible(!stored);
    ReopenButton->setVisible(stored);
    for (QPushButton *b : {SettleButton, ReopenButton}) {
        b->setEnabled(manager);
        b->setToolTip(manager ? QString() : ManagerOnlyText());
    }
}

void TSpaSettlementForm::FormCreate()
{
    // The dataset outlives the window, so a sort order chosen earlier could still be set on it.
    SpaDM->SpaSettlementCDS->setIndexName(QString());
    if (FSettlementID > 0) {
        ui::guarded([this] { ShowSettlement(FSettlementID); });
        return;
    }
    // The last full month: on 15 January 2024 this gives 15 December 2023, and the range becomes 1
    // to 31 December. From 31 March, addMonths falls back to the last day of February, so the
    // month is still the right one.
    const QDate month = QDate::currentDate().addMonths(-1);
    SetRange(QDate(month.year(), month.month(), 1), QDate(month.year(), month.month(), month.daysInMonth()));
    ui::guarded([this] { Load(); });
}

// Turns this window to a stored settlement, both at creation and right after a close. The id and
// the period must be set before Load, which picks its statement by the id and takes the period
// from these fields, not from the date edits.
void TSpaSettlementForm::ShowSettlement(qint64 settlementId)
{
    FSettlementID = settlementId;
    for (const TSpaSettlement &s : SpaDM->Settlements()) {
        if (s.ID == settlementId) {
            FPeriodStart = s.PeriodStart;
            FPeriodEnd = s.PeriodEnd;
        }
    }
    setWindowTitle(tr("Obračun provizije %1").arg(settlementId));
    // Only for show here: the edits are disabled for a stored settlement. They matter again after
    // a reopen, when Load reads the range from them.
    SetRange(FPeriodStart, FPeriodEnd);
    UpdateButtons();
    Load();
}

// A new settlement's lines are the commission report's for the range; a
// stored one's are its own lines. Both run beside the window.
bool TSpaSettlementForm::Load()
{
    QDate from, to;
    QString sql;
    db::Params params;
    if (FSettlementID > 0) {
        from = FPeriodStart;
        to = FPeriodEnd;
        sql = TSpaDM::SettlementLinesStatement();
        params.set(QStringLiteral("settlementid"), qlonglong(FSettlementID));
    } else {
        // An unusable range ends the load before anything is changed: the earlier lines, totals
        // and loaded range stay.
        if (!ReadRange(from, to))
            return false;
        sql = TSpaCommissionForm::LinesStatement(false);
        // The 0 stands where the pay slip passes its employee's id.
        params = TSpaCommissionForm::RangeParams(from, to, 0);
    }
    // Kept apart from the date edits, which may be changed without a new load; the print title and
    // the pay slip use this range.
    SetLoadedRange(from, to);
    // Cleared before the query, so that a stopped load doesn't leave the totals of an earlier
    // range.
    FTotalItems = 0;
    FTotalValue = FTotalCommission = 0;
    db::RowSet rows;
    if (!RunLoad([&](db::Connection &own) { rows = own.query(sql, params); }))
        return false;

    // The dataset is filled here, after the query has ended, and not inside the lambda that runs
    // on the other connection.
    const TSpaCommissionForm::ItemTotals t = TSpaCommissionForm::FillEmployeeLines(*SpaDM->SpaSettlementCDS, rows);
    FTotalItems = t.count;
    const double totalValue = t.value, totalCommission = t.commission;
    // Sums of doubles carry binary noise (0.1 + 0.2 gives 0.30000000000000004), so the totals are
    // brought back to whole cents before they are shown or handed out.
    FTotalValue = SpaMoney::cents(totalValue);
    FTotalCommission = SpaMoney::cents(totalCommission);
    const QString sums = totals(FTotalItems, FTotalValue, FTotalCommission);
    SetSummary(FSettlementID > 0 ? tr("Zaključen obračun: %1").arg(sums)
                                 : tr("Pregled, još nije zaključeno: %1").arg(sums));
    return true;
}

QString TSpaSettlementForm::PrintTitle() const
{
    return windowTitle() + QStringLiteral(", ") + RangeText(LoadedFrom(), LoadedTo());
}

// Returns true only once the settlement is stored and shown. The range is read from the date edits
// at this moment, not taken from the last load, and the question names exactly the range that will
// be closed.
bool TSpaSettlementForm::CloseButtonExecute()
{
    // Checked again although the button is hidden or disabled in these cases: the method is public
    // and can be called without it.
    if (FSettlementID > 0 || !SpaDM->UserIsManager())
        return false;
    QDate from, to;
    if (!ReadRange(from, to))
        return false;
    const QString question =
        tr("Zaključiti obračun provizije za period %1? Stavke tog perioda posle toga ne mogu da se menjaju "
           "dok se obračun ponovo ne otvori.")
            .arg(RangeText(from, to));
    if (ui::dialogs().message(ui::MessageKind::Confirmation, question, ui::Buttons::YesNo) != ui::Button::Yes)
        return false;
    // The close writes beside the interface, in one transaction of its own
    // connection; it cannot be stopped (a stop during its commit could not
    // tell whether it was stored). A close whose outcome stayed unknown is
    // tried again with its token, so that it is stored once.
    if (FCloseToken.isEmpty() || FCloseFrom != from || FCloseTo != to) {
        // A token belongs to one range. If a close of 1 to 31 March ends with an unknown outcome,
        // a second try for the same dates sends the same token; changing the end to 30 March makes
        // a new one.
        FCloseToken = TSpaDM::NewSaveToken();
        FCloseFrom = from;
        FCloseTo = to;
    }
    // The lambda works with this local copy, so the member isn't touched while the close runs.
    const QString token = FCloseToken;
    qint64 id = 0;
    db::Connection *connection = SpaDM->ZConnection();
    // Leaving here without a result, or by an exception, skips the clear below, so the token is
    // still there for the next try.
    if (ui::BackgroundLoad::run(
            connection->params(), connection,
            [&](db::Connection &own) { id = SpaDM->CloseSettlement(from, to, &own, token); }, this,
            ui::BackgroundLoad::Stop::NotAllowed)
        == ui::BackgroundLoad::Outcome::Stopped)
        return false;
    // Without this, closing the same range again after a reopen would find matching dates and send
    // the token of the close already stored.
    FCloseToken.clear();
    // What was stored, not the preview: a save that landed just before the
    // close is in it.
    ShowSettlement(id);
    return true;
}

// The reverse of the close: asks for a reason, reopens the settlement, then turns the window back
// into a preview of the same period.
bool TSpaSettlementForm::ReopenButtonExecute()
{
    if (FSettlementID <= 0 || !SpaDM->UserIsManager())
        return false;
    QString reason;
    if (!ui::dialogs().inputQuery(tr("Ponovo otvori obračun"),
                                  tr("Razlog ponovnog otvaranja obračuna %1 (%2):")
                                      .arg(FSettlementID)
                                      .arg(RangeText(FPeriodStart, FPeriodEnd)),
                                  reason))
        return false;
    // A reason of spaces only counts as none and is refused before the database is involved, in
    // the data module's own wording.
    if (reason.trimmed().isEmpty()) {
        ui::dialogs().message(ui::MessageKind::Error, TSpaDM::SettlementRefusalText(QStringLiteral("spa-settlement-reason")),
                              ui::Buttons::Ok);
        return false;
    }
    const qint64 id = FSettlementID;
    db::Connection *connection = SpaDM->ZConnection();
    if (ui::BackgroundLoad::run(
            connection->params(), connection,
            [&](db::Connection &own) { SpaDM->ReopenSettlement(id, reason.trimmed(), &own); }, this,
            ui::BackgroundLoad::Stop::NotAllowed)
        == ui::BackgroundLoad::Outcome::Stopped)
        return false;
    // The period is open again: the window offers to close it anew.
    FSettlementID = 0;
    // From here on the id is 0, which UpdateButtons and Load both depend on. Load now reads the
    // date edits, still holding the settlement's period, so the preview covers the same days.
    setWindowTitle(tr("Obračun provizije"));
    UpdateButtons();
    Load();
    return true;
}

void TSpaSettlementForm::PaySlipButtonClick()
{
    db::MemDataset &lines = *SpaDM->SpaSettlementCDS;
    // The slip is for the grid's current employee; with no lines or no current row there is nobody
    // to show.
    if (lines.recordCount() == 0 || lines.currentRow() < 0)
        return;
    // With an id of 0 the slip is computed from the range. The loaded range is passed, not the one
    // in the edits, so that the slip's items match the line it was opened from.
    ui::dialogs().execModal(*host::createForm<TSpaPaySlipForm>(
        this, FSettlementID, lines.fieldByName(QStringLiteral("employeeid")).asInt64(),
        lines.fieldByName(QStringLiteral("Employee")).asString(), LoadedFrom(), LoadedTo()));
}

void TSpaSettlementForm::ListButtonClick()
{
    ui::dialogs().execModal(*host::createForm<TSpaSettlementListForm>(this));
}

// --- the settlements

TSpaSettlementListForm::TSpaSettlementListForm(QWidget *owner, OnClose onClose)
    : TSpaReportFrame(owner, onClose, QStringLiteral("SpaSettlementListForm"), tr("Obračuni provizije"),
                      Parts{false, {}, {}, {}})
{
    ui::GridColumn by = ui::readOnlyColumn("closedby", 100);
    by.stretch = true;
    SetGrid(SpaDM->SpaSettlementListCDS, SpaDM->SpaSettlementListDS,
            {ui::readOnlyColumn("spasettlementid", -1), ui::readOnlyColumn("periodstart", -1),
             ui::readOnlyColumn("periodend", -1), ui::readOnlyColumn("closedat", -1), by,
             ui::readOnlyColumn("Items", -1), TSpaBalanceLines::moneyColumn("SumValue"),
             TSpaBalanceLines::moneyColumn("SumCommission")},
            tr("Zaključeni obračuni"), 760, 418);
    OpenButton = AddButton(tr("Otvo&ri"), QStringLiteral("OpenButton"), [this] { OpenButtonClick(); });
}

void TSpaSettlementListForm::FormCreate()
{
    ui::guarded([this] { Load(); });
}

bool TSpaSettlementListForm::Load()
{
    std::vector<TSpaSettlement> list;
    // A stopped load returns before the lines below are emptied.
    if (!RunLoad([&](db::Connection &own) { list = SpaDM->Settlements(&own); }))
        return false;
    db::MemDataset &lines = *SpaDM->SpaSettlementListCDS;
    lines.disableControls();
    // Turns the controls back on however the method is left, also when filling a line throws.
    const auto follow = qScopeGuard([&lines] { lines.enableControls(); });
    // Load runs again after each settlement opened from the list; without emptying, every
    // settlement would appear twice.
    lines.emptyDataSet();
    // The latest period first, as read.
    lines.setIndexName(QString());
    double commission = 0;
    for (const TSpaSettlement &s : list) {
        lines.append();
        lines.fieldByName(QStringLiteral("spasettlementid")).setInt64(s.ID);
        // The period's ends are plain dates while the field takes a date and time, so midnight
        // fills the time part, for the end date too.
        lines.fieldByName(QStringLiteral("periodstart")).setDateTime(QDateTime(s.PeriodStart, QTime(0, 0)));
        lines.fieldByName(QStringLiteral("periodend")).setDateTime(QDateTime(s.PeriodEnd, QTime(0, 0)));
        lines.fieldByName(QStringLiteral("closedat")).setDateTime(s.ClosedAt);
        lines.fieldByName(QStringLiteral("closedby")).setString(s.ClosedBy);
        lines.fieldByName(QStringLiteral("Items")).setInt64(s.Items);
        lines.fieldByName(QStringLiteral("SumValue")).setDouble(s.BaseValue);
        lines.fieldByName(QStringLiteral("SumCommission")).setDouble(s.Commission);
        lines.post();
        commission += s.Commission;
    }
    // Appending leaves the cursor on the last settlement; the list should start at its first row.
    lines.first();
    SetSummary(tr("Obračuna: %1, provizija ukupno %2").arg(list.size()).arg(money(SpaMoney::cents(commission))));
    return true;
}

void TSpaSettlementListForm::OpenButtonClick()
{
    db::MemDataset &lines = *SpaDM->SpaSettlementListCDS;
    if (lines.recordCount() == 0 || lines.currentRow() < 0)
        return;
    // Read before the window opens, while the current row is still the one the user chose.
    const qint64 id = lines.fieldByName(QStringLiteral("spasettlementid")).asInt64();
    ui::dialogs().execModal(*host::createForm<TSpaSettlementForm>(this, id));
    // Reopened meanwhile, or not: the list as it now is.
    Load();
}

// --- a pay slip

TSpaPaySlipForm::TSpaPaySlipForm(QWidget *owner, qint64 settlementId, qint64 employeeId,
                                 const QString &employeeCaption, const QDate &from, const QDate &to, OnClose onClose)
    : TSpaReportFrame(owner, onClose, QStringLiteral("SpaPaySlipForm"), tr("Platni listić: %1").arg(employeeCaption),
                      Parts{false, {}, {}, {}})
    , FSettlementID(settlementId)
    , FEmployeeID(employeeId)
    , FCaption(employeeCaption)
    , FFrom(from)
    , FTo(to)
{
    // The slip has a dataset of its own, so the settlement's employee lines stay loaded in the
    // window beneath it.
    SetGrid(SpaDM->SpaPaySlipCDS, SpaDM->SpaPaySlipDS, TSpaCommissionForm::ItemColumns(), tr("Stavke platnog listića"),
            760, 418);
}

void TSpaPaySlipForm::FormCreate()
{
    ui::guarded([this] { Load(); });
}

// Takes the items from the stored settlement when there is one, otherwise from the range, so that
// a slip opened before the close shows a preview.
bool TSpaPaySlipForm::Load()
{
    QString sql;
    db::Params params = TSpaCommissionForm::RangeParams(FFrom, FTo, FEmployeeID);
    if (FSettlementID > 0) {
        sql = TSpaDM::SettlementItemsStatement();
        // Replaces the range parameters as a whole: the stored items are found by settlement and
        // employee, and the dates then serve only the headings.
        params = db::Params{{QStringLiteral("settlementid"), qlonglong(FSettlementID)},
                            {QStringLiteral("employeeid"), qlonglong(FEmployeeID)}};
    } else {
        sql = TSpaCommissionForm::ItemsStatement();
    }
    SetLoadedRange(FFrom, FTo);
    db::RowSet rows;
    if (!RunLoad([&](db::Connection &own) { rows = own.query(sql, params); }))
        return false;
    const TSpaCommissionForm::ItemTotals t = TSpaCommissionForm::FillItemLines(*SpaDM->SpaPaySlipCDS, rows);
    const qint64 count = t.count;
    const double value = t.value, commission = t.commission;
    // The employee and the period head the slip, on screen and in print.
    SetSummary(tr("%1, %2: %3")
                   .arg(FCaption, RangeText(FFrom, FTo), totals(count, SpaMoney::cents(value), SpaMoney::cents(commission))));
    return true;
}

QString TSpaPaySlipForm::PrintTitle() const
{
    // The window title already names the employee, so only the period is added; it is fixed when
    // the slip is created.
    return windowTitle() + QStringLiteral(", ") + RangeText(FFrom, FTo);
}
