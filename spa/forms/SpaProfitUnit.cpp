/*
 * Lets a user keep one employee's profit percentages as two rule lists, by category and by
 * product, and recalculate stored item percentages over a date range. The constructor builds the
 * actions first and the controls from them; FormCreate then needs the finished controls to set the
 * starting state. Choosing an employee sets FEmployeeID and reopens both live queries of the data
 * module, and the add, edit and delete handlers write through those same queries the grids show.
 * Recalculation runs from date check to preview, confirmation and write, with the database work
 * done through background loads. FUnknownRun carries a run of unknown outcome from one click to
 * the next.
 */
#include "spa/forms/SpaProfitUnit.h"

#include "platform/db/dataset.h"
#include "platform/db/errors.h"
#include "platform/ui/choosertyping.h"
#include "platform/ui/buttons.h"
#include "platform/ui/action.h"
#include "platform/ui/backgroundload.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/wheeltoarrowhook.h"
#include "platform/ui/windowstate.h"
#include "spa/SpaRegistration.h"
#include "spa/SpaResourceString.h"
#include "spa/data/SpaDMUnit.h"
#include "spa/forms/SpaRecalcPreviewUnit.h"
#include "spa/host/createform.h"
#include "spa/host/gridsorter.h"
#include "spa/host/hosttexts.h"
#include "spa/host/interfaces.h"
#include "spa/host/routines.h"

#include <QDate>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Pixel sizes of the fixed window. The left grid takes LeftWidth and the right one the remaining
// 664 - 340 = 324; between the two panels 378 - 117 - 41 = 220 pixels of height are left for the
// grids.
constexpr int ClientWidth = 664;
constexpr int ClientHeight = 378;
constexpr int TopHeight = 117;
constexpr int BottomHeight = 41;
constexpr int LeftWidth = 340;
constexpr int NameColumnWidth = 200;
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 25;

// The date fields are both written and parsed with this one pattern, so a date put in by the
// chooser parses again in RecalculateButtonClick.
const QString DateFormat = QStringLiteral("yyyy-MM-dd");

// The size is given in pixels, not points, to stay in step with the controls, which are placed by
// pixel coordinates.
QFont windowFont()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    return font;
}

// Both columns are read-only: a percentage is changed through the edit handlers, which check its
// range, and not by typing into a cell. The percentage field has the same name in both queries;
// only the name column differs.
ui::DBGrid *rulesGrid(const QString &name, db::DataSource *source, const QString &nameField, QWidget *parent)
{
    auto *grid = new ui::DBGrid(parent);
    grid->setObjectName(name);
    grid->setOptions(ui::GridOption::Titles | ui::GridOption::RowIndicator | ui::GridOption::ColumnResize
                     | ui::GridOption::Lines);
    grid->setDataSource(source);
    ui::GridColumn nameColumn;
    nameColumn.fieldName = nameField;
    nameColumn.width = NameColumnWidth;
    nameColumn.readOnly = true;
    ui::GridColumn percentColumn;
    percentColumn.fieldName = QStringLiteral("profitpercent");
    percentColumn.readOnly = true;
    grid->setColumns({nameColumn, percentColumn});
    return grid;
}

// A closed list counts as empty. The order of the test matters, since it keeps isEmpty() from
// being asked of a list that is not open, as both are until an employee is chosen.
bool listEmpty(const db::Dataset &list)
{
    return !list.isActive() || list.isEmpty();
}

// Posts a rule row; a refused row is dropped before the error goes on, so
// the list does not stay stuck in a state that every later post would fail.
void postOrDrop(db::Dataset &list)
{
    try {
        list.post();
    } catch (...) {
        // The list may already have left its editing state when the error arrives, so cancel() is
        // called only while there is still a row to drop.
        if (list.isEditing())
            list.cancel();
        // A bare throw passes on the original exception with its type, so the caller still gets
        // the real reason for the refusal.
        throw;
    }
}

// Closes the list if it is open, so that open() runs the statement anew with the new employee.
// Called again for the same employee, it simply reads the rules afresh.
void reopenForEmployee(db::LiveQuery &list, qint64 employeeId)
{
    if (list.isActive())
        list.close();
    list.setParam(QStringLiteral("idemployee"), qlonglong(employeeId));
    list.open();
}

} // namespace

