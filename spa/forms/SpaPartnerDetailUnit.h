#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace ui {
class Action;
class ActionList;
class DBGrid;
class WheelToArrowHook;
} // namespace ui

// One partner's work orders in a date range with their invoiced value with
// tax, payment and balance, filled into the data module's SpaPartnerDetailCDS.
// The partner is the current line of SpaPartnerCDS when the window is
// created and never changes.
//
// Created with host::createForm<TSpaPartnerDetailForm>(owner) and shown
// modally through ui::dialogs().execModal; it frees itself when closed unless
// constructed with OnClose::Keep.
class TSpaPartnerDetailForm : public QDialog
{
    Q_OBJECT
public:
    enum class OnClose { Delete, Keep };

    explicit TSpaPartnerDetailForm(QWidget *owner, OnClose onClose = OnClose::Delete);
    ~TSpaPartnerDetailForm() override;

    // Creation step: caption and partner from the balances' current line,
    // the range from 1 January of this year to today, the first load.
    void FormCreate();

    void FromDateButtonClick();
    void ToDateButtonClick();
    // The date chooser, starting at today; a confirmed date is written into
    // the field as yyyy-MM-dd, nothing is reloaded.
    void ChangeDate(QLineEdit *edit);
    // Loads the work orders of the range, newest first.
    void FindActionExecute();
    void SpaPartnerDetailDBGTitleClick(int column);
    // The partner's statement over the range typed (this year until today
    // when a date cannot be read), modal.
    void StatementButtonClick();
    void PrintButtonClick();
    // The same grid as a CSV file, through the console's export wizard.
    void ExportButtonClick();
    void CloseButtonClick();

    int PartnerID() const { return FPartnerID; }

    // --- controls
    QLabel *FromDateLabel = nullptr;
    QLineEdit *FromDateEdit = nullptr;
    QPushButton *FromDateButton = nullptr;
    QLabel *ToDateLabel = nullptr;
    QLineEdit *ToDateEdit = nullptr;
    QPushButton *ToDateButton = nullptr;
    QPushButton *FindButton = nullptr;
    // Under the grid, shown when a load was stopped or failed.
    QLabel *LoadNoticeLabel = nullptr;
    ui::DBGrid *SpaPartnerDetailDBG = nullptr;
    QPushButton *PrintButton = nullptr;
    QPushButton *ExportButton = nullptr;
    QPushButton *StatementButton = nullptr;
    QPushButton *CloseButton = nullptr;

    // --- actions
    ui::ActionList *ActionList = nullptr;
    ui::Action *FindAction = nullptr;

    // The two statements of one load, with the bounds as the parameters
    // :fromdate and :todate: invoiced values, then payments.
    static QString InvoicedStatement(int partnerID);
    static QString PaymentStatement(int partnerID);

private:
    void CreateControls();

    int FPartnerID = 0;
    std::unique_ptr<ui::WheelToArrowHook> m_wheelHook;
};
