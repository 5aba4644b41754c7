#pragma once

#include "platform/db/dataset.h"
#include "spa/host/customdm.h"

#include <QDate>
#include <QDateTime>
#include <QIcon>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// One employee's part of a profit recalculation as a preview shows it.
struct TSpaRecalcLine
{
    qint64 EmployeeID = 0;   // 0: items of no employee
    QString EmployeeName;    // empty when the employee is not (or no longer) known
    qint64 Items = 0;        // items of the range
    qint64 Changed = 0;      // items whose stored percentage would change
    qint64 Skipped = 0;      // items of a closed settlement the rules would change: left alone
    double CommissionBefore = 0; // Σ of each item's commission at its stored percentage, in cents
    double CommissionAfter = 0;  // the same with the percentages the run would store
};

// What a profit recalculation over a range would do, per employee (by id).
struct TSpaRecalcPreview
{
    std::vector<TSpaRecalcLine> Lines;
    qint64 Items = 0;
    qint64 Changed = 0;
    qint64 Skipped = 0;
    double CommissionBefore = 0;
    double CommissionAfter = 0;
};

// A commission settlement as the list of settlements shows it.
struct TSpaSettlement
{
    qint64 ID = 0;
    QDate PeriodStart, PeriodEnd;
    QDateTime ClosedAt;
    QString ClosedBy;
    qint64 Items = 0;
    double BaseValue = 0;  // in cents
    double Commission = 0; // in cents
};

// The module's one data module: every dataset, data source and shared data
// rule of the spa windows (numbering, new-record defaults, the work-order
// validation, item renumbering, naming the creating user).
class TSpaDM : public host::TCustomDM
{
    Q_OBJECT
public:
    explicit TSpaDM(QObject *owner = nullptr);
    ~TSpaDM() override;

    // The data module's creation step: the base's creation (field
    // validations, relations), the validator, FieldCalcLock cleared.
    void DataModuleCreate() override;

    // Hands the connection to the base and to every query of the module.
    void SetZConnection(db::Connection *connection);

    // The ordinal a new work order of that date gets within its year: the
    // count of the year's work orders + 1 when that number is free, else
    // the next free ordinal after it. exceptId: a work order not counted
    // (the one being saved, already written under a number of its own).
    int GetSpaDocIndex(const QDateTime &dateTime, qint64 exceptId = 0);
    // "ordinal/yy" for a new work order of that date.
    QString NewDocumentNumber(const QDateTime &dateTime, qint64 exceptId = 0);
    // The number the new-record rule proposed for the work order being
    // inserted; a save that finds it taken meanwhile takes the next free one.
    QString ProposedNumber() const { return m_proposedNumber; }
    void SetProposedNumber(const QString &number) { m_proposedNumber = number; }
    // True when another work order than the current row of SpaDocumentZQ
    // has this number.
    bool DocumentNumberTaken(const QString &number);
    // Inside a transaction: locks the numbering's own row (spanumbering)
    // until the transaction ends, so that two workstations numbering a new
    // work order take turns. No other save writes that row, so the lock
    // makes nothing else wait, nor anything a cluster applies.
    void LockNumbering();
    // Names a user through the security module (see the .cpp for the rule).
    void GetPublisher(int &userId, QString &userName, bool CurrentUser);
    // True unless the security module says the user is the front desk: the
    // profit rules, the recalculation and deleting work orders are then
    // disabled (and the server refuses them anyway).
    bool UserIsManager() const;
    // Why such a command is disabled, for its tool tip.
    static QString ManagerOnlyText();
    // Makes the handler the change handler of every listed field; a null
    // handler detaches.
    void FieldCalcAssign(const db::Field::ChangeHandler &handler, const std::vector<db::Field *> &fields);
    void SpaDocumentItemZQBeforeDelete(db::Dataset &dataSet);
    void RecalcDocItemSortNum(int sortNum);

    // The employee's profit percentage for a product: a positive product rule
    // wins, else the largest positive category rule, else 0.
    double ResolveProfitPercent(qint64 employeeId, qint64 productId);

    // The profit recalculation over the work orders dated from `start`
    // 00:00:00 to `end` 23:59:59, of one employee (employeeId > 0) or of all
    // (also the items of no employee). Every item gets what
    // ResolveProfitPercent gives for it, stored with two decimals as the
    // rules window always wrote it; an item whose stored percentage already
    // equals the rule's value or its two-decimal form is left alone.
    // The preview reads only; the recalculation is the database's
    // procedure spa_recalculate_profit, which writes the changes and their
    // audit record (the range, the employee, the items changed and the
    // range's commission before and after, from the rows it changed) in one
    // transaction of its own: all or nothing, the error goes on to the
    // caller. It gives the number of items it changed, and must not be
    // called inside a transaction.
    // Both run on the module's connection, or on `on` (a connection of a
    // worker thread; they touch no dataset of the module).
    TSpaRecalcPreview PreviewProfitRecalculation(const QDate &start, const QDate &end, qint64 employeeId,
                                                 db::Connection *on = nullptr);
    // `token` (NewSaveToken) goes into the audit record under a unique key:
    // a run whose commit lost its reply is found by it (StoredRecalculation),
    // and a second run with the same token stores nothing (1062).
    // Items of a closed settlement are left alone; `skipped` (when given)
    // gets how many of them the rules would have changed.
    qint64 RecalculateProfitPercents(const QDate &start, const QDate &end, qint64 employeeId,
                                     db::Connection *on = nullptr, const QString &token = {},
                                     qint64 *skipped = nullptr);

