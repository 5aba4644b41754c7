// Commission settlements held by the server: a closed period is locked for
// every account, the close stores the commission report's figures to the
// cent, settlements are reopened latest first, and only the definer's
// procedures write settlements, their links and their audit.

#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/ui/errortexts.h"
#include "spa/data/SpaDMUnit.h"
#include "spa/money/SpaMoney.h"
#include "spa/forms/SpaCommissionUnit.h"
#include "tests/spa/support/faulthelpers.h"
#include "tests/spa/support/roleaccount.h"
#include "tests/spa/support/spafixture.h"
#include "tests/spa/support/workstationrace.h"
#include "tests/support/cutproxy.h"
#include "tests/support/eventwaits.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <iostream>
#include <map>
#include <memory>

namespace {

using spatest::countOf;
using spatest::RoleAccount;

// What a statement did: stored, or refused with the error's number and the
// refusal's key (the text up to its colon). Every attempt is undone, so that
// the next starts from the same rows.
std::string outcome(db::Connection &connection, const QString &sql, const db::Params &params = {})
{
    // Runs the statement in a transaction of its own and undoes it, so the attempts of a table do
    // not depend on their order. The result is one word to compare: "stored", a refusal's key, or
    // an error number as text.
    try {
        connection.begin();
        connection.execute(sql, params);
        connection.rollback();
        return "stored";
    } catch (const db::DatabaseError &error) {
        // The error may already have ended the transaction or the connection. A failure while
        // undoing is swallowed, so that the caller still gets the first error, the one being
        // tested.
        try {
            if (connection.inTransaction())
                connection.rollback();
        } catch (...) {
        }
        // 1644 is the number the server gives to an error raised with SIGNAL, here by the
        // database's own rules. Their text begins with a key, so "spa-period-closed: ..." becomes
        // "spa-period-closed".
        if (error.number() == 1644)
            return error.text().section(u':', 0, 0).toStdString();
        // Errors of the server itself have no key, so a missing grant comes back as "1142" or
        // "1370".
        return std::to_string(error.number());
    }
}

// March closed: one work order of two items (one of them of no employee),
// one of April open.
struct SettlementFixture : testing::Test
{
    // The body runs after fx has been built, so the database is there for the inserts. Nothing is
    // closed yet; a test calls closeMarch() when it needs the lock.
    SettlementFixture()
    {
        mila = fx.addEmployee(QStringLiteral("Mila"), QStringLiteral("Milić"));
        massage = fx.addProduct(QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("Masaža"), 10, 20);
        march = fx.addWorkOrder(QStringLiteral("1/24"), QDateTime(QDate(2024, 3, 10), QTime(10, 0)));
        item = fx.addItem(march, massage, 10, 20, mila, 10, 1);
        // Employee 0 means nobody. The close still has to take this item in, which is why the
        // tests count two linked items for March.
        fx.addItem(march, massage, 5, 20, 0, 0, 2);
        april = fx.addWorkOrder(QStringLiteral("2/24"), QDateTime(QDate(2024, 4, 2), QTime(9, 0)));
        aprilItem = fx.addItem(april, massage, 7, 20, mila, 10, 1);
    }

    // The period includes both end days. The work order of 10 March falls inside it, the one of 2
    // April stays open.
    qint64 closeMarch() { return SpaDM->CloseSettlement(QDate(2024, 3, 1), QDate(2024, 3, 31)); }

