#pragma once

#include "platform/db/dataset.h"
#include "spa/host/customdetailform.h"
#include "spa/host/records.h"

#include <QPoint>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QSplitter;
class QWidget;

namespace ui {
class Action;
class DBEdit;
class DBGrid;
class DBNavigator;
class PanelStatusBar;
} // namespace ui

// The work-order editor "Radni nalog": the header of the current row of
// SpaDM->SpaDocumentZQ above the items of SpaDM->SpaDocumentItemZQ, which
// stay in the item dataset's cache until the work order is saved, and the
// running totals without and with tax in the status bar.
//
// Created with host::createForm<TSpaDetailForm>(owner) (FormCreate hooks the
// editor onto the item dataset and loads the items) and shown modally.
class TSpaDetailForm : public host::TCustomDetailForm
{
    Q_OBJECT
public:
    explicit TSpaDetailForm(QWidget *owner, OnClose onClose = OnClose::Delete);
    ~TSpaDetailForm() override;

    // --- window life cycle and saving
    void FormCreate() override;
    void FormCloseQuery(bool &canClose) override;
    void FormClose() override;
    void CustomApplyUpdate() override;
    void CustomApplyExecute() override;
    void CustomOKExecute() override;
    void CustomCancelExecute() override;

    // --- header actions
    void DateTimeActionExecute();
    void PartnerActionExecute();
    void PaymentActionExecute();

    // --- items and totals
    void DocumentItemsOpen();
    void InternalDocumentItemsOpen();
    void RecalculateTotals();
    void RepaintTotals();
    void DocumentItemsApply();

    // Installed on the item dataset while the editor is open.
    void AfterPostDocItem(db::Dataset &dataSet);
    void AfterCancelDocItem(db::Dataset &dataSet);
    void BeforeDeleteDocItem(db::Dataset &dataSet);

    // --- item commands
    void AddItemExecute();
    void AddDocumentItem(const host::TProductDesc &product);
    void ChangeDocumentItem(const host::TProductDesc &product);
    void AddItemXExecute();
    void AddItemBarcodeExecute();
    void DocumentItemDBGEditButtonClick();
    void DocumentItemDBGKeyPress(QChar &key);
    void DocumentItemDBGKeyDown(int &key, Qt::KeyboardModifiers shift);
    // Change handler of the item fields rebate, rebatetype and quantity.
    void FOnDocItemChange(db::Field &field);

    // The steps that put the editor back after a failed save. Called before
    // each; a test makes one of them fail by throwing.
    enum class RestoreStep { Items, Header };
    std::function<void(RestoreStep)> RestoreStepHook;

    // The settlement of commission that holds this work order (0: none):
    // then everything but the payment is read-only, and SettledLabel says why.
    qint64 SettlementID() const { return FSettlementID; }
    QLabel *SettledLabel = nullptr;
    // Called inside the save's transaction, after the work order and its
    // items are written and before the commit, with the work order's id:
    // what it writes is stored with the work order or not at all, and an
    // error it throws fails the save. Empty: nothing.
    std::function<void(qint64 documentId)> SaveInTransaction;

    double SumValue() const { return FSumValue; }
    double SumValueWithVAT() const { return FSumValueWithVAT; }

    // --- controls
    QWidget *HeaderPanel = nullptr;
    QLabel *NumberLabel = nullptr;
    ui::DBEdit *NumberDBE = nullptr;
    QPushButton *FreshNumberButton = nullptr;
    QLabel *DateTimeLabel = nullptr;
    ui::DBEdit *DateTimeDBE = nullptr;
    QPushButton *DocDateB = nullptr;
    QLabel *PartnerLabel = nullptr;
    ui::DBEdit *PartnerDBE = nullptr;
    QPushButton *PartnerButton = nullptr;
    QLabel *CommentLabel = nullptr;
    ui::DBEdit *CommentDBE = nullptr;
    QLabel *PaymentLabel = nullptr;
    ui::DBEdit *PaymentDBE = nullptr;
    QPushButton *Button1 = nullptr;
    QSplitter *Splitter1 = nullptr;
    QWidget *ItemPanel = nullptr;
    QWidget *ItemsPanel = nullptr;
    ui::DBNavigator *DocumentItemDBN = nullptr;
    QPushButton *AddButton = nullptr;
    ui::DBGrid *DocumentItemDBG = nullptr;
    ui::PanelStatusBar *StatusBar = nullptr;

    // --- actions
    ui::Action *DateTimeAction = nullptr;
    ui::Action *PartnerAction = nullptr;
    ui::Action *PaymentAction = nullptr;
    ui::Action *AddItem = nullptr;
    ui::Action *AddItemX = nullptr;
    ui::Action *AddItemBarcode = nullptr;

private:
    qint64 FSettlementID = 0;
    void CreateControls();
    void CreateHeader();
    void CreateItems();
    void CreateActions();
    void SetFocusOrder();
    void LockSettled();
    bool HasPendingChanges() const;
    // Stores the header and every item change in one transaction; on any
    // failure both stay as before the attempt and the error is thrown. False
    // when a check stopped the save before anything was written (the user
    // has been told).
    bool SaveWorkOrder();
    bool CheckItems();
    static QString NumberTakenMessage();
    // What one attempt changes and a failed one puts back: the header's edit,
    // the item changes and the proposed number, with the steps done so far.
    struct Attempt
    {
        db::EditSnapshot header;
        db::LiveQuery::UpdatesSnapshot items;
        QString proposed;
        bool itemsBack = false;
        bool headerBack = false;
    };
    // Puts the editor back as before the attempt (the transaction rolled
    // back). Every step is tried; false when one failed, and then the
    // attempt stays in FUnrestored, to be put back before anything else.
    bool RestoreAttempt(Attempt &attempt, std::exception_ptr &failure);
    void ReportRestoreFailure(const std::exception_ptr &failure);
    // The save of FSaveToken looked up after a commit whose reply was lost:
    // when it is stored, the editor shows the stored work order, says so
    // and gives true.
    bool ShowStoredSave();
    void DiscardChanges();
    void SaveHeader();
    void RestoreItemHandlers();
    // Stores the text of the cell being typed by moving the grid's current
    // column to `other` and back.
    void CommitCell(const QString &other);
    QPoint GridTopLeft() const;

    db::Dataset::Event FOldBeforeDelete;
    db::Dataset::Event FOldAfterCancel;
    db::Dataset::Event FOldAfterPost;
    double FSumValue = 0;
    double FSumValueWithVAT = 0;
    bool FHooked = false;
    // The token the header carries into the database with this save; kept
    // until the save is known to be stored, so that a retry after a lost
    // commit reply finds it.
    QString FSaveToken;
    bool FOutcomeUnknown = false;
    std::optional<Attempt> FUnrestored;
};
