#pragma once

#include <QDate>
#include <QDialog>
#include <QString>

#include <memory>
#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

namespace ui {
class Action;
class ActionList;
class DBGrid;
class WheelToArrowHook;
} // namespace ui

// The profit-percent rules window "Procenat profita": one employee's rules by
// product category (left) and by single product (right) on the data module's
// live queries SpaEmployeeCategoryPrZQ and SpaEmployeeProductZQ, and the
// recalculation of the stored item percentages over a date range.
//
// Created with host::createForm<TSpaProfitForm>(owner) and shown modally
// through ui::dialogs().execModal; it frees itself when closed unless
// constructed with OnClose::Keep (tests that inspect the closed window).
class TSpaProfitForm : public QDialog
{
    Q_OBJECT
public:
    enum class OnClose { Delete, Keep };

    explicit TSpaProfitForm(QWidget *owner, OnClose onClose = OnClose::Delete);
    ~TSpaProfitForm() override;

    // Creation step: no employee, both lists closed, grids registered with
    // the grid sorter, the date range from the first of this month to today.
    void FormCreate();

    void EmployeeButtonClick();

    void AddCatPrExecute();
    void EditCatPrExecute();
    void DeleteCatPrExecute();
    void AddProdExecute();
    void EditProdExecute();
    void DeleteProdExecute();
    void PrintCatPrExecute();
    void PrintProdExecute();
    void SpaEmployeeCategoryPrDBGDblClick();
    void SpaEmployeeProductDBGDblClick();

    void StartDateBClick();
    void EndDateBClick();
    void ChangeDate(QLineEdit *edit);

    // The profit percents of every item whose work order lies in the date
    // range (of the chosen employee, or of all when none is chosen): first a
    // preview of what would change, then, when the user confirms it, the
    // data module's recalculation in one transaction and a message with the
    // number of items changed.
    void RecalculateButtonClick();
    void CloseButtonClick();

    qint64 EmployeeID() const { return FEmployeeID; }

    // The percentage typed into `text` with the user's decimal separator when
    // it is a number with 0 <= value < 100.
    static std::optional<double> ParseProfitPercent(const QString &text);
    // The value as the edit dialog shows it: up to 15 significant digits,
    // the user's decimal separator, no trailing zeros.
    static QString ProfitPercentText(double value);

    // --- controls
    QWidget *TopPanel = nullptr;
    QLabel *EmployeeLabel = nullptr;
    QLineEdit *EmployeeEdit = nullptr;
    QPushButton *EmployeeButton = nullptr;
    QPushButton *AddCatPrButton = nullptr;
    QPushButton *EditCatPrButton = nullptr;
    QPushButton *DeleteCatPrButton = nullptr;
    QPushButton *AddProdButton = nullptr;
    QPushButton *EditProdButton = nullptr;
    QPushButton *DeleteProdButton = nullptr;
    QGroupBox *RecalculateGB = nullptr;
    QLabel *StartDateLabel = nullptr;
    QLabel *EndDateLabel = nullptr;
    QLineEdit *StartDateE = nullptr;
    QLineEdit *EndDateE = nullptr;
    QPushButton *StartDateB = nullptr;
    QPushButton *EndDateB = nullptr;
    QPushButton *RecalculateButton = nullptr;
    ui::DBGrid *SpaEmployeeCategoryPrDBG = nullptr;
    ui::DBGrid *SpaEmployeeProductDBG = nullptr;
    QWidget *BottomPanel = nullptr;
    QPushButton *PrintCatPrButton = nullptr;
    QPushButton *PrintProdButton = nullptr;
    // Each list as a CSV file, titled as it prints.
    QPushButton *ExportCatPrButton = nullptr;
    QPushButton *ExportProdButton = nullptr;
    QPushButton *CloseButton = nullptr;

    // --- actions
    ui::ActionList *ActionList = nullptr;
    ui::Action *AddCatPr = nullptr;
    ui::Action *EditCatPr = nullptr;
    ui::Action *DeleteCatPr = nullptr;
    ui::Action *AddProd = nullptr;
    ui::Action *EditProd = nullptr;
    ui::Action *DeleteProd = nullptr;
    ui::Action *PrintCatPr = nullptr;
    ui::Action *PrintProd = nullptr;

private:
    void CreateActions();
    void CreateControls();
    QWidget *CreateTopPanel();
    QWidget *CreateGrids();
    QWidget *CreateBottomPanel();
    void OpenRules();
    // Asks for a percentage; false when the user cancelled or the text was
    // refused (the error has then been shown).
    bool AskPercent(const QString &caption, const QString &prompt, const QString &errorText,
                    const QString &initial, double &value);
    void PrintList(ui::DBGrid *grid, const QString &listName);
    QString ListTitle(const QString &listName) const;

    qint64 FEmployeeID = 0;
    // A run whose commit lost its reply: its token and what it was asked to
    // do. Asking for the same run again first looks the token up.
    struct TUnknownRun
    {
        QString Token;
        QDate Start;
        QDate End;
        qint64 EmployeeID = 0;
    };
    std::optional<TUnknownRun> FUnknownRun;
    std::unique_ptr<ui::WheelToArrowHook> m_wheelHook;
};