TSpaProfitForm::TSpaProfitForm(QWidget *owner, OnClose onClose)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                         | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_wheelHook(std::make_unique<ui::WheelToArrowHook>())
{
    setObjectName(QStringLiteral("SpaProfitForm"));
    setAttribute(Qt::WA_DeleteOnClose, onClose == OnClose::Delete);
    setWindowTitle(tr("Procenat profita"));
    setFont(windowFont());
    setFixedSize(ClientWidth, ClientHeight);
    // Centred on its screen (not over the owner), or where the user last left it.
    ui::WindowState::attach(this);
    // The actions have to exist before the controls: the panels hand these pointers to
    // ui::actionButton, and they are null until CreateActions has run.
    CreateActions();
    CreateControls();
}

TSpaProfitForm::~TSpaProfitForm() = default;

void TSpaProfitForm::CreateActions()
{
    ActionList = new ui::ActionList(this, this);
    // Ties a name, a caption and a member function together; the function is kept as a member
    // pointer and called on this form when the action executes.
    auto add = [this](const char *name, const QString &text, void (TSpaProfitForm::*handler)()) {
        ui::Action *action = ActionList->addAction(QString::fromLatin1(name), text);
        action->setOnExecute([this, handler] { (this->*handler)(); });
        return action;
    };
    // Each grid has its own set of buttons with the same words: every button
    // still gets a letter of its own within the window.
    AddCatPr = add("AddCatPr", tr("&Dodaj"), &TSpaProfitForm::AddCatPrExecute);
    EditCatPr = add("EditCatPr", tr("&Uredi"), &TSpaProfitForm::EditCatPrExecute);
    DeleteCatPr = add("DeleteCatPr", tr("&Izbriši"), &TSpaProfitForm::DeleteCatPrExecute);
    AddProd = add("AddProd", tr("D&odaj"), &TSpaProfitForm::AddProdExecute);
    EditProd = add("EditProd", tr("U&redi"), &TSpaProfitForm::EditProdExecute);
    DeleteProd = add("DeleteProd", tr("Iz&briši"), &TSpaProfitForm::DeleteProdExecute);
    // The rules are the manager's: the front desk reads them only.
    for (ui::Action *change : {AddCatPr, EditCatPr, DeleteCatPr, AddProd, EditProd, DeleteProd})
        change->setOnUpdate([](ui::Action &action) {
            // The role is asked for at each update and not captured once. The tooltip is set in
            // both cases, so that a manager does not keep the text explaining why the action is
            // disabled.
            const bool manager = SpaDM->UserIsManager();
            action.setEnabled(manager);
            action.setToolTip(manager ? QString() : TSpaDM::ManagerOnlyText());
        });
    // Runs the rule once right away, so the actions already carry the right state when the buttons
    // are made from them.
    for (ui::Action *change : {AddCatPr, EditCatPr, DeleteCatPr, AddProd, EditProd, DeleteProd})
        change->runUpdate();
    // The print actions get no update rule, so they stay open to the front desk as well.
    PrintCatPr = add("PrintCatPr", tr("Š&tampaj"), &TSpaProfitForm::PrintCatPrExecute);
    PrintProd = add("PrintProd", tr("Šta&mpaj"), &TSpaProfitForm::PrintProdExecute);
}

void TSpaProfitForm::CreateControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(CreateTopPanel());
    layout->addWidget(CreateGrids(), 1);
    layout->addWidget(CreateBottomPanel());
}

