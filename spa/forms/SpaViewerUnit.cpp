#include "spa/forms/SpaViewerUnit.h"

#include "platform/db/dataset.h"
#include "platform/ui/action.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/windowstate.h"
#include "spa/data/SpaDMUnit.h"
#include "spa/forms/SpaAuditUnit.h"
#include "spa/forms/SpaBookUnit.h"
#include "spa/forms/SpaCommissionUnit.h"
#include "spa/forms/SpaSettlementUnit.h"
#include "spa/forms/SpaDetailUnit.h"
#include "spa/forms/SpaPartnerUnit.h"
#include "spa/forms/SpaProfitUnit.h"
#include "spa/host/createform.h"

#include <QCursor>
#include <QDialog>
#include <QFrame>
#include <QFont>
#include <QIcon>
#include <QKeySequence>
#include <QPainter>
#include <QPixmap>
#include <QToolBar>

namespace {

// Image indexes of the list's actions in its image list.
enum ViewerImage : int {
    ImageAdd = 0,
    ImageEdit = 1,
    ImageDelete = 2,
    ImageCommission = 3,
    ImageBook = 4,
    ImageProfit = 6,
    ImagePartners = 7,
    ImageCount = 8,
};

// The list's own pictures, drawn in code: a plus, a pencil, a cross, a
// coin, a calendar sheet, a percent sign and two people; the spare place
// holds a plain shape.
QIcon drawImage(int index)
{
    QPixmap pixmap(ui::ImageList::Size, ui::ImageList::Size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (index) {
    case ImageAdd:
        p.setPen(QPen(QColor(0x2e, 0x8b, 0x3a), 3, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(8, 2), QPointF(8, 14));
        p.drawLine(QPointF(2, 8), QPointF(14, 8));
        break;
    case ImageEdit:
        p.setPen(QPen(QColor(0xd9, 0x8c, 0x1f), 4, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(13, 3), QPointF(5, 11));
        p.setPen(QPen(QColor(0x40, 0x40, 0x40), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4.5, 11.5), QPointF(2.5, 13.5));
        break;
    case ImageDelete:
        p.setPen(QPen(QColor(0xc6, 0x28, 0x28), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3, 3), QPointF(13, 13));
        p.drawLine(QPointF(13, 3), QPointF(3, 13));
        break;
    case ImageCommission:
        p.setPen(QPen(QColor(0x9a, 0x6b, 0x00), 1.5));
        p.setBrush(QColor(0xf2, 0xc1, 0x2e));
        p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
        p.drawEllipse(QPointF(8, 8), 3.5, 3.5);
        break;
    case ImageBook:
        p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 2.5, 13, 12));
        p.fillRect(QRectF(2, 3, 12, 3), QColor(0xc6, 0x28, 0x28));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x1f, 0x4e, 0x8c));
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 3; ++col)
                p.drawRect(QRectF(3.5 + col * 3.5, 7.5 + row * 3.5, 2, 2));
        break;
    case ImageProfit: {
        QFont font = p.font();
        font.setBold(true);
        font.setPixelSize(14);
        p.setFont(font);
        p.setPen(QColor(0x1b, 0x6e, 0x20));
        p.drawText(QRect(0, 0, ui::ImageList::Size, ui::ImageList::Size), Qt::AlignCenter, QStringLiteral("%"));
        break;
    }
    case ImagePartners:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x5c, 0x8d, 0xc9));
        p.drawEllipse(QPointF(11, 5), 2.5, 2.5);
        p.drawChord(QRectF(7, 8, 8, 12), 0, 180 * 16);
        p.setBrush(QColor(0x1f, 0x4e, 0x8c));
        p.drawEllipse(QPointF(5.5, 5.5), 2.8, 2.8);
        p.drawChord(QRectF(1, 9, 9, 12), 0, 180 * 16);
        break;
    default:
        return ui::ImageList::standardIcon(index);
    }
    return QIcon(pixmap);
}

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
    ImageList.clear();
    for (int i = 0; i < ImageCount; ++i)
        ImageList.add(drawImage(i));
    CreateActions();
    CreateToolBar();
    CreateGrid();
    CreatePopupMenu();
    ActionTB->setAccessibleName(tr("Komande radnih naloga"));
    DBG->setAccessibleName(tr("Radni nalozi"));
    // The list's column widths, as the user left them.
    ui::WindowState::attach(this);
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
    CustomAdd = add("CustomAdd", tr("Dodaj"), {QKeySequence(Qt::CTRL | Qt::Key_Insert)}, ImageAdd,
                    &TSpaViewerForm::CustomAddExecute);
    // Ctrl+Enter: the main Enter key, and the keypad's as well.
    CustomEdit = add("CustomEdit", tr("Uredi"),
                     {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}, ImageEdit,
                     &TSpaViewerForm::CustomEditExecute);
    CustomDelete = add("CustomDelete", tr("Izbriši"), {QKeySequence(Qt::CTRL | Qt::Key_Delete)},
                       ImageDelete, &TSpaViewerForm::CustomDeleteExecute);
    CustomDelete->setOnUpdate([](ui::Action &action) {
        const bool manager = SpaDM->UserIsManager();
        action.setEnabled(manager);
        action.setToolTip(manager ? QString() : TSpaDM::ManagerOnlyText());
    });
    CustomDelete->runUpdate();
    SpaPartner = add("SpaPartner", tr("Partneri"), {QKeySequence(Qt::CTRL | Qt::Key_P)}, ImagePartners,
                     &TSpaViewerForm::SpaPartnerExecute);
    SpaProfit = add("SpaProfit", tr("Profit"), {QKeySequence(Qt::CTRL | Qt::Key_Z)}, ImageProfit,
                    &TSpaViewerForm::SpaProfitExecute);
    SpaCommission = add("SpaCommission", tr("Zarada"), {QKeySequence(Qt::CTRL | Qt::Key_K)}, ImageCommission,
                        &TSpaViewerForm::SpaCommissionExecute);
    SpaAudit = add("SpaAudit", tr("Promene"), {QKeySequence(Qt::CTRL | Qt::Key_J)}, ImageProfit,
                   &TSpaViewerForm::SpaAuditExecute);
    SpaSettlement = add("SpaSettlement", tr("Obračun"), {QKeySequence(Qt::CTRL | Qt::Key_O)}, ImageCommission,
                        &TSpaViewerForm::SpaSettlementExecute);
    SpaSettlement->setOnUpdate([](ui::Action &action) {
        const bool manager = SpaDM->UserIsManager();
        action.setEnabled(manager);
        action.setToolTip(manager ? QString() : TSpaSettlementForm::ManagerOnlyText());
    });
    SpaSettlement->runUpdate();
    SpaBook = add("SpaBook", tr("Raspored"), {QKeySequence(Qt::CTRL | Qt::Key_R)}, ImageBook,
                  &TSpaViewerForm::SpaBookExecute);
}

