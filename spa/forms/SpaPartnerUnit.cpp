/*
 * Lists what each partner has been invoiced, has paid and still owes, from totals the database
 * keeps, with windows for one partner's details opened from a line. Creation builds the controls
 * and FormCreate starts the first load; that load, a chosen partner and the refresh button all go
 * through LoadBalances, which takes its statement from LinesStatement and fills the data module's
 * SpaPartnerCDS. FPartnerID decides between all partners (0) and one, so it must be set before a
 * load. The grid, the sorting by titles and both child windows work on that same shared dataset
 * and its current line.
 */
#include "spa/forms/SpaPartnerUnit.h"

#include "platform/db/dataset.h"
#include "platform/ui/choosertyping.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/wheeltoarrowhook.h"
#include "platform/ui/windowstate.h"
#include "spa/SpaRegistration.h"
#include "spa/data/SpaDMUnit.h"
#include "spa/money/SpaMoney.h"
#include "spa/forms/SpaBalanceLines.h"
#include "spa/forms/SpaPartnerDetailUnit.h"
#include "spa/forms/SpaReportFrame.h"
#include "spa/forms/SpaStatementUnit.h"
#include "spa/host/createform.h"
#include "spa/host/hosttexts.h"
#include "spa/host/records.h"
#include "spa/host/routines.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The totals kept per partner, eight rows a partner (partners above 0
// only: work orders without a partner are no partner's business).
const QString LinesColumns =
    QStringLiteral("SELECT pt.partnerid, CONCAT(p.name,'') AS Partner, ")
    + SpaMoney::moneyOfCentsSql(QStringLiteral("SUM(pt.totalcents)")) + QStringLiteral(" AS SumValueWithVAT, ")
    + SpaMoney::moneyOfCentsSql(QStringLiteral("SUM(pt.paymentcents)")) + QStringLiteral(" AS SumPaymentValue, ")
    + SpaMoney::moneyOfCentsSql(QStringLiteral("SUM(pt.totalcents) - SUM(pt.paymentcents)"))
    + QStringLiteral(" AS SumBalance "
                     "FROM spapartnertotal AS pt LEFT JOIN partner AS p ON p.partnerid = pt.partnerid ");
// A partner whose work orders are all deleted has no line.
const QString AllPartners = QStringLiteral("GROUP BY pt.partnerid HAVING SUM(pt.workorders) > 0 ORDER BY Partner");

QString onePartner(int partnerID)
{
    // Grouping folds the partner's rows into a single line, so no ORDER BY is needed. The HAVING
    // matters here too: a partner with no remaining work orders gives an empty grid instead of a
    // line of zeros.
    return QStringLiteral("WHERE pt.partnerid = %1 GROUP BY pt.partnerid HAVING SUM(pt.workorders) > 0")
        .arg(partnerID);
}

} // namespace

TSpaPartnerForm::TSpaPartnerForm(QWidget *owner, OnClose onClose)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                         | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_wheelHook(std::make_unique<ui::WheelToArrowHook>())
{
    setObjectName(QStringLiteral("SpaPartnerForm"));
    setWindowTitle(tr("Partneri"));
    // With OnClose::Delete the window frees itself on closing; otherwise the creator keeps it and
    // must free it.
    setAttribute(Qt::WA_DeleteOnClose, onClose == OnClose::Delete);
    // Must come before the size and the focus, which use the grid and the edit created here. A
    // fitting width of 436 or less gives the minimum of 444, while 500 gives 508.
    CreateControls();
    // Wider only when the user's font needs the room for every column.
    setFixedSize(std::max(444, SpaPartnerDBG->fittingWidth() + 8), 418);
    // Centred on its screen (not over the owner), or where the user last left it.
    ui::WindowState::attach(this);
    PartnerEdit->setFocus();
}

// Defined here, where WheelToArrowHook is a complete type, as the unique_ptr member needs that to
// delete it.
TSpaPartnerForm::~TSpaPartnerForm() = default;