QWidget *TSpaProfitForm::CreateTopPanel()
{
    TopPanel = new QWidget(this);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    TopPanel->setFixedHeight(TopHeight);

    EmployeeLabel = new QLabel(tr("Zaposleni"), TopPanel);
    EmployeeLabel->setGeometry(8, 8, 160, 14);
    EmployeeEdit = new QLineEdit(TopPanel);
    EmployeeEdit->setObjectName(QStringLiteral("EmployeeEdit"));
    EmployeeLabel->setBuddy(EmployeeEdit);
    EmployeeEdit->setGeometry(8, 24, 160, 21);
    // The text is set by EmployeeButtonClick only, together with FEmployeeID; typing here would
    // let the name shown and the rules loaded drift apart.
    EmployeeEdit->setReadOnly(true);
    EmployeeEdit->setFocusPolicy(Qt::ClickFocus); // not a tab stop
    // Paints the field in the button colour, so that it does not look like one that can be typed
    // into.
    QPalette palette = EmployeeEdit->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    EmployeeEdit->setPalette(palette);
    EmployeeButton = ui::plainButton(QStringLiteral("..."), QStringLiteral("EmployeeButton"), TopPanel);
    EmployeeButton->setGeometry(170, 24, 23, 21);
    connect(EmployeeButton, &QPushButton::clicked, this, ui::guard([this] { EmployeeButtonClick(); }));
    ui::openChooserOnTyping(EmployeeEdit, EmployeeButton);

    // 117 - 25 - 6 = 86: both button rows end 6 pixels above the panel's lower edge. The
    // recalculation box, 86 - 6 = 80 high from 2, ends at 82 and so stays clear of them.
    const int buttonsTop = TopHeight - ButtonHeight - 6;
    AddCatPrButton = ui::actionButton(AddCatPr, QStringLiteral("AddCatPrButton"), TopPanel);
    EditCatPrButton = ui::actionButton(EditCatPr, QStringLiteral("EditCatPrButton"), TopPanel);
    DeleteCatPrButton = ui::actionButton(DeleteCatPr, QStringLiteral("DeleteCatPrButton"), TopPanel);
    AddProdButton = ui::actionButton(AddProd, QStringLiteral("AddProdButton"), TopPanel);
    EditProdButton = ui::actionButton(EditProd, QStringLiteral("EditProdButton"), TopPanel);
    DeleteProdButton = ui::actionButton(DeleteProd, QStringLiteral("DeleteProdButton"), TopPanel);
    // Steps of 75 + 4 = 79 put the buttons at 8, 87 and 166; the right row repeats this from 348,
    // just inside the edge of the product grid.
    int x = 8;
    for (QPushButton *button : {AddCatPrButton, EditCatPrButton, DeleteCatPrButton}) {
        button->setGeometry(x, buttonsTop, ButtonWidth, ButtonHeight);
        x += ButtonWidth + 4;
    }
    x = LeftWidth + 8;
    for (QPushButton *button : {AddProdButton, EditProdButton, DeleteProdButton}) {
        button->setGeometry(x, buttonsTop, ButtonWidth, ButtonHeight);
        x += ButtonWidth + 4;
    }

    RecalculateGB = new QGroupBox(tr("Preračunaj"), TopPanel);
    RecalculateGB->setObjectName(QStringLiteral("RecalculateGB"));
    RecalculateGB->setGeometry(LeftWidth + 4, 2, ClientWidth - LeftWidth - 12, buttonsTop - 6);
    // Builds one label, field and chooser button and stores them in the members passed by
    // reference. Rows at 18 and 44 leave 5 pixels between fields 21 high.
    auto dateRow = [this](const QString &label, int top, QLabel *&labelOut, QLineEdit *&edit, QPushButton *&button,
                          const QString &editName, const QString &buttonName) {
        labelOut = new QLabel(label, RecalculateGB);
        labelOut->setGeometry(8, top + 3, 62, 14);
        edit = new QLineEdit(RecalculateGB);
        edit->setObjectName(editName);
        labelOut->setBuddy(edit);
        edit->setGeometry(72, top, 100, 21);
        button = ui::plainButton(QStringLiteral("..."), buttonName, RecalculateGB);
        button->setGeometry(174, top, 23, 21);
    };
    dateRow(tr("Od datuma"), 18, StartDateLabel, StartDateE, StartDateB, QStringLiteral("StartDateE"),
            QStringLiteral("StartDateB"));
    dateRow(tr("Do datuma"), 44, EndDateLabel, EndDateE, EndDateB, QStringLiteral("EndDateE"),
            QStringLiteral("EndDateB"));
    // These buttons show only "...", so each gets a spoken name that tells a screen reader user
    // which one it is.
    EmployeeButton->setAccessibleName(tr("Izaberi zaposlenog"));
    StartDateB->setAccessibleName(tr("Izaberi datum od"));
    EndDateB->setAccessibleName(tr("Izaberi datum do"));
    connect(StartDateB, &QPushButton::clicked, this, ui::guard([this] { StartDateBClick(); }));
    connect(EndDateB, &QPushButton::clicked, this, ui::guard([this] { EndDateBClick(); }));
    RecalculateButton = ui::plainButton(tr("&Preračunaj"), QStringLiteral("RecalculateButton"), RecalculateGB);
    // The box is 664 - 340 - 12 = 312 wide, so the button starts at 312 - 8 - 85 = 219, to the
    // right of the date choosers, which end at 197.
    RecalculateButton->setGeometry(RecalculateGB->width() - 8 - 85, 30, 85, ButtonHeight);
    connect(RecalculateButton, &QPushButton::clicked, this, ui::guard([this] { RecalculateButtonClick(); }));
    // This button is not bound to an action and has no update rule, so the role is checked here,
    // once, when the window is built.
    if (!SpaDM->UserIsManager()) {
        RecalculateButton->setEnabled(false);
        RecalculateButton->setToolTip(TSpaDM::ManagerOnlyText());
    }
    return TopPanel;
}

