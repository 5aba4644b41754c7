#pragma once

#include "platform/db/connection.h"
#include "spa/forms/SpaReportFrame.h"

#include <QDate>
#include <QString>

// The client statement "Kartica partnera": one partner's balance before a
// range, then in date order every work order of the range (its value with
// tax, as "Partneri" sums it, owed: "Duguje") and every payment (the work
// order's payment in cents, "Potražuje"), each with the running balance,
// then the balance at the end of the range. Filled into SpaStatementCDS;
// the lines keep their order in "Rb.", so a click on that title brings it
// back after sorting by another column. The partner chooser changes the
// partner.
class TSpaStatementForm final : public TSpaReportFrame
{
    Q_OBJECT
public:
    TSpaStatementForm(QWidget *owner, qint64 partnerId, const QString &partnerName, const QDate &from, const QDate &to,
                      OnClose onClose = OnClose::Delete);

    // Creation step: the first load.
    void FormCreate();

    bool Load() override;
    QString PrintTitle() const override;
    // The partner chooser; a confirmed choice loads that partner.
    void ChooserButtonClick() override;

    qint64 PartnerID() const { return FPartnerID; }
    double OpeningBalance() const { return FOpening; }
    double ClosingBalance() const { return FClosing; }

    // The statements of one load, with :partnerid, :fromdate and :todate:
    // the invoiced values and the payments before the range, then per work
    // order of the range its invoiced value, and the work orders with their
    // payments in date order.
    static QString InvoicedBeforeStatement();
    static QString PaidBeforeStatement();
    static QString InvoicedInRangeStatement();
    static QString WorkOrdersInRangeStatement();

private:
    bool LoadFor(qint64 partnerId, const QString &partnerName);

    qint64 FPartnerID;
    QString FPartnerName;
    double FOpening = 0, FClosing = 0;
};
