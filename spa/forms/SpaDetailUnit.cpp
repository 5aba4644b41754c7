#include "spa/forms/SpaDetailUnit.h"

#include "platform/db/errors.h"
#include "platform/ui/choosertyping.h"
#include "platform/ui/buttons.h"
#include "platform/ui/action.h"
#include "platform/ui/binding.h"
#include "platform/ui/dbedit.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/dbnavigator.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/errortexts.h"
#include "platform/ui/panelstatusbar.h"
#include "platform/ui/windowstate.h"
#include "spa/SpaRegistration.h"
#include "spa/SpaResourceString.h"
#include "spa/data/SpaDMUnit.h"
#include "spa/money/SpaMoney.h"
#include "spa/host/hosttexts.h"
#include "spa/host/interfaces.h"
#include "spa/host/routines.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPalette>
#include <QPushButton>
#include <QRandomGenerator>
#include <QThread>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>

namespace {

const QString ItemStatement =
    QStringLiteral("SELECT sdi.*, ") + SpaMoney::itemTotalSql(QStringLiteral("sdi"))
    + QStringLiteral(" AS ItemTotal, CONCAT(p.code,'') AS ProductCode, "
                     "CONCAT(e.firstname,' ',e.lastname) AS EmployeeName "
                     "FROM spadocumentitem AS sdi LEFT JOIN product AS p ON sdi.productid = p.productid "
                     "LEFT JOIN employee AS e ON sdi.employeeid = e.employeeid "
                     "WHERE sdi.spadocumentid = :idspadocument");

QLabel *captionFor(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(buddy);
    label->move(buddy->x(), buddy->y() - 16);
    label->adjustSize();
    return label;
}

// "#,##0.00" with the user's locale: grouping, exactly two decimals. The
// value is rounded first so that a sum kept by differences never shows as
// "-0,00".
QString formatTotal(double value)
{
    const double rounded = host::BetterRoundTo(value, -2) + 0.0;
    return QLocale().toString(rounded == 0 ? 0.0 : rounded, 'f', 2);
}

} // namespace

TSpaDetailForm::TSpaDetailForm(QWidget *owner, OnClose onClose)
    : host::TCustomDetailForm(owner, onClose)
{
    setObjectName(QStringLiteral("SpaDetailForm"));
    setWindowTitle(tr("Radni nalog"));
    CreateControls();
    CreateActions();
    SetFocusOrder();
    resize(856, 510);
    // Cut to the screen it opens on; the user's own size comes back next time.
    ui::WindowState::attach(this);
}

TSpaDetailForm::~TSpaDetailForm()
{
    // A window destroyed without closing (a failed creation, a test) must
    // still give the shared item dataset its handlers back.
    RestoreItemHandlers();
}

// --- layout

void TSpaDetailForm::CreateControls()
{
    auto *page = new QVBoxLayout(GeneralTS);
    page->setContentsMargins(0, 0, 0, 0);
    Splitter1 = new QSplitter(Qt::Vertical, GeneralTS);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(3);
    Splitter1->setChildrenCollapsible(false);
    page->addWidget(Splitter1);

    CreateHeader();
    CreateItems();
    Splitter1->addWidget(HeaderPanel);
    Splitter1->addWidget(ItemPanel);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({121, 386});
}

void TSpaDetailForm::CreateHeader()
{
    HeaderPanel = new QWidget;
    HeaderPanel->setObjectName(QStringLiteral("HeaderPanel"));
    HeaderPanel->setMinimumHeight(121);
    HeaderPanel->setMaximumHeight(121);

    auto *doc = SpaDM->SpaDocumentDS;
    auto edit = [this, doc](const char *name, const char *field, int x, int y, int width) {
        auto *e = new ui::DBEdit(HeaderPanel);
        e->setObjectName(QString::fromLatin1(name));
        e->setDataSource(doc);
        e->setDataField(QString::fromLatin1(field));
        e->setGeometry(x, y, width, 21);
        // Esc closes the editor, asking about what is being typed too.
        e->setEscapeReverts(false);
        return e;
    };
    auto button = [this](const char *name, const QString &text, int x, int y) {
        QPushButton *b = ui::plainButton(text, QString::fromLatin1(name), HeaderPanel);
        b->setGeometry(x, y, 21, 21);
        return b;
    };

    NumberDBE = edit("NumberDBE", "number", 8, 24, 80);
    FreshNumberButton = button("FreshNumberButton", QStringLiteral("..."), 90, 24);
    FreshNumberButton->setFocusPolicy(Qt::ClickFocus);
    DateTimeDBE = edit("DateTimeDBE", "documentdatetime", 120, 24, 120);
    // The stored time has seconds: the edit is wide enough to show them in
    // the user's font; the partner's name gives up that room, so the
    // partner's button stays where it was.
    const int dateWidth = std::clamp(
        DateTimeDBE->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 16, 120, 180);
    DateTimeDBE->resize(dateWidth, 21);
    const int shift = dateWidth - 120;
    DocDateB = button("DocDateB", QStringLiteral("..."), 242 + shift, 24);
    DocDateB->setFocusPolicy(Qt::ClickFocus);
    PartnerDBE = edit("PartnerDBE", "Partner", 272 + shift, 24, 120 - shift);
    PartnerDBE->setReadOnly(true);
    PartnerDBE->setFocusPolicy(Qt::ClickFocus);
    QPalette faced = PartnerDBE->palette();
    faced.setColor(QPalette::Base, faced.color(QPalette::Button));
    PartnerDBE->setPalette(faced);
    PartnerButton = button("PartnerButton", QStringLiteral("..."), 394, 24);
    ui::openChooserOnTyping(PartnerDBE, PartnerButton);

    CommentDBE = edit("CommentDBE", "comment", 8, 80, 264);
    PaymentDBE = edit("PaymentDBE", "paymentvalue", 280, 80, 120);
    QFont bold = PaymentDBE->font();
    bold.setBold(true);
    PaymentDBE->setFont(bold);
    Button1 = button("Button1", QStringLiteral("<"), 402, 80);

    NumberLabel = captionFor(tr("Broj*"), NumberDBE, HeaderPanel);
    DateTimeLabel = captionFor(tr("Datum*"), DateTimeDBE, HeaderPanel);
    PartnerLabel = captionFor(tr("Partner"), PartnerDBE, HeaderPanel);
    CommentLabel = captionFor(tr("Komentar"), CommentDBE, HeaderPanel);
    PaymentLabel = captionFor(tr("Plaćanje"), PaymentDBE, HeaderPanel);
    // The small buttons show only a sign: their names say what they do.
    FreshNumberButton->setAccessibleName(tr("Novi broj"));
    DocDateB->setAccessibleName(tr("Izaberi datum"));
    PartnerButton->setAccessibleName(tr("Izaberi partnera"));
    Button1->setAccessibleName(tr("Plaćanje jednako ukupnom iznosu sa PDV"));
}