    // 128 random bits as 32 hex digits: what one save or one run writes
    // under a unique key, so that it can be found when its commit's reply
    // was lost, and cannot be stored twice.
    static QString NewSaveToken();
    // A read that sees everything committed anywhere before it: on a cluster
    // node it waits until the node has applied it (wsrep_sync_wait).
    static db::RowSet CausalRead(db::Connection *connection, const QString &sql, const db::Params &params);
    // The work order stored by the save with this token, with the columns
    // of SpaDocumentSql; no row when it is not stored.
    db::RowSet StoredWorkOrder(const QString &token);
    // The items changed by the recalculation with this token, when stored.
    std::optional<qint64> StoredRecalculation(const QString &token, db::Connection *on = nullptr);

    // --- commission settlements (schema step 6 holds the rules)
    //
    // Closes the period from `start` to `end` (whole days): one transaction
    // through spa_settlement_close stores the settlement, its lines and the
    // link of every item and work order of the period, and its audit. A
    // collision with a concurrent save (1213) is tried again; a commit whose
    // reply was lost is looked up by its token. Gives the new settlement's id.
    qint64 CloseSettlement(const QDate &start, const QDate &end, db::Connection *on = nullptr,
                           const QString &token = {});
    // The settlement stored by the close with this token.
    std::optional<qint64> StoredSettlement(const QString &token, db::Connection *on = nullptr);
    // Reopens the settlement (the one of the latest period first) with the
    // reason, through spa_settlement_reopen, in one transaction.
    void ReopenSettlement(qint64 settlementId, const QString &reason, db::Connection *on = nullptr);
    // Every settlement, the latest period first.
    std::vector<TSpaSettlement> Settlements(db::Connection *on = nullptr);
    // The settlement a work order belongs to (0: none).
    qint64 SettlementOfWorkOrder(qint64 workOrderId, db::Connection *on = nullptr);
    // Per employee of a settlement (:settlementid), with the columns of the
    // commission report's lines statement.
    static QString SettlementLinesStatement();
    // One employee's (:employeeid) items of a settlement (:settlementid),
    // with the columns of the commission report's items statement.
    static QString SettlementItemsStatement();
    // The items that meet `condition` (over sdi, the items, and sd, their
    // work orders), with the columns of an employee's item list: id, work
    // order number and date, client, product, quantity, value, percentage
    // and commission, newest first.
    static QString EmployeeItemsStatement(const QString &condition);
    // The program's sentence for a refusal of the settlement rules (errors
    // 1644 whose text starts with "spa-"), empty for any other error.
    static QString SettlementRefusalText(const QString &serverText);

    bool FieldCalcLock() const { return m_fieldCalcLock; }
    void SetFieldCalcLock(bool locked) { m_fieldCalcLock = locked; }

    // What a user may enter: amounts of money (payment, price, rebate) up to
    // this much either way, quantities up to MaxQuantity either way,
    // percentages from 0 to 100.
    static constexpr double MaxMoney = 999999999.99;
    static constexpr double MaxQuantity = 1000000;

    // The module's schema step that takes it from version - 1 to version
    // (1, 2, ...; empty past the last), from spa/data/schema/NNNN.sql.
    static QByteArray SchemaStep(int version);
    // Every step in order: the whole schema of a new database (test and
    // benchmark fixtures).
    static QByteArray SchemaSql();

    QIcon ImageList; // one 16x16 picture: the snap-in's image

    db::LiveQuery *SpaDocumentZQ;
    db::DataSource *SpaDocumentDS;
    db::Field *SpaDocumentZQspadocumentid;
    db::Field *SpaDocumentZQdocumentdatetime;
    db::Field *SpaDocumentZQnumber;
    db::Field *SpaDocumentZQpartnerid;
    db::Field *SpaDocumentZQcomment;
    db::Field *SpaDocumentZQpaymentvalue;
    db::Field *SpaDocumentZQuserid;
    db::Field *SpaDocumentZQPartner;
    db::Field *SpaDocumentZQsavetoken;
    // Which of its day's rows a save of the work order writes (0-7, see
    // schema step 6): each save takes one at random.
    db::Field *SpaDocumentZQdayslot;
    db::Field *SpaDocumentZQAppointment;

