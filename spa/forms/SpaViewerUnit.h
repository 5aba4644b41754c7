#pragma once

#include "spa/host/customviewerform.h"

namespace ui {
class Action;
}

// The work-order list in the console's viewer pane: a grid on the data
// module's SpaDocumentZQ (whatever the search panel last loaded) with the
// commands that add, edit and delete work orders and open the partner
// balances, the profit-percentage rules and the commission report.
//
// The list keeps no state of its own: "open" means SpaDocumentZQ is active,
// "empty" that it has no rows.
class TSpaViewerForm : public host::TCustomViewerForm
{
    Q_OBJECT
public:
    explicit TSpaViewerForm(QWidget *owner = nullptr);
    ~TSpaViewerForm() override;

    ui::Action *CustomAdd = nullptr;
    ui::Action *CustomEdit = nullptr;
    ui::Action *CustomDelete = nullptr;
    ui::Action *SpaPartner = nullptr;
    ui::Action *SpaProfit = nullptr;
    ui::Action *SpaCommission = nullptr;
    ui::Action *SpaAudit = nullptr;
    ui::Action *SpaSettlement = nullptr;
    ui::Action *SpaBook = nullptr;

    // Opens the dataset if needed, appends a work order and edits it.
    void CustomAddExecute();
    // The editor, modal, on the current row (only while the list is open).
    void CustomEditExecute();
    // Deletes the current work order (only while the list has rows).
    void CustomDeleteExecute();
    // The partner balances, modal.
    void SpaPartnerExecute();
    // The profit-percentage rules, modal.
    void SpaProfitExecute();
    // The commission report, modal.
    void SpaCommissionExecute();
    void SpaAuditExecute();
    void SpaSettlementExecute();
    // The appointment book "Raspored", modal.
    void SpaBookExecute();

    // The grid's double click: edits the current row unless the click was
    // on the title row.
    void DBGDblClick() override;

private:
    void CreateActions();
    void CreateToolBar();
    void CreateGrid();
    void CreatePopupMenu();
    static bool ListOpen();
    static bool ListEmpty();
};