void TSpaPartnerForm::CreateControls()
{
    auto *top = new QHBoxLayout;
    PartnerLabel = new QLabel(tr("Partner"), this);
    PartnerLabel->setObjectName(QStringLiteral("PartnerLabel"));
    PartnerEdit = new QLineEdit(this);
    PartnerEdit->setObjectName(QStringLiteral("PartnerEdit"));
    PartnerLabel->setBuddy(PartnerEdit);
    // The name comes only from the chooser, so the text shown can't drift from the id in
    // FPartnerID.
    PartnerEdit->setReadOnly(true);
    // Focusable by a click or by the window opening, not by Tab.
    PartnerEdit->setFocusPolicy(Qt::ClickFocus);
    PartnerButton = ui::plainButton(QStringLiteral("..."), QStringLiteral("PartnerButton"), this);
    PartnerButton->setFixedWidth(21);
    PartnerButton->setAccessibleName(tr("Izaberi partnera"));
    connect(PartnerButton, &QPushButton::clicked, this, ui::guard([this] { PartnerButtonClick(); }));
    // Takes both widgets, so it has to follow the creation of the button.
    ui::openChooserOnTyping(PartnerEdit, PartnerButton);
    RefreshButton = ui::plainButton(tr("&Osveži"), QStringLiteral("RefreshButton"), this);
    connect(RefreshButton, &QPushButton::clicked, this, ui::guard([this] { RefreshButtonClick(); }));
    top->addWidget(PartnerLabel);
    top->addWidget(PartnerEdit, 1);
    top->addWidget(PartnerButton);
    top->addSpacing(12);
    top->addWidget(RefreshButton);

    SpaPartnerDBG = new ui::DBGrid(this);
    SpaPartnerDBG->setObjectName(QStringLiteral("SpaPartnerDBG"));
    SpaPartnerDBG->setAccessibleName(tr("Salda partnera"));
    SpaPartnerDBG->setOptions(ui::GridOption::Titles | ui::GridOption::RowIndicator | ui::GridOption::ColumnResize
                              | ui::GridOption::Lines);
    SpaPartnerDBG->setDataSource(SpaDM->SpaPartnerDS);
    // The sums are as wide as their titles and the largest expected value;
    // the name takes what they leave.
    ui::GridColumn name = ui::readOnlyColumn("Partner", 120);
    name.stretch = true;
    // These names must match the aliases in LinesColumns. The title click also builds its index
    // names from them, so renaming one means changing all three places.
    SpaPartnerDBG->setColumns({name, TSpaBalanceLines::moneyColumn("SumValueWithVAT"),
                               TSpaBalanceLines::moneyColumn("SumPaymentValue"),
                               TSpaBalanceLines::moneyColumn("SumBalance")});
    connect(SpaPartnerDBG, &ui::DBGrid::titleClicked, this, ui::guard([this](int c) { SpaPartnerDBGTitleClick(c); }));
    connect(SpaPartnerDBG, &ui::DBGrid::dblClick, this, ui::guard([this] { SpaPartnerDBGDblClick(); }));
    LoadNoticeLabel = new QLabel(this);
    LoadNoticeLabel->setObjectName(QStringLiteral("LoadNoticeLabel"));
    LoadNoticeLabel->setWordWrap(true);
    LoadNoticeLabel->hide();

    auto *bottom = new QHBoxLayout;
    PrintButton = ui::plainButton(tr("Š&tampaj"), QStringLiteral("PrintButton"), this);
    ExportButton = host::CreateExportButton(this, QStringLiteral("ExportButton"), [this] { ExportButtonClick(); });
    StatementButton = ui::plainButton(tr("&Kartica"), QStringLiteral("StatementButton"), this);
    CloseButton = ui::plainButton(tr("&Zatvori"), QStringLiteral("CloseButton"), this);
    connect(PrintButton, &QPushButton::clicked, this, ui::guard([this] { PrintButtonClick(); }));
    connect(StatementButton, &QPushButton::clicked, this, ui::guard([this] { StatementButtonClick(); }));
    connect(CloseButton, &QPushButton::clicked, this, ui::guard([this] { CloseButtonClick(); }));
    bottom->addWidget(PrintButton);
    bottom->addWidget(ExportButton);
    bottom->addWidget(StatementButton);
    bottom->addStretch();
    bottom->addWidget(CloseButton);

    // The grid has the only stretch, so it takes the spare height. The notice takes no room while
    // hidden; once shown, the grid gives up height for it, as the window's size is fixed.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 6, 4, 6);
    layout->addLayout(top);
    layout->addWidget(SpaPartnerDBG, 1);
    layout->addWidget(LoadNoticeLabel);
    layout->addLayout(bottom);
}

QString TSpaPartnerForm::LinesStatement(int partnerID)
{
    // 0 stands for no choice and gives every partner by name; another id restricts the sums to
    // that partner. The id is a number put into the text, so the statement needs no parameters and
    // LoadBalances passes none.
    return LinesColumns + (partnerID == 0 ? AllPartners : onePartner(partnerID));
}

