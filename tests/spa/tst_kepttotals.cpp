// The money kept at write time follows every kind of write, by any writer
// with the plain client: after each, every item's cents, every work
// order's, partner's and employee-day's total equal a recount from the
// items. A schema step run again over data made before it counts the data
// once.

#include "platform/db/connection.h"
#include "platform/db/sqlscript.h"
#include "spa/data/SpaDMUnit.h"
#include "tests/spa/support/kepttotals.h"
#include "tests/spa/support/spafixture.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

// A small spa: two partners, two employees with rules, two work orders of
// today and yesterday with items of both employees.
class KeptTotals : public testing::Test
{
protected:
    spatest::SpaFixture fx;
    db::Params ids;

    void SetUp() override
    {
        const qint64 massage = fx.addProduct(QStringLiteral("M1"), {}, QStringLiteral("Masaža"), 12.5, 20);
        const qint64 sauna = fx.addProduct(QStringLiteral("S1"), {}, QStringLiteral("Sauna"), 3.75, 10);
        const qint64 ana = fx.addPartner(QStringLiteral("Ana")), bora = fx.addPartner(QStringLiteral("Bora"));
        const qint64 mila = fx.addEmployee(QStringLiteral("Mila"), QStringLiteral("Milić"));
        const qint64 ivan = fx.addEmployee(QStringLiteral("Ivan"), QStringLiteral("Ivić"));
        fx.addProductRule(mila, massage, 10);
        fx.addProductRule(ivan, sauna, 15);
        const QDateTime today(QDate::currentDate(), QTime(10, 0));
        const qint64 a = fx.addWorkOrder(QStringLiteral("1"), today, ana, 12.34);
        const qint64 b = fx.addWorkOrder(QStringLiteral("2"), today.addDays(-1), bora, 0.315);
        const qint64 i1 = fx.addItem(a, massage, 10.5, 20, mila, 10);
        const qint64 i2 = fx.addItem(a, sauna, 3.75, 10, ivan, 15);
        const qint64 i3 = fx.addItem(a, sauna, 0.35, 10, mila);
        fx.addItem(b, massage, 100, 20, ivan);
        ids = {{QStringLiteral("a"), a},         {QStringLiteral("b"), b},          {QStringLiteral("i1"), i1},
               {QStringLiteral("i2"), i2},       {QStringLiteral("i3"), i3},        {QStringLiteral("ana"), ana},
               {QStringLiteral("bora"), bora},   {QStringLiteral("mila"), mila},    {QStringLiteral("ivan"), ivan},
               {QStringLiteral("massage"), massage}, {QStringLiteral("sauna"), sauna}};
    }

    void run(const std::vector<const char *> &statements)
    {
        for (const char *sql : statements)
            fx.connection().execute(QString::fromUtf8(sql), ids);
    }
};

TEST_F(KeptTotals, TheFixtureIsCountedAsTheReportsSumIt)
{
    EXPECT_EQ(spatest::keptTotalsDifferences(fx.connection()), QStringList());
    // 10.5 at 20 % is 12.60, 3.75 at 10 % 4.13 (half a cent up), 0.35 at
    // 10 % 0.39; 100 at 20 % is 120.00. Payments 12.34 and 0.32.
    EXPECT_EQ(fx.scalar(QStringLiteral("SELECT CONCAT(SUM(totalcents), ' ', SUM(paymentcents), ' ', SUM(workorders)) "
                                       "FROM spapartnertotal"))
                  .toString(),
              QStringLiteral("13712 1266 2"));
    // Mila: 10 % of 10.50 is 1.05; Ivan: 15 % of 3.75 is 0.56 (0.5625).
    EXPECT_EQ(fx.scalar(QStringLiteral("SELECT CONCAT(SUM(items), ' ', SUM(valuecents), ' ', SUM(commissioncents)) "
                                       "FROM spaemployeeday WHERE day = CURDATE()"))
                  .toString(),
              QStringLiteral("3 1460 161"));
}

struct WriteCase
{
    const char *name;
    std::vector<const char *> statements;
};

class KeptTotalsAfter : public KeptTotals, public testing::WithParamInterface<WriteCase>
{
};