void TSpaDetailForm::CreateItems()
{
    ItemPanel = new QWidget;
    ItemPanel->setObjectName(QStringLiteral("ItemPanel"));
    auto *layout = new QVBoxLayout(ItemPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ItemsPanel = new QWidget(ItemPanel);
    ItemsPanel->setObjectName(QStringLiteral("ItemsPanel"));
    ItemsPanel->setFixedHeight(33);
    auto *tools = new QHBoxLayout(ItemsPanel);
    tools->setContentsMargins(4, 4, 4, 4);
    DocumentItemDBN = new ui::DBNavigator(ItemsPanel);
    DocumentItemDBN->setObjectName(QStringLiteral("DocumentItemDBN"));
    DocumentItemDBN->setDataSource(SpaDM->SpaDocumentItemDS);
    tools->addWidget(DocumentItemDBN);
    layout->addWidget(ItemsPanel);

    DocumentItemDBG = new ui::DBGrid(ItemPanel);
    DocumentItemDBG->setObjectName(QStringLiteral("DocumentItemDBG"));
    DocumentItemDBG->setAccessibleName(tr("Stavke radnog naloga"));
    DocumentItemDBG->setOptions(ui::DBGrid::DefaultOptions);
    DocumentItemDBG->setDataSource(SpaDM->SpaDocumentItemDS);
    auto column = [](const char *field, int width, bool readOnly, bool ellipsis = false) {
        ui::GridColumn c;
        c.fieldName = QString::fromLatin1(field);
        c.width = width;
        c.readOnly = readOnly;
        c.ellipsis = ellipsis;
        return c;
    };
    ui::GridColumn rebateType = column("rebatetype", 40, false);
    rebateType.pickList = {QStringLiteral("P"), QStringLiteral("I"), QStringLiteral("T")};
    DocumentItemDBG->setColumns({
        column("sort", 24, true),
        column("ProductCode", 60, false, true),
        column("productname", 140, false, true),
        column("quantity", -1, false),
        column("price", -1, true),
        column("rebate", -1, false),
        rebateType,
        column("itemvalue", -1, true),
        column("taxvalue", -1, true),
        column("ItemTotal", 80, true),
        column("EmployeeName", 120, true, true),
    });
    DocumentItemDBG->setKeyPressHandler([this](QChar &ch) { DocumentItemDBGKeyPress(ch); });
    DocumentItemDBG->setKeyDownHandler(
        [this](int &key, Qt::KeyboardModifiers shift) { DocumentItemDBGKeyDown(key, shift); });
    connect(DocumentItemDBG, &ui::DBGrid::editButtonClicked, this,
            ui::guard([this] { DocumentItemDBGEditButtonClick(); }));
    layout->addWidget(DocumentItemDBG, 1);

    StatusBar = new ui::PanelStatusBar(ItemPanel);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setFixedHeight(28);
    StatusBar->setSizeGripEnabled(false);
    // The two captions keep their widths unless the user's font needs more
    // room to show them whole.
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    const auto caption = [this, right](const QString &text, int width) {
        const int fit = StatusBar->fontMetrics().horizontalAdvance(text) + 8;
        const int index = StatusBar->addPanel(std::max(width, fit), right, ui::PanelStatusBar::Bevel::None);
        StatusBar->setPanelText(index, text);
    };
    caption(tr("Ukupno:"), 45);
    StatusBar->addPanel(100);
    caption(tr("Ukupno sa PDV:"), 80);
    StatusBar->addPanel(100);
    StatusBar->addPanel(180);
    StatusBar->addPanel(50);
    layout->addWidget(StatusBar);
}

void TSpaDetailForm::CreateActions()
{
    DateTimeAction = ActionList->addAction(QStringLiteral("DateTimeAction"), QStringLiteral("..."));
    DateTimeAction->setOnExecute([this] { DateTimeActionExecute(); });
    PartnerAction = ActionList->addAction(QStringLiteral("PartnerAction"), QStringLiteral("..."));
    PartnerAction->setOnExecute([this] { PartnerActionExecute(); });
    PaymentAction = ActionList->addAction(QStringLiteral("PaymentAction"), QStringLiteral("<"));
    PaymentAction->setOnExecute([this] { PaymentActionExecute(); });
    // The items' button shows this action: Alt+D reaches it besides Ctrl+Insert.
    AddItem = ActionList->addAction(QStringLiteral("AddItem"), tr("&Dodaj stavku"),
                                    QKeySequence(Qt::CTRL | Qt::Key_Insert));
    AddItem->setOnExecute([this] { AddItemExecute(); });
    AddItemX = ActionList->addAction(QStringLiteral("AddItemX"), tr("Dodaj stavku"),
                                     QKeySequence(Qt::CTRL | Qt::Key_Space));
    AddItemX->setOnExecute([this] { AddItemXExecute(); });
    AddItemBarcode = ActionList->addAction(QStringLiteral("AddItemBarcode"), QStringLiteral("AddItemBarcode"),
                                           QKeySequence(Qt::Key_Return));
    // The keypad's Enter is the same key to the user.
    AddItemBarcode->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    AddItemBarcode->setOnExecute([this] { AddItemBarcodeExecute(); });

    auto bind = [](QPushButton *button, ui::Action *action) {
        button->setText(action->text());
        button->setEnabled(action->isEnabled());
        QObject::connect(action, &QAction::changed, button, ui::guard([button, action] {
            button->setText(action->text());
            button->setEnabled(action->isEnabled());
        }));
        QObject::connect(button, &QPushButton::clicked, action, ui::guard([action] { action->execute(); }));
    };
    bind(DocDateB, DateTimeAction);
    bind(PartnerButton, PartnerAction);
    bind(Button1, PaymentAction);
    AddButton = ui::actionButton(AddItem, QStringLiteral("AddButton"), ItemsPanel);
    static_cast<QHBoxLayout *>(ItemsPanel->layout())->addWidget(AddButton);
    static_cast<QHBoxLayout *>(ItemsPanel->layout())->addStretch(1);

    ActionList->watchDataset(SpaDM->SpaDocumentZQ);
    ActionList->watchDataset(SpaDM->SpaDocumentItemZQ);
}

// Items first (grid, navigator, AddButton), then the header in reading order.
void TSpaDetailForm::SetFocusOrder()
{
    QList<QWidget *> chain{DocumentItemDBG};
    for (int b = 0; b < ui::DBNavigator::ButtonCount; ++b) {
        if (QWidget *w = DocumentItemDBN->button(ui::DBNavigator::Button(b)))
            chain << w;
    }
    chain << AddButton << NumberDBE << DateTimeDBE << PartnerButton << CommentDBE << PaymentDBE << Button1;
    for (int i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
    DocumentItemDBG->setFocus();
}

// --- life cycle

void TSpaDetailForm::FormCreate()
{
    SpaDM->FieldCalcAssign([this](db::Field &field) { FOnDocItemChange(field); },
                           {SpaDM->SpaDocumentItemZQrebate, SpaDM->SpaDocumentItemZQrebatetype,
                            SpaDM->SpaDocumentItemZQquantity});
    db::LiveQuery *items = SpaDM->SpaDocumentItemZQ;
    FOldBeforeDelete = items->beforeDelete();
    FOldAfterCancel = items->afterCancel();
    FOldAfterPost = items->afterPost();
    items->setBeforeDelete([this](db::Dataset &ds) { BeforeDeleteDocItem(ds); });
    items->setAfterCancel([this](db::Dataset &ds) { AfterCancelDocItem(ds); });
    items->setAfterPost([this](db::Dataset &ds) { AfterPostDocItem(ds); });
    FHooked = true;

    DocumentItemsOpen();
    LockSettled();

    int userId = int(SpaDM->SpaDocumentZQuserid->asInt64());
    QString userName;
    SpaDM->GetPublisher(userId, userName, false);
    StatusBar->setPanelText(4, userName);
    ActionList->updateActions();
}

// A work order of a closed commission settlement: the server refuses any
// change of its items and its date, so the editor offers none but the
// payment.
void TSpaDetailForm::LockSettled()
{
    db::LiveQuery *doc = SpaDM->SpaDocumentZQ;
    if (doc->state() == db::DatasetState::Insert || doc->currentRow() < 0)
        return;
    FSettlementID = SpaDM->SettlementOfWorkOrder(SpaDM->SpaDocumentZQspadocumentid->asInt64());
    if (FSettlementID <= 0)
        return;
    for (ui::DBEdit *edit : {NumberDBE, DateTimeDBE, CommentDBE})
        edit->setReadOnly(true);
    for (QWidget *w : {static_cast<QWidget *>(FreshNumberButton), static_cast<QWidget *>(DocumentItemDBN),
                       static_cast<QWidget *>(PartnerButton), static_cast<QWidget *>(DocDateB)})
        w->setEnabled(false);
    for (ui::Action *action : {DateTimeAction, PartnerAction, AddItem, AddItemX, AddItemBarcode})
        action->setEnabled(false);
    DocumentItemDBG->setOption(ui::GridOption::Editing, false);
    SettledLabel = new QLabel(tr("Zaključeno obračunom provizije %1: menja se samo plaćanje. Ispravku "
                                 "unesite kao nov radni nalog u otvorenom periodu.")
                                  .arg(FSettlementID),
                              ItemsPanel);
    SettledLabel->setObjectName(QStringLiteral("SettledLabel"));
    SettledLabel->setWordWrap(true);
    static_cast<QHBoxLayout *>(ItemsPanel->layout())->insertWidget(2, SettledLabel, 1);
}

void TSpaDetailForm::RestoreItemHandlers()
{
    if (!FHooked || !SpaDM)
        return;
    FHooked = false;
    SpaDM->FieldCalcAssign(nullptr, {SpaDM->SpaDocumentItemZQrebate, SpaDM->SpaDocumentItemZQrebatetype,
                                     SpaDM->SpaDocumentItemZQquantity});
    db::LiveQuery *items = SpaDM->SpaDocumentItemZQ;
    items->setBeforeDelete(FOldBeforeDelete);
    items->setAfterCancel(FOldAfterCancel);
    items->setAfterPost(FOldAfterPost);
}

bool TSpaDetailForm::HasPendingChanges() const
{
    const db::LiveQuery *items = SpaDM->SpaDocumentItemZQ;
    // A new item row nobody has typed into is no change; the grid drops it.
    const bool itemEdited = items->state() == db::DatasetState::Edit
                         || (items->state() == db::DatasetState::Insert && items->isModified());
    return SpaDM->SpaDocumentZQ->isEditing() || itemEdited || items->updatesPending()
        || DocumentItemDBG->isEditorModified() || FUnrestored.has_value();
}

// Every way of closing but "Otkaži" asks while anything is unsaved: the
// header, text still being typed, or items added, changed or deleted.
void TSpaDetailForm::FormCloseQuery(bool &canClose)
{
    if (!HasPendingChanges())
        return;
    switch (ui::dialogs().message(ui::MessageKind::Confirmation, host::_CMN_SAVE_CHANGES_PROMT,
                                  ui::Buttons::YesNoCancel)) {
    case ui::Button::Yes:
        // A save that fails keeps the window open with every edit in place;
        // the error is shown here because nothing above a close may see it.
        try {
            canClose = SaveWorkOrder();
        } catch (...) {
            canClose = false;
            ui::reportException();
        }
        break;
    case ui::Button::No:
        DiscardChanges();
        break;
    default:
        canClose = false;
        break;
    }
}

void TSpaDetailForm::DiscardChanges()
{
    // A new header that a failed save left posted goes back to being new,
    // so that cancelling drops it from the list.
    if (FUnrestored) {
        std::exception_ptr ignored;
        RestoreAttempt(*FUnrestored, ignored);
        FUnrestored.reset();
    }
    DocumentItemDBG->cancelEdit();
    db::LiveQuery *doc = SpaDM->SpaDocumentZQ;
    if (doc->isEditing())
        doc->cancel();
    db::LiveQuery *items = SpaDM->SpaDocumentItemZQ;
    if (items->isActive())
        items->cancelUpdates();
}

void TSpaDetailForm::FormClose()
{
    RestoreItemHandlers();
    // Item changes that were not saved go with the window, so that nothing
    // of this work order lingers in the shared dataset's cache.
    db::LiveQuery *items = SpaDM->SpaDocumentItemZQ;
    if (items->isActive())
        items->cancelUpdates();
    host::TCustomDetailForm::FormClose();
}

// --- saving

void TSpaDetailForm::CustomApplyUpdate()
{
    CustomApply->setEnabled(HasPendingChanges());
}

void TSpaDetailForm::CustomApplyExecute()
{
    SaveWorkOrder();
}

namespace {

void rollbackQuietly(db::Connection *connection)
{
    try {
        if (connection->inTransaction())
            connection->rollback();
    } catch (...) {
        // The error that stopped the save is the one to report; a lost
        // connection has rolled the transaction back on the server already.
    }
}

// The unique index on the number refused the header: another workstation
// saved the same number after the check.
bool isDuplicateNumber(const db::DatabaseError &error)
{
    return error.number() == 1062 && error.text().contains(QStringLiteral("spadocument_number"));
}

// The unique index on the save's token refused the header: this save is
// stored already.
bool isDuplicateToken(const db::DatabaseError &error)
{
    return error.number() == 1062 && error.text().contains(QStringLiteral("spadocument_savetoken"));
}

// 1213: the whole transaction was rolled back, so trying again is safe.
// 1305, the save's savepoint gone: the server ended the transaction under
// the save (a cluster node did in races of workstations), rolled back or,
// by its replay, committed. Trying again is safe too: the save's token
// finds it when it was stored.
bool isConflict(const db::DatabaseError &error)
{
    return error.number() == 1213
        || (error.number() == 1305 && error.text().contains(QLatin1String("dataset_apply_updates")));
}

// What a new header holds inside its save until it takes its number: no
// work order's number (a '#' and 29 hex digits of the save's token), never
// committed.
QString PlaceholderNumber(const QString &token)
{
    return u'#' + token.left(29);
}

// A short random pause after a lost race, growing with the attempts, so
// that workstations that collided do not collide again in step.
void backOff(int attempt)
{
    const int most = std::min(2 * attempt, 50);
    QThread::msleep(QRandomGenerator::global()->bounded(1, most + 1));
}

// The save is a loop of attempts, each one transaction. What an attempt came
// to is its outcome; the table below says what each outcome leads to. An
// attempt that did not commit is rolled back and the editor put back as it
// was before it (or, when that fails, the user is told and its error goes
// on), so another attempt is always safe.
enum class SaveOutcome {
    Committed,
    // The server rolled the transaction back to break a deadlock, or a
    // cluster's other node committed a conflicting change first (1213), or
    // the transaction ended under the save (a savepoint gone, 1305).
    Conflict,
    // A cluster node's connection cannot load the item table's (sound)
    // trigger any more; the data layer has dropped it, and the next attempt
    // goes through a new connection.
    TriggerLost,
    // The unique key on the save's token refused the header: an earlier
    // attempt of this save was committed after all.
    StoredAlready,
    // The number is taken: the unique key refused it, or the number check
    // found it taken since the last look.
    NumberTaken,
    // The commit's reply was lost: stored or not, only the database can say.
    OutcomeUnknown,
    Failed,
};

enum class SaveStep {
    Done,       // stored
    Retry,      // the same attempt again, after a short pause
    Renumber,   // again under the next free number, after a short pause
    ShowStored, // the stored work order shown, and said to be stored
    Fail,       // the attempt's error goes to the user
};

// Which number the attempt saved under: the one the numbering proposed and
// the user left, or one the user typed.
enum class NumberKind { Any, Proposed, Typed };

struct SaveTransition
{
    SaveOutcome outcome;
    NumberKind number;
    SaveStep next;
};

// The save's transitions. Once the last attempt is used, Retry and Renumber
// give Fail. The tests of each row are named after it (tst_detail,
// tst_savefaults, tst_lostreply; a cluster's conflicts in tst_cluster).
constexpr SaveTransition SaveTransitions[] = {
    // CommittedNewWorkOrder...
    {SaveOutcome::Committed, NumberKind::Any, SaveStep::Done},
    // ConflictIsRetried..., SavepointGoneIsRetried...
    {SaveOutcome::Conflict, NumberKind::Any, SaveStep::Retry},
    // No test of its own: it needs a cluster node whose table cache keeps a
    // broken trigger list.
    {SaveOutcome::TriggerLost, NumberKind::Any, SaveStep::Retry},
    // StoredAlreadyIsShown...
    {SaveOutcome::StoredAlready, NumberKind::Any, SaveStep::ShowStored},
    // ProposedNumberTakenIsRenumbered...: another workstation took the
    // proposed number meanwhile, and the numbering goes on.
    {SaveOutcome::NumberTaken, NumberKind::Proposed, SaveStep::Renumber},
    // TypedNumberTakenIsRefused...
    {SaveOutcome::NumberTaken, NumberKind::Typed, SaveStep::Fail},
    // OutcomeUnknownFails...: the next save first looks for this one in the
    // database (FOutcomeUnknown).
    {SaveOutcome::OutcomeUnknown, NumberKind::Any, SaveStep::Fail},
    // SaveFaults.*, RestoreFailure.*: all or nothing stored, and the editor
    // keeps what the user typed.
    {SaveOutcome::Failed, NumberKind::Any, SaveStep::Fail},
};

SaveStep nextStep(SaveOutcome outcome, NumberKind number, bool attemptsLeft)
{
    for (const SaveTransition &t : SaveTransitions) {
        if (t.outcome != outcome || (t.number != NumberKind::Any && t.number != number))
            continue;
        const bool again = t.next == SaveStep::Retry || t.next == SaveStep::Renumber;
        return again && !attemptsLeft ? SaveStep::Fail : t.next;
    }
    return SaveStep::Fail;
}

// The outcome of an attempt that stopped with `error`. A number that the
// unique key refused becomes the number check's error (`numberTaken`), as
// the user reads it.
SaveOutcome failedOutcome(std::exception_ptr &error, db::Field *number, bool clusterNode, const QString &numberTaken)
{
    try {
        std::rethrow_exception(error);
    } catch (const db::CommitOutcomeUnknown &) {
        return SaveOutcome::OutcomeUnknown;
    } catch (const db::DatabaseError &e) {
        if (isConflict(e))
            return SaveOutcome::Conflict;
        if (e.isTriggerLoadFailure() && clusterNode)
            return SaveOutcome::TriggerLost;
        if (isDuplicateToken(e))
            return SaveOutcome::StoredAlready;
        if (isDuplicateNumber(e)) {
            error = std::make_exception_ptr(host::ValidationError(numberTaken, number));
            return SaveOutcome::NumberTaken;
        }
        return SaveOutcome::Failed;
    } catch (const host::ValidationError &e) {
        return e.field() == number ? SaveOutcome::NumberTaken : SaveOutcome::Failed;
    } catch (...) {
        return SaveOutcome::Failed;
    }
}

std::string whatOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return e.what();
    } catch (...) {
        return {};
    }
}

} // namespace