void TSpaPartnerForm::FormCreate()
{
    // Set before the load, which reads it for both the statement and the sort order.
    FPartnerID = 0;
    // A first load that fails still opens the window, empty, with the line
    // that says so: the error goes to the general display.
    ui::guarded([this] { LoadBalances(); });
}

// A line per partner; the statement runs beside the window.
bool TSpaPartnerForm::LoadBalances()
{
    db::MemDataset &lines = *SpaDM->SpaPartnerCDS;
    // A chosen partner keeps the order in force; all partners come by name.
    const QString index = FPartnerID == 0 ? QStringLiteral("PartnerA") : lines.indexName();
    // The notice names the refresh button by its current caption, so the text follows a change of
    // the caption.
    const auto notice = [this](TSpaReportFrame::LoadEnd end) {
        LoadNoticeLabel->setText(TSpaReportFrame::LoadNotice(end, RefreshButton->text()));
        LoadNoticeLabel->show();
    };
    // A notice from an earlier attempt must not stand over the result of this one.
    LoadNoticeLabel->hide();
    try {
        // A stopped load is an ordinary result, told by the notice and false. A failed one shows
        // its own notice and is thrown on, so that the caller's guard still gets the error.
        if (!TSpaBalanceLines::load(lines, LinesStatement(FPartnerID), {}, this, index)) {
            notice(TSpaReportFrame::LoadEnd::Stopped);
            return false;
        }
    } catch (...) {
        notice(TSpaReportFrame::LoadEnd::Failed);
        throw;
    }
    return true;
}

void TSpaPartnerForm::PartnerButtonClick()
{
    host::TPartnerDesc chosen;
    if (!host::SelectPartner(GlobalConsole.get(), chosen))
        return;
    // Shown before the load, so that the field names the partner whose
    // lines are (or, stopped, are not) in the grid.
    FPartnerID = chosen.PartnerID;
    PartnerEdit->setText(chosen.Name);
    LoadBalances();
}

void TSpaPartnerForm::RefreshButtonClick()
{
    // Keeps the chosen partner. With none chosen, the lines return to name order, even if the user
    // had sorted them by another title.
    LoadBalances();
}

void TSpaPartnerForm::SpaPartnerDBGTitleClick(int column)
{
    const QList<ui::GridColumn> columns = SpaPartnerDBG->columns();
    // An index outside the columns has no field to sort by and is ignored.
    if (column < 0 || column >= columns.size())
        return;
    const QString field = columns.at(column).fieldName;
    db::MemDataset &lines = *SpaDM->SpaPartnerCDS;
    // Each field has an ascending index ending in A and a descending one ending in D. With
    // PartnerA in force, a click on that title gives PartnerD and the next one PartnerA again; a
    // click on the SumBalance title gives SumBalanceA first.
    const QString ascending = field + QLatin1Char('A');
    lines.setIndexName(lines.indexName() == ascending ? field + QLatin1Char('D') : ascending);
}

void TSpaPartnerForm::SpaPartnerDBGDblClick()
{
    // No partner is passed: the detail window reads id and name from the current line of
    // SpaPartnerCDS in its FormCreate, so that line must still be the one clicked when the window
    // is created.
    ui::dialogs().execModal(*host::createForm<TSpaPartnerDetailForm>(this));
}

void TSpaPartnerForm::StatementButtonClick()
{
    db::MemDataset &lines = *SpaDM->SpaPartnerCDS;
    // Without a current line there is no partner to read, so the click does nothing.
    if (lines.recordCount() == 0 || lines.currentRow() < 0)
        return;
    // Read once, so that both ends of the range come from the same day. On 10 March the statement
    // runs from 1 January to 10 March of that year.
    const QDate today = QDate::currentDate();
    ui::dialogs().execModal(*host::createForm<TSpaStatementForm>(
        this, lines.fieldByName(QStringLiteral("partnerid")).asInt64(),
        lines.fieldByName(QStringLiteral("Partner")).asString(), QDate(today.year(), 1, 1), today));
}

void TSpaPartnerForm::PrintButtonClick()
{
    host::PrintGrid(GlobalConsole.get(), SpaPartnerDBG, windowTitle());
}

void TSpaPartnerForm::ExportButtonClick()
{
    host::ExportGrid(GlobalConsole.get(), SpaPartnerDBG, windowTitle());
}

void TSpaPartnerForm::CloseButtonClick()
{
    // Under OnClose::Delete this also leads to the window's destruction, so nothing should use its
    // members afterwards.
    close();
}