QWidget *TSpaProfitForm::CreateGrids()
{
    auto *panel = new QWidget(this);
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    SpaEmployeeCategoryPrDBG = rulesGrid(QStringLiteral("SpaEmployeeCategoryPrDBG"), SpaDM->SpaEmployeeCategoryPrDS,
                                         QStringLiteral("CategoryPrName"), panel);
    // The fixed width keeps the grid edge in line with the buttons that the top and bottom panels
    // place by LeftWidth.
    SpaEmployeeCategoryPrDBG->setFixedWidth(LeftWidth);
    SpaEmployeeCategoryPrDBG->setAccessibleName(tr("Procenti po kategorijama proizvoda"));
    SpaEmployeeProductDBG = rulesGrid(QStringLiteral("SpaEmployeeProductDBG"), SpaDM->SpaEmployeeProductDS,
                                      QStringLiteral("ProductName"), panel);
    SpaEmployeeProductDBG->setAccessibleName(tr("Procenti po proizvodima"));
    layout->addWidget(SpaEmployeeCategoryPrDBG);
    layout->addWidget(SpaEmployeeProductDBG, 1);
    connect(SpaEmployeeCategoryPrDBG, &ui::DBGrid::dblClick, this, ui::guard([this] { SpaEmployeeCategoryPrDBGDblClick(); }));
    connect(SpaEmployeeProductDBG, &ui::DBGrid::dblClick, this, ui::guard([this] { SpaEmployeeProductDBGDblClick(); }));
    return panel;
}

QWidget *TSpaProfitForm::CreateBottomPanel()
{
    BottomPanel = new QWidget(this);
    BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    BottomPanel->setFixedHeight(BottomHeight);
    const int top = (BottomHeight - ButtonHeight) / 2;
    PrintCatPrButton = ui::actionButton(PrintCatPr, QStringLiteral("PrintCatPrButton"), BottomPanel);
    PrintCatPrButton->setGeometry(8, top, ButtonWidth, ButtonHeight);
    PrintProdButton = ui::actionButton(PrintProd, QStringLiteral("PrintProdButton"), BottomPanel);
    PrintProdButton->setGeometry(LeftWidth + 8, top, ButtonWidth, ButtonHeight);
    // The grid pointer is copied into the click handler, so CreateGrids has to run before
    // CreateBottomPanel. The title is put together at the click and so names the employee chosen
    // by then.
    const auto exportButton = [this, top](const QString &text, const char *name, int left, ui::DBGrid *grid,
                                          int listCaption) {
        QPushButton *button = host::CreateExportButton(
            BottomPanel, QString::fromLatin1(name),
            [this, grid, listCaption] { host::ExportGrid(GlobalConsole.get(), grid, ListTitle(LoadResString(listCaption))); },
            text);
        button->setGeometry(left, top, ButtonWidth, ButtonHeight);
        return button;
    };
    ExportCatPrButton = exportButton(QString(), "ExportCatPrButton", 8 + ButtonWidth + 5, SpaEmployeeCategoryPrDBG,
                                     _SPA_CAT_PR_CAP);
    ExportProdButton = exportButton(tr("CS&V"), "ExportProdButton", LeftWidth + 8 + ButtonWidth + 5,
                                    SpaEmployeeProductDBG, _SPA_PROD_CAP);
    CloseButton = ui::plainButton(tr("&Zatvori"), QStringLiteral("CloseButton"), BottomPanel);
    CloseButton->setGeometry(ClientWidth - 8 - ButtonWidth, top, ButtonWidth, ButtonHeight);
    connect(CloseButton, &QPushButton::clicked, this, ui::guard([this] { CloseButtonClick(); }));
    return BottomPanel;
}

