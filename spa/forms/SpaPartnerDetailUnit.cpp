#include "spa/forms/SpaPartnerDetailUnit.h"

#include "platform/ui/dialogs.h"

#include "platform/db/dataset.h"
#include "platform/ui/buttons.h"
#include "platform/ui/action.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/wheeltoarrowhook.h"
#include "platform/ui/windowstate.h"
#include "spa/SpaRegistration.h"
#include "spa/data/SpaDMUnit.h"
#include "spa/money/SpaMoney.h"
#include "spa/forms/SpaBalanceLines.h"
#include "spa/forms/SpaReportFrame.h"
#include "spa/forms/SpaStatementUnit.h"
#include "spa/host/createform.h"
#include "spa/host/routines.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString DateFormat = QStringLiteral("yyyy-MM-dd");

// The work orders of one partner whose date lies within the bound range,
// one row per work order.
QString rangeOf(int partnerID)
{
    return QStringLiteral("WHERE sd.partnerid = %1 AND sd.documentdatetime >= :fromdate "
                          "AND sd.documentdatetime <= :todate "
                          "GROUP BY sd.spadocumentid ORDER BY sd.spadocumentid")
        .arg(partnerID);
}

} // namespace

TSpaPartnerDetailForm::TSpaPartnerDetailForm(QWidget *owner, OnClose onClose)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                         | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_wheelHook(std::make_unique<ui::WheelToArrowHook>())
{
    setObjectName(QStringLiteral("SpaPartnerDetailForm"));
    setWindowTitle(tr("Partner"));
    setAttribute(Qt::WA_DeleteOnClose, onClose == OnClose::Delete);
    CreateControls();
    // Wider when the columns need it, within the smallest screens.
    setFixedSize(std::max(544, SpaPartnerDetailDBG->fittingWidth() + 8), 358);
    // Centred on its screen (not over the owner), or where the user last left it.
    ui::WindowState::attach(this);
    FromDateEdit->setFocus();
}

TSpaPartnerDetailForm::~TSpaPartnerDetailForm() = default;

