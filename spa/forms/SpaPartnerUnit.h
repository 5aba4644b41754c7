#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace ui {
class DBGrid;
class WheelToArrowHook;
} // namespace ui

// The partner balances window "Partneri": per partner the invoiced value
// with tax, the payments and the balance between the two, filled into the
// data module's SpaPartnerCDS from two aggregate statements (items and
// payments are summed apart so that a work order's payment counts once).
//
// Created with host::createForm<TSpaPartnerForm>(owner) and shown modally
// through ui::dialogs().execModal; it frees itself when closed unless
// constructed with OnClose::Keep (tests that inspect the closed window).
class TSpaPartnerForm : public QDialog
{
    Q_OBJECT
public:
    enum class OnClose { Delete, Keep };

    explicit TSpaPartnerForm(QWidget *owner, OnClose onClose = OnClose::Delete);
    ~TSpaPartnerForm() override;

    // Creation step: the balances of all partners, by name ascending (a
    // failed load goes to the general error display; the window opens).
    void FormCreate();

    // The partner chooser; a confirmed choice narrows the balances to that
    // partner for the rest of the window's life.
    void PartnerButtonClick();
    // Loads the balances of the partner shown (all when none) again.
    void RefreshButtonClick();
    // Sorting by the clicked column: its "A" index, or "D" when "A" is in force.
    void SpaPartnerDBGTitleClick(int column);
    // The current partner's work orders, modal.
    void SpaPartnerDBGDblClick();
    // The current partner's statement (this year until today), modal.
    void StatementButtonClick();
    void PrintButtonClick();
    // The same grid as a CSV file, through the console's export wizard.
    void ExportButtonClick();
    void CloseButtonClick();

    // 0 while all partners are shown.
    int PartnerID() const { return FPartnerID; }

    // --- controls
    QLabel *PartnerLabel = nullptr;
    QLineEdit *PartnerEdit = nullptr;
    QPushButton *PartnerButton = nullptr;
    QPushButton *RefreshButton = nullptr;
    ui::DBGrid *SpaPartnerDBG = nullptr;
    // Under the grid, shown when a load was stopped or failed.
    QLabel *LoadNoticeLabel = nullptr;
    QPushButton *PrintButton = nullptr;
    QPushButton *ExportButton = nullptr;
    QPushButton *StatementButton = nullptr;
    QPushButton *CloseButton = nullptr;

    // The statement of one load: a line per partner, its invoiced value
    // with tax and its payments. partnerID 0 selects every partner (those
    // without one left out).
    static QString LinesStatement(int partnerID);

private:
    void CreateControls();
    // The balances of the partner shown, or of all for 0, into lines
    // emptied first; false when stopped. Stopped or failed, the grid stays
    // empty and LoadNoticeLabel says so.
    bool LoadBalances();

    int FPartnerID = 0;
    std::unique_ptr<ui::WheelToArrowHook> m_wheelHook;
};