    // Declared before the ids, which the constructor fills with the help of this fixture.
    spatest::SpaFixture fx;
    qint64 mila = 0, massage = 0, march = 0, item = 0, april = 0, aprilItem = 0;
};

TEST_F(SettlementFixture, ClosedPeriodIsLockedForEveryAccount)
{
    const qint64 settlement = closeMarch();
    // The statements below bind this id; with no settlement they would say nothing about a lock.
    ASSERT_GT(settlement, 0);
    EXPECT_EQ(countOf(fx.connection(), "SELECT COUNT(*) FROM spadocumentitem WHERE spasettlementid = :s",
                      {{"s", settlement}}),
              2);

    // Two accounts with the grants of their roles, next to the fixture's own connection. This
    // separates what the grants refuse from what the database refuses to anyone.
    RoleAccount frontDesk(fx, "spa_front_desk");
    RoleAccount manager(fx, "spa_manager");
    struct Account
    {
        const char *name;
        db::Connection *connection;
    };
    const Account accounts[] = {{"front desk", &frontDesk.connection},
                                {"manager", &manager.connection},
                                {"administrator", &fx.connection()}};
    // One pool of values for all the statements. The loop below takes from it those whose
    // placeholder occurs in the statement's text.
    const db::Params ids{{"item", item}, {"order", march}, {"april", april}, {"aprilItem", aprilItem},
                         {"product", massage}, {"mila", mila}, {"s", settlement}};
    // Each change of a closed period, and what stays allowed.
    struct Attempt
    {
        const char *sql;
        const char *expected;
    };
    // Each statement runs once per account. Those of the closed period touch a single column, a
    // move in or out, a deletion or an insertion, so that a rule that forgets one case shows up by
    // name. Both edges are tried: 2024-03-31 23:59:59 and 2024-03-01 00:00:00 are refused,
    // 2024-04-01 00:00:00 is stored.
    const Attempt attempts[] = {
        {"UPDATE spadocumentitem SET quantity = 2 WHERE spadocumentitemid = :item", "spa-period-closed"},
        {"UPDATE spadocumentitem SET price = 99 WHERE spadocumentitemid = :item", "spa-period-closed"},
        {"UPDATE spadocumentitem SET rebate = 1 WHERE spadocumentitemid = :item", "spa-period-closed"},
        {"UPDATE spadocumentitem SET taxvalue = 10 WHERE spadocumentitemid = :item", "spa-period-closed"},
        {"UPDATE spadocumentitem SET itemvalue = 1 WHERE spadocumentitemid = :item", "spa-period-closed"},
        {"UPDATE spadocumentitem SET employeeid = 0 WHERE spadocumentitemid = :item", "spa-period-closed"},
        // (The front desk's grants or the percentage guard refuse it first.)
        // A percentage alone is the recalculation's, refused before the
        // period's lock is asked (the percentage guard's 1142, every account).
        {"UPDATE spadocumentitem SET profitpercent = 50 WHERE spadocumentitemid = :item", "1142"},
        {"UPDATE spadocumentitem SET spadocumentid = :april WHERE spadocumentitemid = :item", "spa-period-closed"},
        {"DELETE FROM spadocumentitem WHERE spadocumentitemid = :item", "spa-period-closed"},
        {"INSERT INTO spadocumentitem (spadocumentid, productid, itemvalue, employeeid) VALUES (:order, :product, 1, :mila)",
         "spa-period-closed"},
        {"UPDATE spadocumentitem SET spadocumentid = :order WHERE spadocumentitemid = :aprilItem", "spa-period-closed"},
        {"DELETE FROM spadocument WHERE spadocumentid = :order", "spa-period-closed|1142"},
        {"UPDATE spadocument SET documentdatetime = '2024-04-01 10:00:00' WHERE spadocumentid = :order",
         "spa-period-closed"},
        {"UPDATE spadocument SET documentdatetime = '2024-03-31 23:59:59' WHERE spadocumentid = :april",
         "spa-period-closed"},
        {"INSERT INTO spadocument (documentdatetime, number) VALUES ('2024-03-01 00:00:00', '9/24')",
         "spa-period-closed"},
        // The link is the close's and the reopen's alone.
        {"UPDATE spadocumentitem SET spasettlementid = NULL WHERE spadocumentitemid = :item", "spa-settlement-link"},
        {"UPDATE spadocument SET spasettlementid = NULL WHERE spadocumentid = :order", "spa-settlement-link"},
        {"UPDATE spadocumentitem SET spasettlementid = :s WHERE spadocumentitemid = :aprilItem", "spa-settlement-link"},
        // Payments belong to the client's account; the open period is open.
        {"UPDATE spadocument SET paymentvalue = 12.5, comment = 'plaćeno' WHERE spadocumentid = :order", "stored"},
        {"UPDATE spadocumentitem SET quantity = 3 WHERE spadocumentitemid = :aprilItem", "stored"},
        {"INSERT INTO spadocument (documentdatetime, number) VALUES ('2024-04-01 00:00:00', '9/24')", "stored"},
    };
    for (const Account &account : accounts) {
        for (const Attempt &attempt : attempts) {
            const QString sql = QString::fromLatin1(attempt.sql);
            db::Params params;
            for (const char *name : {"item", "order", "april", "aprilItem", "product", "mila", "s"})
                if (sql.contains(u':' + QLatin1String(name)))
                    params.set(QLatin1String(name), ids.value(QLatin1String(name)));
            // For "spa-period-closed|1142" the front desk expects 1142 and the others the key. A
            // text without "|" is its own first and last section, so all three accounts expect the
            // same.
            const QString expected = QString::fromLatin1(attempt.expected);
            const std::string got = outcome(*account.connection, sql, params);
            // The second form is the front desk's: its grants refuse first.
            EXPECT_EQ(got, (account.connection == &frontDesk.connection ? expected.section(u'|', -1)
                                                                                      : expected.section(u'|', 0, 0))
                                             .toStdString())
                << account.name << ": " << attempt.sql;
        }
    }
    // The settlement's own tables: read by both roles, written by none.
    for (db::Connection *connection : {&frontDesk.connection, &manager.connection}) {
        // Neither role may write these tables directly, so the refusal is the server's own 1142
        // and no rule of the period is reached.
        for (const char *sql : {"DELETE FROM spasettlement", "UPDATE spasettlementline SET commission = 0",
                                "UPDATE spasettledday SET spasettlementid = NULL",
                                "INSERT INTO spaaudit (changedat, changedby, kind) VALUES (NOW(), 'x', 'settlement-close')"})
            EXPECT_EQ(outcome(*connection, QString::fromLatin1(sql)), "1142") << sql;
    }
    // Here the right to run the procedure is missing, which the server reports with 1370 instead
    // of the 1142 for tables.
    EXPECT_EQ(outcome(frontDesk.connection, "CALL spa_settlement_reopen(:s, 'x')", {{"s", settlement}}),
              "1370");
    EXPECT_EQ(outcome(frontDesk.connection, "CALL spa_settlement_close('2024-05-01', '2024-05-31', NULL)"),
              "1370");
    // Repeats the count from the start: after all the refused and undone attempts both items are
    // still linked to the settlement.
    EXPECT_EQ(countOf(fx.connection(), "SELECT COUNT(*) FROM spadocumentitem WHERE spasettlementid = :s",
                      {{"s", settlement}}),
              2);
}

// The user reads that the period is closed, in the module's sentence.
TEST_F(SettlementFixture, RefusalSentenceSaysThePeriodIsClosed)
{
    closeMarch();
    for (const char *sql : {"DELETE FROM spadocumentitem WHERE spadocumentitemid = :item",
                            "INSERT INTO spadocumentitem (spadocumentid, productid) VALUES (:order, 1)"}) {
        try {
            // Each of the two statements has a single placeholder, and the parameters follow from
            // which one it is.
            fx.connection().execute(QString::fromLatin1(sql), QString::fromLatin1(sql).contains(":item")
                                                                  ? db::Params{{"item", item}}
                                                                  : db::Params{{"order", march}});
            // Reached when the statement did not throw, which means that the closed period took
            // the change.
            ADD_FAILURE() << "stored: " << sql;
        } catch (const db::DatabaseError &error) {
            // Only the beginning is fixed, so the sentence may go on with details without breaking
            // this test.
            EXPECT_TRUE(ui::databaseErrorSentence(error).startsWith(QStringLiteral("Period je zaključen obračunom")))
                << sql << ": " << ui::databaseErrorSentence(error).toStdString();
        }
    }
}

TEST_F(SettlementFixture, PeriodsNeverOverlapAndReopenGoesLatestFirst)
{
    const qint64 first = closeMarch();
    // April follows March without a gap, which shows that neighbouring periods do not count as
    // overlapping.
    const qint64 second = SpaDM->CloseSettlement(QDate(2024, 4, 1), QDate(2024, 4, 30));
    // Like outcome(), but for calls on the data module and without undoing anything: what is
    // "stored" here stays. The steps below therefore depend on their order.
    const auto refusal = [&](const std::function<void()> &work) -> std::string {
        try {
            work();
            return "stored";
        } catch (const db::DatabaseError &error) {
            return error.text().section(u':', 0, 0).toStdString();
        }
    };
    struct Case
    {
        QDate from, to;
        const char *expected;
    };
    // In turn: the same period, one sharing only March's last day, one sharing only its first, one
    // inside April. The last two overlap nothing and are refused for the period itself: one ends
    // before it starts, the other runs for more than a year.
    const Case overlaps[] = {{QDate(2024, 3, 1), QDate(2024, 3, 31), "spa-settlement-overlap"},
                             {QDate(2024, 3, 31), QDate(2024, 5, 2), "spa-settlement-overlap"},
                             {QDate(2024, 2, 1), QDate(2024, 3, 1), "spa-settlement-overlap"},
                             {QDate(2024, 4, 15), QDate(2024, 4, 16), "spa-settlement-overlap"},
                             {QDate(2024, 5, 2), QDate(2024, 5, 1), "spa-settlement-period"},
                             {QDate(2024, 5, 1), QDate(2025, 5, 2), "spa-settlement-period"}};
    for (const Case &c : overlaps)
        EXPECT_EQ(refusal([&] { SpaDM->CloseSettlement(c.from, c.to); }), std::string(c.expected))
            << c.from.toString().toStdString();
    // None of the six refusals left a settlement behind.
    EXPECT_EQ(SpaDM->Settlements().size(), 2u);

    // April's settlement is later and still closed, so March has to wait although a reason is
    // given.
    EXPECT_EQ(refusal([&] { SpaDM->ReopenSettlement(first, QStringLiteral("greška")); }),
              "spa-settlement-not-latest");
    // A reason made of blanks counts as none. The settlement stays closed, which the next step
    // relies on.
    EXPECT_EQ(refusal([&] { SpaDM->ReopenSettlement(second, QStringLiteral("  ")); }),
              "spa-settlement-reason");
    EXPECT_EQ(refusal([&] { SpaDM->ReopenSettlement(second, QStringLiteral("pogrešna cena")); }),
              "stored");
    // The settlement reopened just before is gone, so the same id is now reported as missing.
    EXPECT_EQ(refusal([&] { SpaDM->ReopenSettlement(second, QStringLiteral("opet")); }),
              "spa-settlement-missing");
    // April is open again, March still closed.
    EXPECT_EQ(outcome(fx.connection(), "UPDATE spadocumentitem SET quantity = 2 WHERE spadocumentitemid = :i",
                      {{"i", aprilItem}}),
              "stored");
    EXPECT_EQ(outcome(fx.connection(), "UPDATE spadocumentitem SET quantity = 2 WHERE spadocumentitemid = :i",
                      {{"i", item}}),
              "spa-period-closed");
    // With April's settlement gone, March's is the latest, and the call refused above goes
    // through.
    EXPECT_EQ(refusal([&] { SpaDM->ReopenSettlement(first, QStringLiteral("greška")); }), "stored");
    EXPECT_EQ(countOf(fx.connection(), "SELECT COUNT(*) FROM spadocumentitem WHERE spasettlementid IS NOT NULL"), 0);
    // Counts links, not rows: a row of a day may remain after the reopen as long as it points to
    // no settlement.
    EXPECT_EQ(countOf(fx.connection(), "SELECT COUNT(*) FROM spasettledday WHERE spasettlementid IS NOT NULL"), 0);

    // The audit holds each close and reopen, with who, the period and the reason.
    const db::RowSet audit = fx.connection().query(
        "SELECT kind, settlementid, DATE_FORMAT(rangestart, '%Y-%m-%d'), rangeend, COALESCE(reason, ''), changedby FROM spaaudit "
        "WHERE kind LIKE 'settlement-%' ORDER BY id");
    // Two closes and two reopens. The refused calls left no entry, and the check also guards the
    // access by index below.
    ASSERT_EQ(audit.rows.size(), 4u);
    EXPECT_EQ(audit.rows[0].text(0), QStringLiteral("settlement-close"));
    EXPECT_EQ(audit.rows[0].int64(1), first);
    // The rows come in the order of the calls: close of March, close of April, reopen of April,
    // reopen of March.
    EXPECT_EQ(audit.rows[2].text(0), QStringLiteral("settlement-reopen"));
    EXPECT_EQ(audit.rows[2].int64(1), second);
    EXPECT_EQ(audit.rows[2].text(4), QStringLiteral("pogrešna cena"));
    EXPECT_EQ(audit.rows[3].text(2).left(10), QStringLiteral("2024-03-01"));
    EXPECT_FALSE(audit.rows[3].text(5).isEmpty());
}

// A generated month: the settlement's lines are the commission report's
// lines for the same range, to the cent, and the items of the period are
// exactly the settlement's.
TEST(SettlementFigures, EqualTheCommissionReportInCents)
{
    spatest::SpaFixture fx;
    // A fixed seed gives the same figures on each run, so a difference of a cent can be
    // reproduced.
    QRandomGenerator random(20240301);
    // The leading 0 is the case without an employee. It gets a line of its own in the report, so
    // five lines are expected with the four people added below.
    std::vector<qint64> employees{0};
    for (int i = 0; i < 4; ++i)
        employees.push_back(fx.addEmployee(QStringLiteral("Ime%1").arg(i), QStringLiteral("Prezime")));
    const qint64 product = fx.addProduct(QStringLiteral("P"), QStringLiteral("9"), QStringLiteral("Tretman"), 1, 20);
    // Day 0 is 15 February and day 61 is 16 April. Even days get 23:59:59 and odd ones 00:00:00,
    // so day 14 is the last second of 29 February and day 15 the first second of 1 March, one on
    // each side of the period's start.
    for (int day = 0; day < 62; ++day) {
        // Days of February (outside), March (inside) and the edges of both.
        const QDateTime when(QDate(2024, 2, 15).addDays(day), QTime(day % 2 ? 0 : 23, day % 2 ? 0 : 59, day % 2 ? 0 : 59));
        const qint64 order = fx.addWorkOrder(QStringLiteral("%1/24").arg(day + 1), when);
        for (int n = 0; n < 4; ++n) {
            // From -0.5 up to 99.999 in steps of a thousandth.
            const double value = double(random.bounded(-500, 100000)) / 1000; // down to tenths of a cent, returns too
            // Percentages such as 33.33 and 7.125 yield commissions with fractions of a cent,
            // where a different order of rounding and adding would show.
            const double percents[] = {0, 5, 10, 12.5, 33.33, 7.125};
            fx.addItem(order, product, value, 20, employees[random.bounded(int(employees.size()))],
                       percents[random.bounded(6)], n + 1);
        }
    }
    const QDate from(2024, 3, 1), to(2024, 3, 31);
    // By employee: the number of items and two amounts in cents. Filled before the close, so the
    // close cannot influence the figures it is compared with.
    std::map<qint64, std::tuple<qint64, double, double>> report;
    for (const db::Record &row :
         fx.connection().query(TSpaCommissionForm::LinesStatement(false), TSpaCommissionForm::RangeParams(from, to, 0)).rows)
        report[row.int64(0)] = {row.int64(2), SpaMoney::cents(row.dbl(3)), SpaMoney::cents(row.dbl(4))};
    // If an employee had no item in March, the comparison would cover less than it seems to, so
    // the test stops.
    ASSERT_EQ(report.size(), employees.size());

    const qint64 settlement = SpaDM->CloseSettlement(from, to);
    std::map<qint64, std::tuple<qint64, double, double>> stored;
    for (const db::Record &row :
         fx.connection().query(TSpaDM::SettlementLinesStatement(), {{"settlementid", settlement}}).rows)
        stored[row.int64(0)] = {row.int64(2), SpaMoney::cents(row.dbl(3)), SpaMoney::cents(row.dbl(4))};
    // The amounts are doubles compared for exact equality. That works because both sides have
    // passed through SpaMoney::cents.
    EXPECT_EQ(stored, report);

    // The database is new and this is its one settlement, so the first entry is the one just
    // closed.
    const TSpaSettlement head = SpaDM->Settlements().front();
    double commission = 0;
    qint64 items = 0;
    for (const auto &[id, line] : report) {
        items += std::get<0>(line);
        commission += std::get<2>(line);
    }
    EXPECT_EQ(head.Items, items);
    // Adding doubles that are whole cents can leave a tiny remainder, so the sum goes through
    // cents() once more before the exact comparison.
    EXPECT_EQ(head.Commission, SpaMoney::cents(commission));
    EXPECT_EQ(head.PeriodStart, from);
    EXPECT_EQ(head.PeriodEnd, to);
    // A recount of the period's items equals the settlement.
    EXPECT_EQ(countOf(fx.connection(),
                      "SELECT COUNT(*) FROM spadocumentitem AS sdi JOIN spadocument AS sd USING (spadocumentid) "
                      "WHERE sd.documentdatetime >= '2024-03-01' AND sd.documentdatetime < '2024-04-01' "
                      "AND NOT (sdi.spasettlementid <=> :s)",
                      {{"s", settlement}}),
              0);
    // The other direction of the check above: no item from outside the period is linked either.
    // March has 31 work orders of four items each, so 124.
    EXPECT_EQ(countOf(fx.connection(), "SELECT COUNT(*) FROM spadocumentitem WHERE spasettlementid = :s",
                      {{"s", settlement}}),
              items);
}

// --- workstations saving into the period while it closes

TEST(SettlementChild, DISABLED_Race)
{
    // The body of a workstation process. The DISABLED_ in the name keeps it out of an ordinary
    // run; the race test starts it by that name.
    spatest::runRaceWorkstation();
}

// Every item of the period is the settlement's, or its save was refused
// with the sentence that the period is closed; none is outside.
void expectNothingOutside(db::Connection &c, qint64 settlement, const QDate &from, const QDate &to,
                          const spatest::RaceTotals &race, int total)
{
    // A refusal is fine only if it names the closed period; another error among the problems fails
    // the test.
    for (const QString &problem : race.problems)
        EXPECT_TRUE(problem.contains(QStringLiteral("spa-period-closed"))) << problem.toStdString();
    // Each attempted save has to end as saved or refused, so none may vanish without a result.
    EXPECT_EQ(race.saved + race.refused, total);
    EXPECT_EQ(race.unexpected, 0);
    // The end is the midnight after the last day and is itself excluded, so the last day counts
    // down to its final second.
    const db::Params range{{"from", QDateTime(from, QTime(0, 0))}, {"to", QDateTime(to.addDays(1), QTime(0, 0))}};
    EXPECT_EQ(countOf(c,
                      "SELECT COUNT(*) FROM spadocumentitem AS sdi JOIN spadocument AS sd USING (spadocumentid) "
                      "WHERE sd.documentdatetime >= :from AND sd.documentdatetime < :to "
                      "AND sdi.spasettlementid IS NULL",
                      range),
              0)
        << "an item of the period outside its settlement";
    // The same for the work orders themselves, which carry their own link; the query above would
    // miss a work order without items.
    EXPECT_EQ(countOf(c, "SELECT COUNT(*) FROM spadocument WHERE spasettlementid IS NULL "
                         "AND documentdatetime >= :from AND documentdatetime < :to",
                      range),
              0);
    // Every saved work order has its one item; the settlement counts them all.
    EXPECT_EQ(countOf(c, "SELECT COUNT(*) FROM spadocumentitem"), race.saved);
    // Compares the figure stored in the settlement with the items really linked. A save that
    // slipped in after the counting but before the lock would make them differ.
    EXPECT_EQ(countOf(c, "SELECT items FROM spasettlement WHERE spasettlementid = :s", {{"s", settlement}}),
              countOf(c, "SELECT COUNT(*) FROM spadocumentitem WHERE spasettlementid = :s", {{"s", settlement}}));
}

TEST(SettlementRace, WorkstationsSavingWhileThePeriodClosesOnOneServer)
{
    spatest::SpaFixture fx;
    const host::TProductDesc product = spatest::addMassage(fx);
    // Together 160 saves, the total that saved and refused must add up to.
    constexpr int Workstations = 4;
    constexpr int PerWorkstation = 40;
    std::vector<std::unique_ptr<QProcess>> children;
    for (int w = 0; w < Workstations; ++w) {
        // Separate processes, each with connections of its own, so the saves meet the close on the
        // server and not in shared memory.
        children.push_back(spatest::startRaceWorkstation(QStringLiteral("SettlementChild.DISABLED_Race"),
                                                         fx.params().database, product.ProductID, PerWorkstation));
        ASSERT_TRUE(children.back()->waitForStarted());
    }
    // The close while the workstations save (today's work orders; tomorrow
    // too, for a run across midnight).
    ASSERT_TRUE(spatest::pollUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(spatest::HangLimitMs),
                                   [&] { return countOf(fx.connection(), "SELECT COUNT(*) FROM spadocument") >= 10; }));
    const QDate from = QDate::currentDate().addDays(-1), to = QDate::currentDate().addDays(1);
    // Ten work orders are already stored at this point, so the close has something to take in
    // while the rest are still coming.
    const qint64 settlement = SpaDM->CloseSettlement(from, to);
    const spatest::RaceTotals race = spatest::collectRace(children, 240000);
    // How the saves divide depends on timing and differs between runs, so the numbers are printed
    // and not compared.
    std::cout << "work orders saved " << race.saved << ", refused as closed " << race.refused << std::endl;
    EXPECT_EQ(race.finished, Workstations);
    // Without a refusal the close came after the last save and the race did not take place.
    EXPECT_GT(race.refused, 0) << "no save came after the close";
    expectNothingOutside(fx.connection(), settlement, from, to, race, Workstations * PerWorkstation);
}