    db::LiveQuery *SpaDocumentItemZQ;
    db::DataSource *SpaDocumentItemDS;
    db::Field *SpaDocumentItemZQspadocumentitemid;
    db::Field *SpaDocumentItemZQspadocumentid;
    db::Field *SpaDocumentItemZQproductid;
    db::Field *SpaDocumentItemZQproductname;
    db::Field *SpaDocumentItemZQrebate;
    db::Field *SpaDocumentItemZQrebatetype;
    db::Field *SpaDocumentItemZQquantity;
    db::Field *SpaDocumentItemZQprice;
    db::Field *SpaDocumentItemZQitemvalue;
    db::Field *SpaDocumentItemZQtaxid;
    db::Field *SpaDocumentItemZQtaxvalue;
    db::Field *SpaDocumentItemZQsort;
    db::Field *SpaDocumentItemZQemployeeid;
    db::Field *SpaDocumentItemZQprofitpercent;
    db::Field *SpaDocumentItemZQItemTotal;
    db::Field *SpaDocumentItemZQProductCode;
    db::Field *SpaDocumentItemZQEmployeeName;

    db::LiveQuery *SpaEmployeeCategoryPrZQ;
    db::DataSource *SpaEmployeeCategoryPrDS;
    db::Field *SpaEmployeeCategoryPrZQemployeeid;
    db::Field *SpaEmployeeCategoryPrZQcategoryprid;
    db::Field *SpaEmployeeCategoryPrZQprofitpercent;
    db::Field *SpaEmployeeCategoryPrZQCategoryPrName;

    db::LiveQuery *SpaEmployeeProductZQ;
    db::DataSource *SpaEmployeeProductDS;
    db::Field *SpaEmployeeProductZQemployeeid;
    db::Field *SpaEmployeeProductZQproductid;
    db::Field *SpaEmployeeProductZQprofitpercent;
    db::Field *SpaEmployeeProductZQProductName;

    db::Query *SpaPartnerZQ;
    db::Field *SpaPartnerZQpartnerid;
    db::Field *SpaPartnerZQPartner;
    db::Field *SpaPartnerZQSumValueWithVAT;
    db::Field *SpaPartnerZQSumPaymentValue;
    db::MemDataset *SpaPartnerCDS;
    db::DataSource *SpaPartnerDS;

    db::Query *SpaPartnerDetailZQ;
    db::Field *SpaPartnerDetailZQspadocumentid;
    db::Field *SpaPartnerDetailZQnumber;
    db::Field *SpaPartnerDetailZQdocumentdatetime;
    db::Field *SpaPartnerDetailZQcomment;
    db::Field *SpaPartnerDetailZQSumValueWithVAT;
    db::Field *SpaPartnerDetailZQSumPaymentValue;
    db::MemDataset *SpaPartnerDetailCDS;
    db::DataSource *SpaPartnerDetailDS;

    // The commission report: per employee, and one employee's items.
    db::MemDataset *SpaCommissionCDS;
    db::DataSource *SpaCommissionDS;
    db::MemDataset *SpaCommissionItemsCDS;
    db::DataSource *SpaCommissionItemsDS;
    // The lines of "Promene procenata".
    db::MemDataset *SpaAuditCDS;
    db::DataSource *SpaAuditDS;
    // "Obračun provizije": the lines per employee, the settlements, a pay slip.
    db::MemDataset *SpaSettlementCDS;
    db::DataSource *SpaSettlementDS;
    db::MemDataset *SpaSettlementListCDS;
    db::DataSource *SpaSettlementListDS;
    db::MemDataset *SpaPaySlipCDS;
    db::DataSource *SpaPaySlipDS;
    // The appointment book's day sheet and no-show list.
    db::MemDataset *SpaDaySheetCDS;
    db::DataSource *SpaDaySheetDS;
    db::MemDataset *SpaNoShowCDS;
    db::DataSource *SpaNoShowDS;
    // The client statement's lines.
    db::MemDataset *SpaStatementCDS;
    db::DataSource *SpaStatementDS;

    // The work orders as the list shows them, without a WHERE part (it ends
    // with a blank): the header, the partner's name and the start of the
    // appointment it was checked out from.
    static QString SpaDocumentListSql();
    // Statements of the datasets at creation (each selects no row).
    static const QString SpaDocumentSql;
    static const QString SpaDocumentItemSql;
    static const QString SpaEmployeeCategoryPrSql;
    static const QString SpaEmployeeProductSql;

    void SpaDocumentZQNewRecord(db::Dataset &dataSet);
    void SpaDocumentZQBeforePost(db::Dataset &dataSet);
    void SpaDocumentItemZQNewRecord(db::Dataset &dataSet);

protected:
    void CreateFieldValidations() override;
    void CreateRelations() override;

private:
    void CreateDatasets();
    QString m_proposedNumber;
    bool m_fieldCalcLock = false;
    int m_refusalSentences = 0;
};

// The module's one data module, alive while the module is loaded.
extern TSpaDM *SpaDM;