// After the base's own buttons: add, edit, delete, a gap, partners, profit,
// commission, the audit of the percentages, the settlement.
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
    ActionTB->addAction(SpaCommission);
    ActionTB->addAction(SpaAudit);
    ActionTB->addAction(SpaSettlement);
    ActionTB->addAction(SpaBook);
}

void TSpaViewerForm::CreateGrid()
{
    DBG->setOptions(ui::GridOption::Titles | ui::GridOption::RowIndicator | ui::GridOption::ColumnResize
                    | ui::GridOption::Lines);
    DBG->setDataSource(SpaDM->SpaDocumentDS);
    // Titles and formats come from the fields; -1 keeps the field's width.
    DBG->setColumns({ui::readOnlyColumn("number", 80), ui::readOnlyColumn("documentdatetime", -1),
                     ui::readOnlyColumn("Partner", 120), ui::readOnlyColumn("comment", 100),
                     ui::readOnlyColumn("paymentvalue", -1), ui::readOnlyColumn("Appointment", -1)});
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
    PopupMenu->addAction(SpaCommission);
    PopupMenu->addAction(SpaAudit);
    PopupMenu->addAction(SpaSettlement);
    PopupMenu->addAction(SpaBook);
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
    // With no current work order (an empty list) there is nothing to edit:
    // items added there would belong to no work order.
    if (!ListOpen() || SpaDM->SpaDocumentZQ->currentRow() < 0)
        return;
    runModal(host::createForm<TSpaDetailForm>(this));
    // Saved or cancelled, the keyboard goes back to the list, on the row of
    // the work order (the list's current row, which the grid follows).
    DBG->setFocus(Qt::OtherFocusReason);
    if (DBG->currentIndex().isValid())
        DBG->scrollTo(DBG->currentIndex());
}

void TSpaViewerForm::CustomDeleteExecute()
{
    if (!ListOpen() || ListEmpty() || !SpaDM->UserIsManager())
        return;
    // The data module's before-delete step runs as part of the delete; the
    // work order's items go with it in the database.
    SpaDM->SpaDocumentZQ->remove();
}

void TSpaViewerForm::SpaPartnerExecute()
{
    runModal(host::createForm<TSpaPartnerForm>(this));
}

void TSpaViewerForm::SpaProfitExecute()
{
    runModal(host::createForm<TSpaProfitForm>(this));
}

void TSpaViewerForm::SpaCommissionExecute()
{
    runModal(host::createForm<TSpaCommissionForm>(this));
}

void TSpaViewerForm::SpaAuditExecute()
{
    runModal(host::createForm<TSpaAuditForm>(this));
}

void TSpaViewerForm::SpaSettlementExecute()
{
    if (!SpaDM->UserIsManager())
        return;
    runModal(host::createForm<TSpaSettlementForm>(this));
}

void TSpaViewerForm::SpaBookExecute()
{
    runModal(host::createForm<TSpaBookForm>(this));
    // A check-out in the book may have added a work order to the list.
    DBG->setFocus(Qt::OtherFocusReason);
}

void TSpaViewerForm::DBGDblClick()
{
    host::TCustomViewerForm::DBGDblClick();
    if (DBG->mouseCell(QCursor::pos()).row == 0)
        return;
    if (ListOpen() && !ListEmpty())
        CustomEdit->execute();
}