// --- the close against faults: caught waiting for a held item, in the
// middle of its transaction (the settlement, its days and the work orders
// written, the items not yet), the connection, the server or the program is
// killed; nothing of it stays, and the next close stores all of it.

TEST(SettlementChild, DISABLED_Close)
{
    // Attaches to the database the parent test has filled, named by the environment variable,
    // instead of creating one.
    spatest::SpaFixture fx(spatest::TestDatabase::Existing{qEnvironmentVariable("SPA_FAULT_DB")});
    // The parent kills this process while the call waits, so it is not expected to return.
    SpaDM->CloseSettlement(QDate(2024, 3, 1), QDate(2024, 3, 31));
}

// What is killed while the close waits: its connection, the database server, or the process that
// called it.
enum class Kill { Connection, Server, Program };

class SettlementFaults : public testing::TestWithParam<Kill>
{
};

TEST_P(SettlementFaults, NothingOrAllOfTheCloseIsStored)
{
    // One of the cases kills the server, so the test brings its own. It is started before the
    // fixture is built and outlives it.
    spatest::OwnServer server(QStringLiteral("/tmp/spasf-XXXXXX"));
    ASSERT_TRUE(server.folderIsValid());
    server.start();
    spatest::SpaFixture fx;
    const db::ConnectionParams params = fx.params();
    const qint64 mila = fx.addEmployee(QStringLiteral("Mila"), QStringLiteral("Milić"));
    const qint64 massage = fx.addProduct(QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("Masaža"), 10, 20);
    std::vector<qint64> items;
    // Work orders on the first twenty days of March with one item each, so the figures at the end
    // are 20 and 20.
    for (int d = 1; d <= 20; ++d) {
        const qint64 order = fx.addWorkOrder(QStringLiteral("%1/24").arg(d), QDateTime(QDate(2024, 3, d), QTime(10, 0)));
        items.push_back(fx.addItem(order, massage, 10 + d, 20, mila, 10, 1));
    }
    // Holds the row of the eleventh item, so the close stops at its update of the items with the
    // earlier steps done but not committed. It is a pointer so that the lock can be released at a
    // chosen moment.
    auto holder = std::make_unique<spatest::RowLock>(
        params, QStringLiteral("SELECT quantity FROM spadocumentitem WHERE spadocumentitemid = :id FOR UPDATE"),
        db::Params{{QStringLiteral("id"), items[10]}});

    // A connection apart from the close's, used to look for it in the process list and to kill it.
    db::Connection watcher;
    watcher.open(params);
    // Waits until the close hangs in its update of the items and gives the id of its connection,
    // or 0 if that was not seen within the limit.
    const auto blockedClose = [&]() -> qint64 {
        qint64 id = 0;
        spatest::pollUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(spatest::HangLimitMs), [&] {
            // Recognises the close by the beginning of its statement. If the update is reworded
            // there, the pattern has to follow, or the close will never be caught.
            const db::RowSet found = watcher.query(
                QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST WHERE DB = :db AND "
                               "INFO LIKE 'UPDATE spadocumentitem AS sdi%'"),
                {{QStringLiteral("db"), params.database}});
            if (!found.rows.empty())
                id = found.rows.front().int64(0);
            return id != 0;
        });
        return id;
    };

    qint64 caught = 0;
    if (GetParam() == Kill::Program) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SPA_FAULT_DB"), params.database);
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        // Starts this same test program again. Both arguments are needed: the filter picks the one
        // test, and the other lets a disabled test run.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_also_run_disabled_tests"),
                     QStringLiteral("--gtest_filter=SettlementChild.DISABLED_Close")});
        ASSERT_TRUE(child.waitForStarted());
        // Has to come before the kill: only now is it known that the child is in the middle of its
        // transaction.
        caught = blockedClose();
        child.kill();
        ASSERT_TRUE(child.waitForFinished(spatest::HangLimitMs));
        // Released, the close runs on to its end inside the server, which
        // then finds its client gone, and no commit ever came: it rolls back.
        holder.reset();
        // Once the connection has left the process list its rollback is over. Counting earlier
        // could still meet the locks of the dying transaction.
        EXPECT_TRUE(spatest::pollUntil(
            std::chrono::steady_clock::now() + std::chrono::milliseconds(spatest::HangLimitMs), [&] {
                return countOf(watcher, "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = :id",
                               {{"id", caught}})
                    == 0;
            }));
    } else {
        // The thread below gets a connection of its own, because the test goes on using others at
        // the same time.
        db::Connection closer;
        closer.open(params);
        // Written by the thread and read by the test, hence atomic.
        std::atomic<bool> failed{false};
        std::thread close([&] {
            try {
                // The close blocks until it is killed, so it runs in a thread while this one finds
                // and kills it.
                SpaDM->CloseSettlement(QDate(2024, 3, 1), QDate(2024, 3, 31), &closer);
            } catch (const db::DatabaseError &) {
                failed = true;
            }
        });
        caught = blockedClose();
        // An exception leaving this block would destroy a thread that has not been joined, which
        // ends the whole program. It is reported as a failure instead, and the join is still
        // reached.
        try {
            if (GetParam() == Kill::Connection)
                watcher.execute(QStringLiteral("KILL %1").arg(caught));
            else
                server.killAndRestart();
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
        }
        close.join();
        // The close must not return normally when its work was cut off.
        EXPECT_TRUE(failed.load()) << "the close reported success";
    }
    // With 0 the kill hit some other moment, and the zeros below would prove nothing about a
    // half-done close.
    EXPECT_GT(caught, 0) << "the close was not caught in the middle";
    // Frees the item for the second close. In the program case the lock is already gone and this
    // does nothing.
    holder.reset();

    // Opened only now, because the connections from before do not survive the restart of the
    // server.
    db::Connection check;
    check.open(params);
    // One count for each table the close writes, in a fixed order, so that a difference shows
    // which step stayed behind.
    const auto stored = [&] {
        return std::vector<qint64>{countOf(check, "SELECT COUNT(*) FROM spasettlement"),
                                   countOf(check, "SELECT COUNT(*) FROM spasettlementline"),
                                   countOf(check, "SELECT COUNT(*) FROM spasettledday WHERE spasettlementid IS NOT NULL"),
                                   countOf(check, "SELECT COUNT(*) FROM spadocument WHERE spasettlementid IS NOT NULL"),
                                   countOf(check, "SELECT COUNT(*) FROM spadocumentitem WHERE spasettlementid IS NOT NULL"),
                                   countOf(check, "SELECT COUNT(*) FROM spaaudit WHERE kind LIKE 'settlement-%'")};
    };
    EXPECT_EQ(stored(), (std::vector<qint64>{0, 0, 0, 0, 0, 0})) << "part of the close stayed";
    // The same period again: nothing left over from the first attempt may lock it or count as an
    // overlap.
    SpaDM->CloseSettlement(QDate(2024, 3, 1), QDate(2024, 3, 31), &check);
    // One settlement, one line, since all items belong to one employee, 20 work orders, 20 items
    // and one audit entry. The 31 is the number of days in March, so closing another month would
    // change that figure.
    EXPECT_EQ(stored(), (std::vector<qint64>{1, 1, 31 * 8, 20, 20, 1}));
}

