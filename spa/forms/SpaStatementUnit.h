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
    // what the partner's work orders up to the range's end owe and paid (one
    // row of two amounts), and the work orders of the range in date order
    // (id, number, date, comment, payment, value with tax).
    static QString UpToTheEndStatement(qint64 partnerId);
    static QString WorkOrdersInRangeStatement();

private:
    bool LoadFor(qint64 partnerId, const QString &partnerName);

    qint64 FPartnerID;
    QString FPartnerName;
    double FOpening = 0, FClosing = 0;
};