bool TSpaDetailForm::SaveWorkOrder()
{
    // Text still being typed (a shortcut leaves the focus where it is) is
    // part of what the user saves; one that does not convert stops the save.
    if (!ui::updateRecord(SpaDM->SpaDocumentZQ) || !DocumentItemDBG->commitEdit()
        || !ui::updateRecord(SpaDM->SpaDocumentItemZQ))
        return false;
    db::LiveQuery *doc = SpaDM->SpaDocumentZQ;
    db::LiveQuery *items = SpaDM->SpaDocumentItemZQ;
    // An earlier attempt that could not be put back is put back first:
    // saving over it could store a header without its items.
    if (FUnrestored) {
        std::exception_ptr failure;
        if (!RestoreAttempt(*FUnrestored, failure)) {
            ReportRestoreFailure(failure);
            return false;
        }
        FUnrestored.reset();
    }
    // The last commit lost its reply: stored or not, only the database can
    // say, and a second copy must not follow a first one.
    if (FOutcomeUnknown) {
        if (ShowStoredSave())
            return true;
        FOutcomeUnknown = false;
    }
    RecalculateTotals(); // finishes the item row being edited
    if (!CheckItems())
        return false;

    // Every save writes its token into the header, also one that changes
    // only items.
    if (FSaveToken.isEmpty())
        FSaveToken = TSpaDM::NewSaveToken();
    if (!doc->isEditing())
        doc->edit();
    SpaDM->SpaDocumentZQsavetoken->setString(FSaveToken);
    // Saves of one day at different sites then seldom write the same row
    // of the day (which a close of the day writes too).
    SpaDM->SpaDocumentZQdayslot->setInt64(QRandomGenerator::global()->bounded(8));

    db::Connection *connection = SpaDM->ZConnection();
    db::Field *number = SpaDM->SpaDocumentZQnumber;
    const QString firstNumber = number->asString();
    // A number the user left as proposed follows the numbering when another
    // workstation takes it meanwhile; one the user typed is refused instead.
    const auto untouched = [doc, number] {
        return doc->state() == db::DatasetState::Insert && !SpaDM->ProposedNumber().isEmpty()
            && number->asString() == SpaDM->ProposedNumber();
    };
    const auto renumber = [number] {
        // Not counting the header itself, written under its own number
        // before it takes the real one.
        const QString next = SpaDM->NewDocumentNumber(SpaDM->SpaDocumentZQdocumentdatetime->asDateTime(),
                                                      SpaDM->SpaDocumentZQspadocumentid->asInt64());
        number->setString(next);
        SpaDM->SetProposedNumber(next);
    };
    constexpr int MaxAttempts = 100;
    for (int attempt = 1;; ++attempt) {
        Attempt before{doc->editSnapshot(), items->updatesSnapshot(), SpaDM->ProposedNumber()};
        // Puts both datasets back as they were before this attempt once the
        // transaction is rolled back: a new header in insert state without an
        // id, every item change pending. The proposal goes back with the
        // number, so that a number this attempt took over still counts as
        // the proposed one on the next attempt. Called while the error that
        // stopped the attempt is handled: when the editor cannot be put
        // back, the user is told and that error goes on, never retried.
        const auto restore = [&] {
            rollbackQuietly(connection);
            std::exception_ptr failure;
            if (!RestoreAttempt(before, failure)) {
                FUnrestored = before;
                ReportRestoreFailure(failure);
                throw;
            }
        };
        SaveOutcome outcome = SaveOutcome::Committed;
        std::exception_ptr error;
        // Until its items are written a save holds no lock that another
        // save needs: on a cluster, a save of another node applied here
        // that waited for this one while it ran the items' triggers was
        // seen to leave both waiting in their commits until the timeouts
        // ended them. So: READ COMMITTED (its locking reads lock no gaps),
        // a new header under a number of its own, and the numbering lock
        // and the number last, just before the commit.
        connection->begin(db::Connection::Isolation::ReadCommitted);
        try {
            const bool newHeader = doc->state() == db::DatasetState::Insert;
            const bool followsNumbering = untouched();
            const QString wanted = number->asString();
            if (newHeader)
                number->setString(PlaceholderNumber(FSaveToken));
            SaveHeader();
            DocumentItemsApply();
            if (SaveInTransaction)
                SaveInTransaction(SpaDM->SpaDocumentZQspadocumentid->asInt64());
            if (newHeader) {
                doc->edit();
                number->setString(wanted);
                if (followsNumbering) {
                    // Workstations saving new work orders take turns here, so
                    // the proposed number is checked, and replaced by the
                    // next free one when taken, with no other save in between.
                    SpaDM->LockNumbering();
                    if (SpaDM->DocumentNumberTaken(number->asString()))
                        renumber();
                }
                doc->post();
            }
            connection->commit();
        } catch (...) {
            error = std::current_exception();
            outcome = failedOutcome(error, number, connection->isClusterNode(), NumberTakenMessage());
            if (outcome == SaveOutcome::OutcomeUnknown)
                FOutcomeUnknown = true;
            restore();
        }
        switch (nextStep(outcome, untouched() ? NumberKind::Proposed : NumberKind::Typed, attempt < MaxAttempts)) {
        case SaveStep::Done:
            break;
        case SaveStep::Retry:
            if (outcome == SaveOutcome::TriggerLost) {
                std::fprintf(stderr, "spa: the database server %s cannot load the triggers of spadocumentitem (%s); "
                                     "saving through a new connection to the next server of the list; "
                                     "that server needs FLUSH LOCAL TABLES spadocumentitem\n",
                             qPrintable(connection->server()), whatOf(error).c_str());
            }
            backOff(attempt);
            continue;
        case SaveStep::Renumber:
            backOff(attempt);
            renumber();
            continue;
        case SaveStep::ShowStored:
            FOutcomeUnknown = true;
            if (ShowStoredSave())
                return true;
            std::rethrow_exception(error);
        case SaveStep::Fail:
            std::rethrow_exception(error);
        }
        break;
    }
    FSaveToken.clear();
    SpaDM->SetProposedNumber(QString());
    ActionList->requestUpdate();
    if (number->asString() != firstNumber) {
        ui::dialogs().message(ui::MessageKind::Information,
                              LoadResString(_SPA_NUMBER_CHANGED_INF).arg(firstNumber, number->asString()),
                              ui::Buttons::Ok);
    }
    return true;
}

