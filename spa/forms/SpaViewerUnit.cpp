#include "spa/forms/SpaViewerUnit.h"

#include "platform/db/dataset.h"
#include "platform/ui/action.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/dialogs.h"
#include "spa/data/SpaDMUnit.h"
#include "spa/forms/SpaDetailUnit.h"
#include "spa/host/createform.h"

// The two report windows are built alongside this one; until their headers
// are in the tree, their commands open nothing.
#if __has_include("spa/forms/SpaPartnerUnit.h")
#include "spa/forms/SpaPartnerUnit.h"
#define SPA_HAVE_PARTNER_FORM 1
#endif
#if __has_include("spa/forms/SpaProfitUnit.h")
#include "spa/forms/SpaProfitUnit.h"
#define SPA_HAVE_PROFIT_FORM 1
#endif

#include <QCursor>
#include <QDialog>
#include <QFrame>
#include <QKeySequence>
#include <QToolBar>

namespace {

// Image indexes of the list's actions in its image list.
enum ViewerImage : int {
    ImageAdd = 0,
    ImageEdit = 1,
    ImageDelete = 2,
    ImageProfit = 6,
    ImagePartners = 7,
    ImageCount = 8,
};

// Runs a window opened by a command modally. The window frees itself when
// it closes, so nothing touches it afterwards.
void runModal(QDialog *window)
{
    ui::dialogs().execModal(*window);
}

} // namespace

TSpaViewerForm::TSpaViewerForm(QWidget *owner)
    : host::TCustomViewerForm(owner)
{
    setObjectName(QStringLiteral("SpaViewerForm"));
    ImageList = ui::ImageList::standard(ImageCount);
    CreateActions();
    CreateToolBar();
    CreateGrid();
    CreatePopupMenu();
}

TSpaViewerForm::~TSpaViewerForm() = default;

void TSpaViewerForm::CreateActions()
{
    const auto add = [this](const char *name, const QString &caption, const QList<QKeySequence> &keys,
                            int image, void (TSpaViewerForm::*handler)()) {
        ui::Action *action = ActionList->addAction(QString::fromLatin1(name), caption, keys.value(0),
                                                   ImageList.icon(image));
        action->setShortcuts(keys);
        action->setOnExecute([this, handler] { (this->*handler)(); });
        return action;
    };
    CustomAdd = add("CustomAdd", QStringLiteral("Dodaj"), {QKeySequence(Qt::CTRL | Qt::Key_Insert)}, ImageAdd,
                    &TSpaViewerForm::CustomAddExecute);
    // Ctrl+Enter: the main Enter key, and the keypad's as well.
    CustomEdit = add("CustomEdit", QStringLiteral("Uredi"),
                     {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}, ImageEdit,
                     &TSpaViewerForm::CustomEditExecute);
    CustomDelete = add("CustomDelete", QStringLiteral("Izbriši"), {QKeySequence(Qt::CTRL | Qt::Key_Delete)},
                       ImageDelete, &TSpaViewerForm::CustomDeleteExecute);
    SpaPartner = add("SpaPartner", QStringLiteral("Partneri"), {QKeySequence(Qt::CTRL | Qt::Key_P)}, ImagePartners,
                     &TSpaViewerForm::SpaPartnerExecute);
    SpaProfit = add("SpaProfit", QStringLiteral("Profit"), {QKeySequence(Qt::CTRL | Qt::Key_Z)}, ImageProfit,
                    &TSpaViewerForm::SpaProfitExecute);
}

// After the base's own buttons: add, edit, delete, a gap, partners, profit.
void TSpaViewerForm::CreateToolBar()
{
    ActionTB->addAction(CustomAdd);
    ActionTB->addAction(CustomEdit);
    ActionTB->addAction(CustomDelete);
    auto *gap = new QFrame(ActionTB);
    gap->setObjectName(QStringLiteral("ToolButtonSeparator"));
    gap->setFrameShape(QFrame::VLine);
    gap->setFrameShadow(QFrame::Sunken);
    gap->setFixedWidth(8);
    ActionTB->addWidget(gap);
    ActionTB->addAction(SpaPartner);
    ActionTB->addAction(SpaProfit);
}

void TSpaViewerForm::CreateGrid()
{
    DBG->setOptions(ui::GridOption::Titles | ui::GridOption::RowIndicator | ui::GridOption::ColumnResize
                    | ui::GridOption::Lines);
    DBG->setDataSource(SpaDM->SpaDocumentDS);
    // Titles and formats come from the fields; -1 keeps the field's width.
    const auto column = [](const char *field, int width) {
        ui::GridColumn c;
        c.fieldName = QString::fromLatin1(field);
        c.width = width;
        c.readOnly = true;
        return c;
    };
    DBG->setColumns({column("number", 80), column("documentdatetime", -1), column("Partner", 120),
                     column("comment", 100), column("paymentvalue", -1)});
}

void TSpaViewerForm::CreatePopupMenu()
{
    PopupMenu->clear();
    PopupMenu->addAction(CustomAdd);
    PopupMenu->addAction(CustomEdit);
    PopupMenu->addAction(CustomDelete);
    PopupMenu->addSeparator();
    PopupMenu->addAction(SpaPartner);
    PopupMenu->addAction(SpaProfit);
    PopupMenu->addSeparator();
    PopupMenu->addAction(ColumnsVisibility);
}

bool TSpaViewerForm::ListOpen()
{
    return SpaDM->SpaDocumentZQ->isActive();
}

bool TSpaViewerForm::ListEmpty()
{
    const db::Dataset *list = SpaDM->SpaDocumentZQ;
    return list->bof() && list->eof();
}

void TSpaViewerForm::CustomAddExecute()
{
    db::LiveQuery *list = SpaDM->SpaDocumentZQ;
    if (!list->isActive())
        list->open();
    list->append();
    // Through the action, so that the editor opens exactly as "Uredi" does.
    CustomEdit->execute();
}

void TSpaViewerForm::CustomEditExecute()
{
    if (!ListOpen())
        return;
    runModal(host::createForm<TSpaDetailForm>(this));
}

void TSpaViewerForm::CustomDeleteExecute()
{
    if (!ListOpen() || ListEmpty())
        return;
    // The data module's before-delete step runs as part of the delete; the
    // work order's items go with it in the database.
    SpaDM->SpaDocumentZQ->remove();
}

void TSpaViewerForm::SpaPartnerExecute()
{
#ifdef SPA_HAVE_PARTNER_FORM
    runModal(host::createForm<TSpaPartnerForm>(this));
#endif
}

void TSpaViewerForm::SpaProfitExecute()
{
#ifdef SPA_HAVE_PROFIT_FORM
    runModal(host::createForm<TSpaProfitForm>(this));
#endif
}

void TSpaViewerForm::DBGDblClick()
{
    host::TCustomViewerForm::DBGDblClick();
    if (DBG->mouseCell(QCursor::pos()).row == 0)
        return;
    if (ListOpen() && !ListEmpty())
        CustomEdit->execute();
}
