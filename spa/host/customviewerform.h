#pragma once

// The base of a list window shown in the console's viewer pane.

#include "spa/host/createform.h"

#include "platform/ui/action.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/imagelist.h"

#include <QMenu>
#include <QToolBar>
#include <QWidget>

namespace host {

// A toolbar (ActionTB) above a panel (CenterPanel) holding the grid DBG, an
// action list with the base's own ColumnsVisibility, an image list and a
// context menu on the grid. The toolbar starts with the base's own buttons
// (ColumnsVisibility); a derived window appends its own. The context menu
// starts with ColumnsVisibility; a derived window may clear and refill it.
class TCustomViewerForm : public QWidget
{
    Q_OBJECT
public:
    explicit TCustomViewerForm(QWidget *parent = nullptr);
    ~TCustomViewerForm() override;

    // Creation step, run once after construction (createForm<T>()); nothing
    // by default.
    virtual void FormCreate();

    QToolBar *ActionTB = nullptr;
    QWidget *CenterPanel = nullptr;
    ui::DBGrid *DBG = nullptr;
    ui::ActionList *ActionList = nullptr;
    ui::Action *ColumnsVisibility = nullptr;
    ui::ImageList ImageList;
    QMenu *PopupMenu = nullptr;

    // The column chooser: a dialog with one check box per grid column
    // (object name: the column's field name), run through the dialog
    // service; on OK the grid shows the checked columns.
    virtual void ColumnsVisibilityExecute();

protected:
    // The grid's double click (anywhere: ask DBG->mouseCell(QCursor::pos())).
    // Nothing by default.
    virtual void DBGDblClick();
};

} // namespace host