void TSpaProfitForm::FormCreate()
{
    FEmployeeID = 0;
    // The queries belong to the data module and not to this window, so they may still be open with
    // another employee's rules. Closed, they match FEmployeeID 0 until OpenRules runs.
    if (SpaDM->SpaEmployeeCategoryPrZQ->isActive())
        SpaDM->SpaEmployeeCategoryPrZQ->close();
    if (SpaDM->SpaEmployeeProductZQ->isActive())
        SpaDM->SpaEmployeeProductZQ->close();
    host::GridSorter::AddGrid(SpaEmployeeCategoryPrDBG);
    host::GridSorter::AddGrid(SpaEmployeeProductDBG);
    // Today is read once, so both ends of the range come from the same day: on 2024-03-17 the
    // fields get 2024-03-01 and 2024-03-17.
    const QDate today = QDate::currentDate();
    StartDateE->setText(QDate(today.year(), today.month(), 1).toString(DateFormat));
    EndDateE->setText(today.toString(DateFormat));
    EmployeeEdit->setFocus();
}

// --- employee

void TSpaProfitForm::EmployeeButtonClick()
{
    host::TEmployeeDesc employee;
    if (!host::SelectEmployee(GlobalConsole.get(), employee))
        return;
    // The id has to be set before OpenRules, which reads it. A cancelled choice has returned above
    // and leaves the employee and both lists as they were.
    FEmployeeID = employee.EmployeeID;
    EmployeeEdit->setText(host::EmployeeName(employee));
    OpenRules();
}

void TSpaProfitForm::OpenRules()
{
    reopenForEmployee(*SpaDM->SpaEmployeeCategoryPrZQ, FEmployeeID);
    reopenForEmployee(*SpaDM->SpaEmployeeProductZQ, FEmployeeID);
}

// --- percentages

std::optional<double> TSpaProfitForm::ParseProfitPercent(const QString &text)
{
    // Uses the default locale. With a decimal comma, " 12,5 " gives 12.5, while "1.200" is refused
    // for its group separator; 0 is accepted, 100 and an empty text are not.
    QLocale locale;
    // A number as typed: the decimal separator only, no thousands groups.
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = locale.toDouble(text.trimmed(), &ok);
    // The comparison also refuses NaN and infinities.
    if (!ok || !(value >= 0 && value < 100))
        return std::nullopt;
    return value;
}

QString TSpaProfitForm::ProfitPercentText(double value)
{
    // The result is offered as the starting text in AskPercent, and ParseProfitPercent reads it
    // back when the user just confirms. That parser refuses group separators, so none are written.
    // Fifteen digits also hide binary rounding: 0.30000000000000004 is shown as 0.3.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 15);
}

bool TSpaProfitForm::AskPercent(const QString &caption, const QString &prompt, const QString &errorText,
                                const QString &initial, double &value)
{
    // The query works on a copy of the starting text. A refused text ends the command after the
    // message, without asking again, and value is written only on success.
    QString text = initial;
    if (!ui::dialogs().inputQuery(caption, prompt, text))
        return false;
    const std::optional<double> parsed = ParseProfitPercent(text);
    if (!parsed) {
        ui::dialogs().message(ui::MessageKind::Error, errorText, ui::Buttons::Ok);
        return false;
    }
    value = *parsed;
    return true;
}

// --- category rules

