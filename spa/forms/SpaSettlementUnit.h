#pragma once

#include "spa/forms/SpaReportFrame.h"

#include <QDate>
#include <QString>

// "Obračun provizije": the commission of a period per employee, fixed once
// it is paid. With no settlement it shows, for the range chosen, what a close
// would store (the lines of "Zarada zaposlenih" for that range, in the same
// cents) and "Zaključi" closes it; with a settlement (from "Obračuni", or
// right after the close) it shows the stored lines read-only, and a manager
// may reopen it. "Platni listić" shows the current employee's items.
class TSpaSettlementForm final : public TSpaReportFrame
{
    Q_OBJECT
public:
    // settlementId 0: a new settlement of a range to choose.
    explicit TSpaSettlementForm(QWidget *owner, qint64 settlementId = 0, OnClose onClose = OnClose::Delete);

    // Creation step: the month before the current one (a new settlement) or
    // the settlement's period, and the first load.
    void FormCreate();
    bool Load() override;
    QString PrintTitle() const override;

    // Asks, then closes the range shown; the window then shows the
    // settlement. False when not closed (refused, or the user said no).
    bool CloseButtonExecute();
    // Asks for the reason, then reopens the settlement shown.
    bool ReopenButtonExecute();
    void PaySlipButtonClick();
    void ListButtonClick();
    void GridDblClick() override { PaySlipButtonClick(); }

    qint64 SettlementID() const { return FSettlementID; }
    qint64 TotalItems() const { return FTotalItems; }
    double TotalValue() const { return FTotalValue; }
    double TotalCommission() const { return FTotalCommission; }

    // Why the close and the reopen are disabled for the front desk.
    static QString ManagerOnlyText();

    QPushButton *SettleButton = nullptr;
    QPushButton *ReopenButton = nullptr;
    QPushButton *PaySlipButton = nullptr;
    QPushButton *ListButton = nullptr;

private:
    void ShowSettlement(qint64 settlementId);
    void UpdateButtons();

    qint64 FSettlementID = 0;
    QDate FPeriodStart, FPeriodEnd;
    // The token of a close not yet known to be stored, for its range.
    QString FCloseToken;
    QDate FCloseFrom, FCloseTo;
    qint64 FTotalItems = 0;
    double FTotalValue = 0, FTotalCommission = 0;
};

// The settlements, the latest period first: "Otvori" (or a double click)
// shows one read-only, "Ponovo otvori" reopens it.
class TSpaSettlementListForm final : public TSpaReportFrame
{
    Q_OBJECT
public:
    explicit TSpaSettlementListForm(QWidget *owner, OnClose onClose = OnClose::Delete);

    void FormCreate();
    bool Load() override;
    void OpenButtonClick();
    void GridDblClick() override { OpenButtonClick(); }

    QPushButton *OpenButton = nullptr;
};

// One employee's pay slip: the items of a settlement (or, before the close,
// of the range), with the value base, the percentage and the commission.
class TSpaPaySlipForm final : public TSpaReportFrame
{
    Q_OBJECT
public:
    TSpaPaySlipForm(QWidget *owner, qint64 settlementId, qint64 employeeId, const QString &employeeCaption,
                    const QDate &from, const QDate &to, OnClose onClose = OnClose::Delete);

    void FormCreate();
    bool Load() override;
    QString PrintTitle() const override;

private:
    qint64 FSettlementID, FEmployeeID;
    QString FCaption;
    QDate FFrom, FTo;
};