// The names given here become the ending of the test's name, so a single case can be picked with a
// filter.
INSTANTIATE_TEST_SUITE_P(Killed, SettlementFaults, testing::Values(Kill::Connection, Kill::Server, Kill::Program),
                         [](const testing::TestParamInfo<Kill> &info) {
                             switch (info.param) {
                             case Kill::Connection: return std::string("connection");
                             case Kill::Server: return std::string("server");
                             case Kill::Program: return std::string("program");
                             }
                             // Needed because the switch has no default: without it a value
                             // outside the three would run off the end of the function.
                             return std::string();
                         });

// The close's commit whose reply is lost: stored, the close finds its own
// settlement by its token and gives it; not stored, the user is told that it
// is not known, and the next close stores one settlement.
class LostCloseReply : public testing::TestWithParam<spatest::CutProxy::Cut>
{
};

TEST_P(LostCloseReply, OneSettlementEitherWay)
{
    spatest::SpaFixture fx;
    const qint64 massage = fx.addProduct(QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("Masaža"), 10, 20);
    const qint64 order = fx.addWorkOrder(QStringLiteral("1/24"), QDateTime(QDate(2024, 3, 10), QTime(10, 0)));
    fx.addItem(order, massage, 10, 20, 0, 0, 1);
    // Sits between the workstation's connection and the server's socket and can cut the traffic at
    // a chosen command.
    auto proxy = spatest::CutProxy::toSocket(fx.params().socket);
    db::ConnectionParams viaProxy = fx.params();
    // The address of the proxy replaces the socket. The socket has to be cleared, so that the
    // connection is not made past the proxy.
    viaProxy.host = proxy->address();
    viaProxy.socket.clear();
    // The condition below reads the commands as they pass, which needs them unencrypted.
    viaProxy.allowUnencrypted = true;
    db::Connection workstation;
    workstation.open(viaProxy);
    // Remembers having seen the call of the close and picks the first commit from there on.
    // Commits sent earlier, while the connection is being set up, pass through untouched.
    proxy->arm(
        [seen = false](unsigned char command, const QByteArray &payload) mutable {
            seen = seen || payload.contains("spa_settlement_close");
            return seen && spatest::CutProxy::isCommit(command, payload);
        },
        GetParam());
    const QDate from(2024, 3, 1), to(2024, 3, 31);
    // Made once and used for both calls. It is what lets the second attempt recognise the
    // settlement of the first.
    const QString token = TSpaDM::NewSaveToken();
    if (GetParam() == spatest::CutProxy::Cut::AfterReply) {
        // The server has committed and only the answer is lost, so the call must come back with
        // the id as if nothing had happened.
        const qint64 id = SpaDM->CloseSettlement(from, to, &workstation, token);
        EXPECT_GT(id, 0);
        // The window tries a close of unknown outcome again with its token:
        // the same settlement, not a refusal of an overlap.
        EXPECT_EQ(SpaDM->CloseSettlement(from, to, &workstation, token), id);
    } else {
        // The commit never reached the server. From the client this looks the same as a lost
        // answer, so the error says that the outcome is unknown and not that the close failed.
        EXPECT_THROW(SpaDM->CloseSettlement(from, to, &workstation, token), db::CommitOutcomeUnknown);
        EXPECT_EQ(countOf(fx.connection(), "SELECT COUNT(*) FROM spasettlement"), 0);
        // The token found nothing stored, so the retry on the same connection object closes the
        // period anew.
        EXPECT_GT(SpaDM->CloseSettlement(from, to, &workstation, token), 0);
    }
    // One cut in all: the fault did happen, and the later call went through undisturbed.
    EXPECT_EQ(proxy->cuts(), 1);
    EXPECT_EQ(countOf(fx.connection(), "SELECT COUNT(*) FROM spasettlement"), 1);
    // A settlement recorded twice, or a retry that wrote its own entry, would show up here even if
    // the settlement itself were single.
    EXPECT_EQ(countOf(fx.connection(), "SELECT COUNT(*) FROM spaaudit WHERE kind = 'settlement-close'"), 1);
    EXPECT_EQ(countOf(fx.connection(), "SELECT COUNT(*) FROM spadocumentitem WHERE spasettlementid IS NOT NULL"), 1);
}

INSTANTIATE_TEST_SUITE_P(Cut, LostCloseReply,
                         testing::Values(spatest::CutProxy::Cut::AfterReply, spatest::CutProxy::Cut::BeforeCommand),
                         [](const testing::TestParamInfo<spatest::CutProxy::Cut> &info) {
                             // Names the two cases by the moment of the cut, as the ending of the
                             // test's name.
                             return std::string(info.param == spatest::CutProxy::Cut::AfterReply ? "afterTheReply"
                                                                                                 : "beforeTheCommit");
                         });

} // namespace