void TSpaProfitForm::AddCatPrExecute()
{
    if (FEmployeeID <= 0)
        return;
    auto categories = host::getModuleOrReport<host::ICategoryPrModule>(GlobalConsole.get(), host::_CMN_MOD_PRODUCT_NAME);
    if (!categories)
        return;
    QString names;
    host::TIntArray ids;
    // The rule row takes a single id and uses names as that category's name, so a choice of none
    // or of several ends the command.
    if (!categories->SelectCategories(names, ids, true) || ids.size() != 1)
        return;
    double percent = 0;
    if (!AskPercent(LoadResString(_SPA_CAT_REB_CAP), LoadResString(_SPA_CAT_REB_DESC), LoadResString(_SPA_CAT_REB_ERR),
                    QStringLiteral("0"), percent))
        return;
    db::LiveQuery &list = *SpaDM->SpaEmployeeCategoryPrZQ;
    // The row is appended only after both questions are answered; a cancel at either of them
    // leaves the list untouched, with no half-filled row to drop.
    list.append();
    SpaDM->SpaEmployeeCategoryPrZQemployeeid->setInt64(FEmployeeID);
    SpaDM->SpaEmployeeCategoryPrZQcategoryprid->setInt64(ids.front());
    SpaDM->SpaEmployeeCategoryPrZQprofitpercent->setDouble(percent);
    // The grid's first column shows this field, so the name is filled in along with the id.
    SpaDM->SpaEmployeeCategoryPrZQCategoryPrName->setString(names);
    postOrDrop(list);
}

void TSpaProfitForm::EditCatPrExecute()
{
    db::LiveQuery &list = *SpaDM->SpaEmployeeCategoryPrZQ;
    if (FEmployeeID <= 0 || listEmpty(list))
        return;
    double percent = 0;
    if (!AskPercent(LoadResString(_SPA_CAT_REB_CAP), LoadResString(_SPA_CAT_REB_DESC), LoadResString(_SPA_CAT_REB_ERR),
                    ProfitPercentText(SpaDM->SpaEmployeeCategoryPrZQprofitpercent->asDouble()), percent))
        return;
    // Editing starts only once a valid percentage is at hand. Employee and category of the rule
    // stay as they are; only the percentage changes.
    list.edit();
    SpaDM->SpaEmployeeCategoryPrZQprofitpercent->setDouble(percent);
    postOrDrop(list);
}

void TSpaProfitForm::DeleteCatPrExecute()
{
    db::LiveQuery &list = *SpaDM->SpaEmployeeCategoryPrZQ;
    if (FEmployeeID <= 0 || listEmpty(list))
        return;
    // Acts on the current row, which is why a closed or empty list has to be turned away first.
    list.remove();
}

// --- product rules

void TSpaProfitForm::AddProdExecute()
{
    if (FEmployeeID <= 0)
        return;
    // Follows the same order as AddCatPrExecute, but the chooser fills in a single product, so
    // there is no count to check.
    host::TProductDesc product;
    if (!host::SelectProduct(GlobalConsole.get(), product))
        return;
    double percent = 0;
    if (!AskPercent(LoadResString(_SPA_PROD_REB_CAP), LoadResString(_SPA_PROD_REB_DESC),
                    LoadResString(_SPA_PROD_REB_ERR), QStringLiteral("0"), percent))
        return;
    db::LiveQuery &list = *SpaDM->SpaEmployeeProductZQ;
    list.append();
    SpaDM->SpaEmployeeProductZQemployeeid->setInt64(FEmployeeID);
    SpaDM->SpaEmployeeProductZQproductid->setInt64(product.ProductID);
    SpaDM->SpaEmployeeProductZQprofitpercent->setDouble(percent);
    SpaDM->SpaEmployeeProductZQProductName->setString(product.Name);
    postOrDrop(list);
}

void TSpaProfitForm::EditProdExecute()
{
    db::LiveQuery &list = *SpaDM->SpaEmployeeProductZQ;
    if (FEmployeeID <= 0 || listEmpty(list))
        return;
    double percent = 0;
    if (!AskPercent(LoadResString(_SPA_PROD_REB_CAP), LoadResString(_SPA_PROD_REB_DESC),
                    LoadResString(_SPA_PROD_REB_ERR),
                    ProfitPercentText(SpaDM->SpaEmployeeProductZQprofitpercent->asDouble()), percent))
        return;
    // As with the category rules, the row enters its editing state after the question, so
    // cancelling has nothing to undo.
    list.edit();
    SpaDM->SpaEmployeeProductZQprofitpercent->setDouble(percent);
    postOrDrop(list);
}