void TSpaPartnerDetailForm::CreateControls()
{
    ActionList = new ui::ActionList(this, this);
    FindAction = ActionList->addAction(QStringLiteral("FindAction"), tr("&Prikaži"));
    FindAction->setOnExecute([this] { FindActionExecute(); });

    auto dateField = [this](const QString &caption, const char *labelName, const char *editName,
                            const char *buttonName, QLabel *&label, QLineEdit *&edit, QPushButton *&button) {
        label = new QLabel(caption, this);
        label->setObjectName(QString::fromLatin1(labelName));
        edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(editName));
        edit->setFixedWidth(90);
        label->setBuddy(edit);
        button = ui::plainButton(QStringLiteral("..."), QString::fromLatin1(buttonName), this);
        button->setFixedWidth(21);
    };
    dateField(tr("Od datuma"), "FromDateLabel", "FromDateEdit", "FromDateButton", FromDateLabel,
              FromDateEdit, FromDateButton);
    dateField(tr("Do datuma"), "ToDateLabel", "ToDateEdit", "ToDateButton", ToDateLabel, ToDateEdit,
              ToDateButton);
    FromDateButton->setAccessibleName(tr("Izaberi datum od"));
    ToDateButton->setAccessibleName(tr("Izaberi datum do"));
    connect(FromDateButton, &QPushButton::clicked, this, ui::guard([this] { FromDateButtonClick(); }));
    connect(ToDateButton, &QPushButton::clicked, this, ui::guard([this] { ToDateButtonClick(); }));

    FindButton = new QPushButton(FindAction->text(), this);
    FindButton->setObjectName(QStringLiteral("FindButton"));
    // Enter anywhere in the window runs the load.
    FindButton->setDefault(true);
    connect(FindButton, &QPushButton::clicked, this, ui::guard([this] { FindAction->execute(); }));

    auto *top = new QHBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(FromDateLabel), static_cast<QWidget *>(FromDateEdit),
                       static_cast<QWidget *>(FromDateButton)})
        top->addWidget(w);
    top->addSpacing(12);
    for (QWidget *w : {static_cast<QWidget *>(ToDateLabel), static_cast<QWidget *>(ToDateEdit),
                       static_cast<QWidget *>(ToDateButton)})
        top->addWidget(w);
    top->addSpacing(12);
    top->addWidget(FindButton);
    top->addStretch();

    SpaPartnerDetailDBG = new ui::DBGrid(this);
    SpaPartnerDetailDBG->setObjectName(QStringLiteral("SpaPartnerDetailDBG"));
    SpaPartnerDetailDBG->setAccessibleName(tr("Radni nalozi partnera"));
    SpaPartnerDetailDBG->setOptions(ui::GridOption::Titles | ui::GridOption::RowIndicator
                                    | ui::GridOption::ColumnResize | ui::GridOption::Lines);
    SpaPartnerDetailDBG->setDataSource(SpaDM->SpaPartnerDetailDS);
    // The sums fit their titles and the largest expected value; the comment
    // takes what the others leave.
    ui::GridColumn comment = ui::readOnlyColumn("comment", 80);
    comment.stretch = true;
    SpaPartnerDetailDBG->setColumns({ui::readOnlyColumn("number", 80), ui::readOnlyColumn("documentdatetime", -1),
                                     comment, TSpaBalanceLines::moneyColumn("SumValueWithVAT"),
                                     TSpaBalanceLines::moneyColumn("SumPaymentValue"),
                                     TSpaBalanceLines::moneyColumn("SumBalance")});
    connect(SpaPartnerDetailDBG, &ui::DBGrid::titleClicked, this,
            ui::guard([this](int c) { SpaPartnerDetailDBGTitleClick(c); }));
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

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 6, 4, 6);
    layout->addLayout(top);
    layout->addWidget(SpaPartnerDetailDBG, 1);
    layout->addWidget(LoadNoticeLabel);
    layout->addLayout(bottom);
    setTabOrder(FromDateEdit, FromDateButton);
    setTabOrder(FromDateButton, ToDateEdit);
    setTabOrder(ToDateEdit, ToDateButton);
    setTabOrder(ToDateButton, FindButton);
    setTabOrder(FindButton, SpaPartnerDetailDBG);
}

QString TSpaPartnerDetailForm::InvoicedStatement(int partnerID)
{
    return QStringLiteral("SELECT sd.spadocumentid, sd.number, sd.documentdatetime, sd.comment, ")
        + SpaMoney::sumOfItemTotalsSql(QStringLiteral("sdi"))
        + QStringLiteral(" AS SumValueWithVAT, 0.0 AS SumPaymentValue FROM spadocument AS sd "
                         "INNER JOIN spadocumentitem AS sdi ON sdi.spadocumentid = sd.spadocumentid ")
        + rangeOf(partnerID);
}

QString TSpaPartnerDetailForm::PaymentStatement(int partnerID)
{
    return QStringLiteral("SELECT sd.spadocumentid, sd.number, sd.documentdatetime, sd.comment, "
                          "0.0 AS SumValueWithVAT, ")
        + SpaMoney::sumOfPaymentsSql(QStringLiteral("sd"))
        + QStringLiteral(" AS SumPaymentValue FROM spadocument AS sd ") + rangeOf(partnerID);
}

void TSpaPartnerDetailForm::FormCreate()
{
    db::MemDataset &partners = *SpaDM->SpaPartnerCDS;
    setWindowTitle(partners.fieldByName(QStringLiteral("Partner")).asString());
    const QDate today = QDate::currentDate();
    FromDateEdit->setText(QDate(today.toString(QStringLiteral("yyyy")).toInt(), 1, 1).toString(DateFormat));
    ToDateEdit->setText(today.toString(DateFormat));
    FPartnerID = partners.fieldByName(QStringLiteral("partnerid")).asInt();
    // A first load that fails still opens the window, empty, with the line
    // that says so: the error goes to the general display.
    ui::guarded([this] { FindAction->execute(); });
}