const WriteCase Writes[] = {
    {"ItemAdded", {"INSERT INTO spadocumentitem (spadocumentid, productid, itemvalue, taxvalue, employeeid) "
                   "VALUES (:a, :sauna, 7.77, 18, :ivan)"}},
    {"ItemRepriced", {"UPDATE spadocumentitem SET itemvalue = 4.125, taxvalue = 8 WHERE spadocumentitemid = :i1"}},
    {"ItemGivenToAnotherEmployee", {"UPDATE spadocumentitem SET employeeid = :ivan WHERE spadocumentitemid = :i1"}},
    {"ItemMovedToAnotherWorkOrder", {"UPDATE spadocumentitem SET spadocumentid = :b WHERE spadocumentitemid = :i2"}},
    {"ItemDeleted", {"DELETE FROM spadocumentitem WHERE spadocumentitemid = :i3"}},
    {"EveryItemAtOnce", {"UPDATE spadocumentitem SET taxvalue = 10, itemvalue = itemvalue * 3"}},
    {"CentsWrittenByHand", {"UPDATE spadocumentitem SET totalcents = 1, valuecents = 2, commissioncents = 3"}},
    {"WorkOrderToAnotherPartner", {"UPDATE spadocument SET partnerid = :bora WHERE spadocumentid = :a"}},
    {"WorkOrderWithoutPartner", {"UPDATE spadocument SET partnerid = NULL WHERE spadocumentid = :a"}},
    {"WorkOrderRedated",
     {"UPDATE spadocument SET documentdatetime = documentdatetime - INTERVAL 3 DAY WHERE spadocumentid = :a"}},
    {"WorkOrderPaidAnew", {"UPDATE spadocument SET paymentvalue = 4.125 WHERE spadocumentid = :a"}},
    {"WorkOrderDeletedWithItsItems", {"DELETE FROM spadocument WHERE spadocumentid = :a"}},
    {"SavesWorkOrderTakingItsNumber",
     {"INSERT INTO spadocument (documentdatetime, number, partnerid, paymentvalue) "
      "VALUES (NOW(), '#0123456789abcdef0123456789abc', :ana, 5)",
      "INSERT INTO spadocumentitem (spadocumentid, productid, itemvalue, taxvalue, employeeid) "
      "VALUES (LAST_INSERT_ID(), :massage, 1.25, 18, :mila)",
      "UPDATE spadocument SET number = '3' WHERE number = '#0123456789abcdef0123456789abc'"}},
    {"NumberMadeAPlaceholder", {"UPDATE spadocument SET number = '#x' WHERE spadocumentid = :a"}},
    {"Recalculation",
     {"UPDATE spaemployeeproduct SET profitpercent = 12.5 WHERE employeeid = :mila",
      "CALL spa_recalculate_profit(CURDATE() - INTERVAL 7 DAY, CURDATE(), 0, '', @changed)"}},
    {"SettlementClosedAndReopened",
     {"CALL spa_settlement_close(CURDATE() - INTERVAL 1 DAY, CURDATE(), NULL)",
      "SET @s = (SELECT MAX(spasettlementid) FROM spasettlement)", "CALL spa_settlement_reopen(@s, 'ispravka')"}},
};

TEST_P(KeptTotalsAfter, TheKeptFiguresEqualARecount)
{
    run(GetParam().statements);
    EXPECT_EQ(spatest::keptTotalsDifferences(fx.connection()), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Writes, KeptTotalsAfter, testing::ValuesIn(Writes),
                         [](const auto &info) { return std::string(info.param.name); });

// A write the triggers refuse (here an item of a closed period) leaves the
// totals as they were, with everything else the statement did.
TEST_F(KeptTotals, ARefusedWriteChangesNoTotal)
{
    run({"CALL spa_settlement_close(CURDATE() - INTERVAL 1 DAY, CURDATE(), NULL)"});
    const QString before = fx.scalar(QStringLiteral("SELECT CONCAT(SUM(totalcents), ' ', SUM(workorders)) "
                                                    "FROM spapartnertotal"))
                               .toString();
    EXPECT_THROW(run({"INSERT INTO spadocumentitem (spadocumentid, productid, itemvalue, taxvalue) "
                      "VALUES (:a, :sauna, 7.77, 18)"}),
                 db::DatabaseError);
    EXPECT_THROW(run({"DELETE FROM spadocument WHERE spadocumentid = :b"}), db::DatabaseError);
    EXPECT_EQ(fx.scalar(QStringLiteral("SELECT CONCAT(SUM(totalcents), ' ', SUM(workorders)) FROM spapartnertotal"))
                  .toString(),
              before);
    EXPECT_EQ(spatest::keptTotalsDifferences(fx.connection()), QStringList());
}

// The step that keeps the totals, run over data written before it (here:
// its columns, tables and triggers taken away again, and the data changed
// meanwhile), counts what is there once; run a second time, nothing more.
TEST_F(KeptTotals, TheStepCountsDataWrittenBeforeItOnce)
{
    db::Connection &c = fx.connection();
    for (const char *name : {"spadocumentitem_kept_insert", "spadocumentitem_kept_update", "spadocumentitem_kept_delete",
                             "spadocument_kept_counted", "spadocument_kept_update", "spadocument_kept_delete"})
        c.execute(QStringLiteral("DROP TRIGGER %1").arg(QLatin1String(name)));
    c.execute(QStringLiteral("DROP TABLE spadocumenttotal, spapartnertotal, spaemployeeday"));
    c.execute(QStringLiteral("ALTER TABLE spadocumentitem DROP COLUMN valuecents, DROP COLUMN totalcents, "
                             "DROP COLUMN commissioncents"));
    run({"INSERT INTO spadocumentitem (spadocumentid, productid, itemvalue, taxvalue, employeeid) "
         "VALUES (:b, :sauna, 7.77, 18, :mila)",
         "UPDATE spadocument SET paymentvalue = 99.99 WHERE spadocumentid = :b"});
    // The step (its text with the money expressions filled in) is found by
    // its tables: the one that creates spapartnertotal.
    int step = 1;
    while (!TSpaDM::SchemaStep(step).contains("spapartnertotal"))
        ++step;
    for (int time = 1; time <= 2; ++time) {
        SCOPED_TRACE("run " + std::to_string(time));
        db::runSqlScript(c, QString::fromUtf8(TSpaDM::SchemaStep(step)));
        EXPECT_EQ(spatest::keptTotalsDifferences(c), QStringList());
        EXPECT_EQ(fx.scalar(QStringLiteral("SELECT CAST(SUM(workorders) AS SIGNED) FROM spapartnertotal")).toLongLong(),
                  2);
    }
    // And the triggers are back.
    run({"DELETE FROM spadocumentitem WHERE spadocumentitemid = :i1"});
    EXPECT_EQ(spatest::keptTotalsDifferences(c), QStringList());
}

} // namespace