bool TSpaDetailForm::RestoreAttempt(Attempt &attempt, std::exception_ptr &failure)
{
    const auto step = [&](RestoreStep which, bool &done, const std::function<void()> &work) {
        if (done)
            return;
        try {
            if (RestoreStepHook)
                RestoreStepHook(which);
            work();
            done = true;
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    };
    db::LiveQuery *items = SpaDM->SpaDocumentItemZQ;
    // The items first: they are what looks saved when left as the failed
    // attempt cleared them.
    step(RestoreStep::Items, attempt.itemsBack, [&] { items->restoreUpdates(attempt.items); });
    step(RestoreStep::Header, attempt.headerBack, [&] {
        SpaDM->SpaDocumentZQ->restoreEdit(attempt.header);
        SpaDM->SetProposedNumber(attempt.proposed);
    });
    ActionList->requestUpdate();
    return attempt.itemsBack && attempt.headerBack;
}

void TSpaDetailForm::ReportRestoreFailure(const std::exception_ptr &failure)
{
    const std::optional<ui::ErrorDescription> why = ui::describeError(failure);
    QString details;
    if (why)
        details = why->details.isEmpty() ? why->text : why->text + u'\n' + why->details;
    ui::dialogs().detailedMessage(ui::MessageKind::Error, LoadResString(_SPA_RESTORE_ERR), details,
                                  ui::Buttons::Ok);
}

bool TSpaDetailForm::ShowStoredSave()
{
    const db::RowSet stored = SpaDM->StoredWorkOrder(FSaveToken);
    if (stored.rows.empty())
        return false;
    db::LiveQuery *doc = SpaDM->SpaDocumentZQ;
    db::LiveQuery *items = SpaDM->SpaDocumentItemZQ;
    DocumentItemDBG->cancelEdit();
    if (items->isActive())
        items->cancelUpdates();
    // The header takes the stored values and counts as stored; the items
    // are read again from the database.
    if (!doc->isEditing())
        doc->edit();
    const db::Record &row = stored.rows.front();
    for (int i = 0; i < doc->fieldCount(); ++i) {
        db::Field &field = doc->field(i);
        const int column = stored.columnIndex(field.fieldName());
        if (column >= 0)
            field.setValue(row.isNull(column) ? QVariant() : row.value(column, field.dataType()));
    }
    doc->acceptAsStored();
    FOutcomeUnknown = false;
    FSaveToken.clear();
    SpaDM->SetProposedNumber(QString());
    DocumentItemsOpen();
    ActionList->requestUpdate();
    ui::dialogs().message(ui::MessageKind::Information,
                          LoadResString(_SPA_SAVED_BEFORE_INF).arg(SpaDM->SpaDocumentZQnumber->asString()),
                          ui::Buttons::Ok);
    return true;
}

QString TSpaDetailForm::NumberTakenMessage()
{
    return host::CmnFormat(LoadResString(_SPA_NUMBER_TAKEN_ERR), SpaDM->SpaDocumentZQnumber->displayLabel());
}

// Every item needs a product and its rebate type, and its numbers must be
// within their ranges: the database would refuse or misread the item, and the
// whole save with it. Checked before anything is written; the first item in
// the way becomes the current row.
bool TSpaDetailForm::CheckItems()
{
    TSpaDM &dm = *SpaDM;
    db::LiveQuery *items = dm.SpaDocumentItemZQ;
    QString error;
    const int current = items->currentRow();
    items->disableControls();
    for (int row = 0; row < items->recordCount() && error.isEmpty(); ++row) {
        items->setCurrentRow(row);
        if (dm.SpaDocumentItemZQproductid->asInt64() <= 0)
            error = LoadResString(_SPA_ITEM_PRODUCT_ERR).arg(dm.SpaDocumentItemZQsort->asInt());
        else if (dm.SpaDocumentItemZQrebatetype->asString().isEmpty())
            error = LoadResString(_SPA_ITEM_REBA_ERR);
        for (db::Field *f : {dm.SpaDocumentItemZQquantity, dm.SpaDocumentItemZQrebate, dm.SpaDocumentItemZQprice,
                             dm.SpaDocumentItemZQitemvalue, dm.SpaDocumentItemZQproductname}) {
            if (error.isEmpty())
                error = f->limitError();
        }
    }
    if (error.isEmpty() && current >= 0)
        items->setCurrentRow(current);
    items->enableControls();
    if (error.isEmpty())
        return true;
    ui::showError(error);
    return false;
}

void TSpaDetailForm::SaveHeader()
{
    db::LiveQuery *doc = SpaDM->SpaDocumentZQ;
    switch (doc->state()) {
    case db::DatasetState::Edit:
        doc->post();
        break;
    case db::DatasetState::Insert: {
        doc->post();
        // The header carries the id the database gave it from here on.
        const qint64 id = SpaDM->GetLastInsertID();
        if (id > 0 && SpaDM->SpaDocumentZQspadocumentid->asInt64() != id) {
            doc->edit();
            SpaDM->SpaDocumentZQspadocumentid->setInt64(id);
            doc->post();
        }
        break;
    }
    default:
        break;
    }
}

void TSpaDetailForm::DocumentItemsApply()
{
    RecalculateTotals();
    db::LiveQuery *items = SpaDM->SpaDocumentItemZQ;
    db::Field *docId = SpaDM->SpaDocumentItemZQspadocumentid;
    const qint64 headerId = SpaDM->SpaDocumentZQspadocumentid->asInt64();
    items->disableControls();
    try {
        items->first();
        while (!items->eof()) {
            // New items, and new items of an earlier attempt that was rolled
            // back (they carry the id the header had then).
            if (docId->asInt64() != headerId) {
                items->edit();
                docId->setInt64(headerId);
                items->post();
            }
            items->next();
        }
        items->first();
    } catch (...) {
        items->enableControls();
        throw;
    }
    items->enableControls();
    items->applyUpdates();
    ActionList->requestUpdate();
}

void TSpaDetailForm::CustomOKExecute()
{
    ActionList->updateActions();
    CustomApply->execute();
    // OK closes only after a complete save.
    if (HasPendingChanges())
        return;
    accept();
}

void TSpaDetailForm::CustomCancelExecute()
{
    DiscardChanges();
    reject();
}

// --- header actions

void TSpaDetailForm::DateTimeActionExecute()
{
    if (FSettlementID > 0)
        return;
    db::Field *when = SpaDM->SpaDocumentZQdocumentdatetime;
    QDateTime chosen;
    if (!host::GetDateTime(when->asDateTime(), chosen))
        return;
    db::LiveQuery *doc = SpaDM->SpaDocumentZQ;
    if (doc->state() == db::DatasetState::Browse)
        doc->edit();
    when->setDateTime(chosen);
}

void TSpaDetailForm::PartnerActionExecute()
{
    if (FSettlementID > 0)
        return;
    host::TPartnerDesc partner;
    if (!host::SelectPartner(GlobalConsole.get(), partner))
        return;
    db::LiveQuery *doc = SpaDM->SpaDocumentZQ;
    if (doc->state() == db::DatasetState::Browse)
        doc->edit();
    SpaDM->SpaDocumentZQpartnerid->setInt64(partner.PartnerID);
    SpaDM->SpaDocumentZQPartner->setString(partner.Name);
}

void TSpaDetailForm::PaymentActionExecute()
{
    db::LiveQuery *doc = SpaDM->SpaDocumentZQ;
    if (doc->state() == db::DatasetState::Browse)
        doc->edit();
    // The sum of rounded totals, itself rounded: a double sum of cents can
    // carry a binary remainder that would not match the stored totals.
    SpaDM->SpaDocumentZQpaymentvalue->setDouble(host::BetterRoundTo(FSumValueWithVAT, -2));
}

// --- items and totals

void TSpaDetailForm::DocumentItemsOpen()
{
    db::LiveQuery *doc = SpaDM->SpaDocumentZQ;
    const qint64 id = doc->state() == db::DatasetState::Insert ? -1 : SpaDM->SpaDocumentZQspadocumentid->asInt64();
    db::LiveQuery *items = SpaDM->SpaDocumentItemZQ;
    if (items->isActive())
        items->close();
    items->setSql(ItemStatement);
    items->setParam(QStringLiteral("idspadocument"), qlonglong(id));
    items->setSortedFields(QStringLiteral("spadocumentitemid"));
    items->open();
    items->first();
    InternalDocumentItemsOpen();
}

// Sums read from the rows without moving the current row, so the grid keeps
// its row, column and scroll position.
void TSpaDetailForm::InternalDocumentItemsOpen()
{
    db::LiveQuery *items = SpaDM->SpaDocumentItemZQ;
    const int value = SpaDM->SpaDocumentItemZQitemvalue->index();
    const int total = SpaDM->SpaDocumentItemZQItemTotal->index();
    FSumValue = 0;
    FSumValueWithVAT = 0;
    for (int row = 0; row < items->recordCount(); ++row) {
        FSumValue += SpaMoney::itemValueCents(items->valueAt(row, value).toDouble());
        FSumValueWithVAT += host::BetterRoundTo(items->valueAt(row, total).toDouble(), -2);
    }
    RepaintTotals();
}

void TSpaDetailForm::RecalculateTotals()
{
    // A row being edited is finished first, as a move off it would: posted
    // into the cache, or dropped when it is a new row nobody touched.
    db::LiveQuery *items = SpaDM->SpaDocumentItemZQ;
    if (items->isActive())
        items->checkBrowseMode();
    InternalDocumentItemsOpen();
}

void TSpaDetailForm::RepaintTotals()
{
    StatusBar->setPanelText(1, formatTotal(FSumValue));
    StatusBar->setPanelText(3, formatTotal(FSumValueWithVAT));
}

void TSpaDetailForm::AfterPostDocItem(db::Dataset &dataSet)
{
    if (FOldAfterPost)
        FOldAfterPost(dataSet);
    RecalculateTotals();
}

void TSpaDetailForm::AfterCancelDocItem(db::Dataset &dataSet)
{
    if (FOldAfterCancel)
        FOldAfterCancel(dataSet);
    RecalculateTotals();
}

void TSpaDetailForm::BeforeDeleteDocItem(db::Dataset &dataSet)
{
    if (FSettlementID > 0)
        throw host::ValidationError(TSpaDM::SettlementRefusalText(QStringLiteral("spa-period-closed")), nullptr);
    // The data module's step may stop the delete by throwing; the sums then
    // stay as they are.
    if (FOldBeforeDelete)
        FOldBeforeDelete(dataSet);
    FSumValue -= SpaMoney::itemValueCents(SpaDM->SpaDocumentItemZQitemvalue->asDouble());
    FSumValueWithVAT -= host::BetterRoundTo(SpaDM->SpaDocumentItemZQItemTotal->asDouble(), -2);
    RepaintTotals();
}