void TSpaProfitForm::DeleteProdExecute()
{
    db::LiveQuery &list = *SpaDM->SpaEmployeeProductZQ;
    if (FEmployeeID <= 0 || listEmpty(list))
        return;
    list.remove();
}

void TSpaProfitForm::SpaEmployeeCategoryPrDBGDblClick()
{
    // Runs the same action as the edit button and not the handler itself, so both ways lead
    // through one place. On a list without rows EditCatPrExecute returns at once.
    EditCatPr->execute();
}

void TSpaProfitForm::SpaEmployeeProductDBGDblClick()
{
    EditProd->execute();
}

// --- printing

QString TSpaProfitForm::ListTitle(const QString &listName) const
{
    // Takes the employee's name from the field on screen. Printing and CSV export both get their
    // title here, so a change affects both.
    const QString separator = QStringLiteral(" - ");
    return EmployeeEdit->text() + separator + listName + separator + windowTitle();
}

void TSpaProfitForm::PrintList(ui::DBGrid *grid, const QString &listName)
{
    host::PrintGrid(GlobalConsole.get(), grid, ListTitle(listName));
}

void TSpaProfitForm::PrintCatPrExecute()
{
    PrintList(SpaEmployeeCategoryPrDBG, LoadResString(_SPA_CAT_PR_CAP));
}

void TSpaProfitForm::PrintProdExecute()
{
    PrintList(SpaEmployeeProductDBG, LoadResString(_SPA_PROD_CAP));
}

// --- date range

void TSpaProfitForm::ChangeDate(QLineEdit *edit)
{
    // The chooser opens on today's date whatever the field holds, and a cancelled choice leaves
    // the field's text alone. The fields can also be typed into, which is why the recalculation
    // parses them again.
    QDate chosen;
    if (host::GetDate(QDate::currentDate(), chosen))
        edit->setText(chosen.toString(DateFormat));
}

void TSpaProfitForm::StartDateBClick()
{
    ChangeDate(StartDateE);
}

void TSpaProfitForm::EndDateBClick()
{
    ChangeDate(EndDateE);
}

// --- recalculation