void TSpaPartnerDetailForm::FromDateButtonClick()
{
    ChangeDate(FromDateEdit);
}

void TSpaPartnerDetailForm::ToDateButtonClick()
{
    ChangeDate(ToDateEdit);
}

void TSpaPartnerDetailForm::ChangeDate(QLineEdit *edit)
{
    QDate chosen;
    if (host::GetDate(QDate::currentDate(), chosen))
        edit->setText(chosen.toString(DateFormat));
}

// Invoiced values per work order first, then the payments merged in: a work
// order without items only appears in the second statement. The statements
// run beside the window; a stopped or failed load leaves the grid empty and
// says so under it.
void TSpaPartnerDetailForm::FindActionExecute()
{
    const auto notice = [this](TSpaReportFrame::LoadEnd end) {
        LoadNoticeLabel->setText(TSpaReportFrame::LoadNotice(end, FindAction->text()));
        LoadNoticeLabel->show();
    };
    LoadNoticeLabel->hide();
    db::MemDataset &lines = *SpaDM->SpaPartnerDetailCDS;
    // The typed texts go to the server as they are, bound: it decides how
    // it reads them.
    db::Params params;
    params.set(QStringLiteral("fromdate"), FromDateEdit->text() + QStringLiteral(" 00:00:00"));
    params.set(QStringLiteral("todate"), ToDateEdit->text() + QStringLiteral(" 23:59:59"));
    try {
        if (!TSpaBalanceLines::load(
                lines, *SpaDM->SpaPartnerDetailZQ, QStringLiteral("spadocumentid"),
                {QStringLiteral("number"), QStringLiteral("documentdatetime"), QStringLiteral("comment")},
                InvoicedStatement(FPartnerID), PaymentStatement(FPartnerID), params, this)) {
            notice(TSpaReportFrame::LoadEnd::Stopped);
            return;
        }
    } catch (...) {
        notice(TSpaReportFrame::LoadEnd::Failed);
        throw;
    }
    lines.setIndexName(QStringLiteral("documentdatetimeD"));
    lines.first();
}

void TSpaPartnerDetailForm::SpaPartnerDetailDBGTitleClick(int column)
{
    const QList<ui::GridColumn> columns = SpaPartnerDetailDBG->columns();
    if (column < 0 || column >= columns.size())
        return;
    const QString field = columns.at(column).fieldName;
    db::MemDataset &lines = *SpaDM->SpaPartnerDetailCDS;
    const QString ascending = field + QLatin1Char('A');
    lines.setIndexName(lines.indexName() == ascending ? field + QLatin1Char('D') : ascending);
}

void TSpaPartnerDetailForm::StatementButtonClick()
{
    const QDate today = QDate::currentDate();
    QDate from = QDate::fromString(FromDateEdit->text().trimmed(), DateFormat);
    QDate to = QDate::fromString(ToDateEdit->text().trimmed(), DateFormat);
    if (!from.isValid() || !to.isValid() || to < from) {
        from = QDate(today.year(), 1, 1);
        to = today;
    }
    ui::dialogs().execModal(*host::createForm<TSpaStatementForm>(this, qint64(FPartnerID), windowTitle(), from, to));
}

void TSpaPartnerDetailForm::PrintButtonClick()
{
    host::PrintGrid(GlobalConsole.get(), SpaPartnerDetailDBG, windowTitle());
}

void TSpaPartnerDetailForm::ExportButtonClick()
{
    host::ExportGrid(GlobalConsole.get(), SpaPartnerDetailDBG, windowTitle());
}

void TSpaPartnerDetailForm::CloseButtonClick()
{
    close();
}
