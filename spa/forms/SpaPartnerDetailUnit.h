#pragma once

#include "spa/forms/SpaReportFrame.h"

#include <QString>

class QLabel;
class QPushButton;

// One partner's work orders in a date range with their invoiced value with
// tax, payment and balance, filled into the data module's SpaPartnerDetailCDS.
// The partner is the current line of SpaPartnerCDS when the window is
// created and never changes. A report of the shared frame: its range (the
// date choosers start at today), "Prikaži", the grid sorted by its titles,
// "Štampaj", the CSV export and "Zatvori", with "Kartica" of its own.
//
// Created with host::createForm<TSpaPartnerDetailForm>(owner) and shown
// modally through ui::dialogs().execModal; it frees itself when closed unless
// constructed with OnClose::Keep.
class TSpaPartnerDetailForm : public TSpaReportFrame
{
    Q_OBJECT
public:
    explicit TSpaPartnerDetailForm(QWidget *owner, OnClose onClose = OnClose::Delete);
    ~TSpaPartnerDetailForm() override;

    // Creation step: caption and partner from the balances' current line,
    // the range from 1 January of this year to today, the first load.
    void FormCreate();

    // Loads the work orders of the range, newest first.
    bool Load() override;
    // The partner's statement over the range typed (this year until today
    // when a date cannot be read), modal.
    void StatementButtonClick();

    int PartnerID() const { return FPartnerID; }

    // The frame's grid and summary line under the names of this window.
    ui::DBGrid *SpaPartnerDetailDBG = nullptr;
    // Under the grid, shown when a load was stopped or failed.
    QLabel *LoadNoticeLabel = nullptr;
    QPushButton *StatementButton = nullptr;

    // The statement of one load, with the bounds as the parameters
    // :fromdate and :todate: a line per work order, its value with tax and
    // its payment.
    static QString LinesStatement(int partnerID);

private:
    int FPartnerID = 0;
};