void TSpaProfitForm::RecalculateButtonClick()
{
    // Only real dates: other text would reach the statement and change the range.
    for (const auto &[edit, label] : {std::pair{StartDateE, StartDateLabel}, std::pair{EndDateE, EndDateLabel}}) {
        // Stops at the first bad field and puts the focus there. Text such as 2024-02-30 fails
        // because the day does not exist; the message names the field by its label and shows
        // today's date as a sample of the format.
        if (!QDate::fromString(edit->text().trimmed(), DateFormat).isValid()) {
            edit->setFocus();
            ui::showError(LoadResString(_SPA_DATE_ERR).arg(label->text(), QDate::currentDate().toString(DateFormat)));
            return;
        }
    }
    const QDate start = QDate::fromString(StartDateE->text().trimmed(), DateFormat);
    const QDate end = QDate::fromString(EndDateE->text().trimmed(), DateFormat);
    db::Connection *connection = SpaDM->ZConnection();
    // Fixed here together with the dates, so that the preview, the write and a remembered run all
    // work with the same values. It is 0 when no employee is chosen.
    const qint64 employeeId = FEmployeeID;
    const auto doneBefore = [](qint64 items) {
        ui::dialogs().message(ui::MessageKind::Information, LoadResString(_SPA_RECALC_DONE_BEFORE_INF).arg(items),
                              ui::Buttons::Ok);
    };
    // The same run again after one whose commit lost its reply: it is made
    // only when its record is not stored, and then under the same token.
    QString token;
    // Dates and employee must all match. If 2024-03-01 to 2024-03-31 ended with an unknown
    // outcome, asking for it again looks up its token; asking for an end of 2024-03-30 instead
    // forgets it and gets a new token.
    if (FUnknownRun && FUnknownRun->Start == start && FUnknownRun->End == end
        && FUnknownRun->EmployeeID == employeeId) {
        std::optional<qint64> stored;
        // A copy, because the reset below destroys the string held in FUnknownRun while the token
        // is still needed after it.
        const QString earlier = FUnknownRun->Token;
        // A stopped look-up returns before FUnknownRun is cleared, so the next click for the same
        // run asks again.
        if (ui::BackgroundLoad::run(
                connection->params(), connection,
                [&](db::Connection &own) { stored = SpaDM->StoredRecalculation(earlier, &own); }, this)
            == ui::BackgroundLoad::Outcome::Stopped)
            return;
        FUnknownRun.reset();
        // Tests whether a record was found, not its count: a stored run that changed 0 items is
        // still a finished run and must not be made again.
        if (stored) {
            doneBefore(*stored);
            return;
        }
        // Keeping the token lets the database refuse this run if the earlier commit turns out to
        // be stored after all; the last catch below handles that case.
        token = earlier;
    }
    // Also reached when a different run is asked for, whose predecessor's token must not be
    // reused.
    FUnknownRun.reset();
    if (token.isEmpty())
        token = TSpaDM::NewSaveToken();
    // The preview reads the whole range: beside the interface, and Esc or
    // "Prekini" stops it with nothing changed.
    TSpaRecalcPreview preview;
    // The load fills preview through the reference. Its Changed count is kept until the end, to be
    // compared with what the write really did.
    if (ui::BackgroundLoad::run(
            connection->params(), connection,
            [&](db::Connection &own) { preview = SpaDM->PreviewProfitRecalculation(start, end, employeeId, &own); },
            this)
        == ui::BackgroundLoad::Outcome::Stopped)
        return;
    const QString period = start.toString(DateFormat) + QStringLiteral(" - ") + end.toString(DateFormat);
    // Anything but an explicit acceptance ends here, before the write has begun.
    if (ui::dialogs().execModal(*host::createForm<TSpaRecalcPreviewForm>(this, preview, period))
        != QDialog::Accepted)
        return;
    // The write runs beside the interface too, in one transaction of its
    // own connection; it cannot be stopped (a stop during its commit could
    // not tell whether the change was stored).
    qint64 changed = 0, skipped = 0;
    // Only the end of the application stops it (the transaction is then
    // rolled back unless it had committed): no message claims it was done.
    try {
        if (ui::BackgroundLoad::run(
                connection->params(), connection,
                [&](db::Connection &own) { changed = SpaDM->RecalculateProfitPercents(start, end, employeeId, &own, token, &skipped); },
                this, ui::BackgroundLoad::Stop::NotAllowed)
            == ui::BackgroundLoad::Outcome::Stopped)
            return;
    } catch (const db::CommitOutcomeUnknown &) {
        // Remembers the token with exactly what was asked, so that the next click can find out
        // what happened. The error still goes on, since the outcome is not known at this point.
        FUnknownRun = TUnknownRun{token, start, end, employeeId};
        throw;
    } catch (const db::DatabaseError &error) {
        // The record of this very run is stored: it was committed after all,
        // and this second run has been rolled back whole.
        if (error.number() != 1062 || !error.text().contains(QLatin1String("spaaudit_runtoken")))
            throw;
        // Only an error with both this number and the name of the token's key gets here; others
        // are thrown on. The count comes from the stored record, because the run just made was
        // rolled back and its own count means nothing.
        doneBefore(SpaDM->StoredRecalculation(token).value_or(0));
        return;
    }
    // The number of changed items is always given and the other sentences only when they apply:
    // with 12 in the preview and 10 written, the text reports 10 and then adds the 12 that had
    // been announced.
    QString text = LoadResString(_SPA_RECALC_INF) + u' ' + LoadResString(_SPA_RECALC_CHANGED_INF).arg(changed);
    // Another workstation changed items or rules after the preview.
    if (changed != preview.Changed)
        text += u' ' + LoadResString(_SPA_RECALC_DIFFERS_INF).arg(preview.Changed);
    if (skipped > 0)
        text += u' ' + LoadResString(_SPA_RECALC_SKIPPED_INF).arg(skipped);
    ui::dialogs().message(ui::MessageKind::Information, text, ui::Buttons::Ok);
}

void TSpaProfitForm::CloseButtonClick()
{
    // reject() ends in QDialog::done(), which also frees the dialog when WA_DeleteOnClose is set,
    // so this button closes the window just as its title bar does.
    reject();
}
