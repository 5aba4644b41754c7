// The record of commission changes (spaaudit): every change to a rule, made
// by any account, and every recalculation leaves exactly one record with its
// values, written in the change's own transaction, so a refused or cut-off
// change leaves none; accounts only read the records; "Promene procenata"
// lists them, newest first, for a range and an employee.

#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/errors.h"
#include "spa/data/SpaDMUnit.h"
#include "spa/forms/SpaAuditUnit.h"
#include "spa/forms/SpaProfitUnit.h"
#include "spa/host/createform.h"
#include "tests/spa/support/faulthelpers.h"
#include "tests/support/eventwaits.h"
#include "tests/spa/support/roleaccount.h"
#include "tests/spa/support/spafixture.h"
#include "tests/support/scripteddialogs.h"

#include <QCoreApplication>
#include <QLineEdit>

#include <QApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using spatest::countOf;
using spatest::RoleAccount;

// One employee with two items of March 2024 stored at 10 % whose product
// rule says 15 %, a second employee, and a category.
struct AuditFixture : testing::Test
{
    AuditFixture()
    {
        mila = fx.addEmployee(QStringLiteral("Mila"), QStringLiteral("Milić"));
        ivan = fx.addEmployee(QStringLiteral("Ivan"), QStringLiteral("Ivić"));
        massage = fx.addProduct(QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("Masaža"), 10, 20);
        category = fx.addCategory(QStringLiteral("Masaže"));
        fx.putInCategory(massage, category);
        const qint64 order = fx.addWorkOrder(QStringLiteral("1/24"), QDateTime(QDate(2024, 3, 10), QTime(10, 0)));
        items = {fx.addItem(order, massage, 100, 20, mila, 10, 1), fx.addItem(order, massage, 50.5, 10, mila, 10, 2)};
    }

    qint64 records() { return countOf(fx.connection(), QStringLiteral("SELECT COUNT(*) FROM spaaudit")); }

    // The newest record's columns as one text.
    QString last()
    {
        return fx.scalar(QStringLiteral(
                             "SELECT CONCAT_WS('|', kind, IFNULL(ruletable,'-'), IFNULL(employeeid,'-'), "
                             "IFNULL(categoryprid,'-'), IFNULL(productid,'-'), IFNULL(oldpercent,'-'), "
                             "IFNULL(newpercent,'-'), IFNULL(rangestart,'-'), IFNULL(rangeend,'-'), "
                             "IFNULL(itemschanged,'-'), IFNULL(commissionbefore,'-'), IFNULL(commissionafter,'-')) "
                             "FROM spaaudit ORDER BY id DESC LIMIT 1"))
            .toString();
    }
    QString lastAccount()
    {
        return fx.scalar(QStringLiteral("SELECT changedby FROM spaaudit ORDER BY id DESC LIMIT 1")).toString();
    }

    spatest::SpaFixture fx;
    qint64 mila = 0, ivan = 0, massage = 0, category = 0;
    std::vector<qint64> items;
};

// Each rule table's insert, update and delete, by the administrator and by a
// manager's account: one record each with the account and the values; an
// update that changes nothing and a refused insert (the primary key) none.
TEST_F(AuditFixture, EveryRuleChangeLeavesOneRecord)
{
    struct Table
    {
        const char *table, *key, *ruletable;
    };
    for (const Table &t : {Table{"spaemployeeproduct", "productid", "product"},
                           Table{"spaemployeecategorypr", "categoryprid", "category"}}) {
        for (const bool asManager : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(t.table), asManager ? "manager" : "the fixture's account")
                             .toStdString());
            std::optional<RoleAccount> manager;
            if (asManager)
                manager.emplace(fx, "spa_manager");
            db::Connection &on = asManager ? manager->connection : fx.connection();
            const QString account = asManager ? manager->user() : fx.params().user;
            const qint64 keyId = QLatin1String(t.key) == QLatin1String("productid") ? massage : category;
            const QString key = QString::fromLatin1(t.key), table = QString::fromLatin1(t.table);
            const db::Params ids{{QStringLiteral("e"), mila}, {QStringLiteral("k"), keyId}};
            const QString cat = key == QLatin1String("categoryprid") ? QString::number(keyId) : QStringLiteral("-");
            const QString prod = key == QLatin1String("productid") ? QString::number(keyId) : QStringLiteral("-");
            const QString prefix = QStringLiteral("%1|%2|%3|%4|").arg(QLatin1String(t.ruletable)).arg(mila).arg(cat, prod);
            const qint64 before = records();

            on.execute(QStringLiteral("INSERT INTO %1 (employeeid, %2, profitpercent) VALUES (:e, :k, 12.5)")
                           .arg(table, key),
                       ids);
            EXPECT_EQ(records(), before + 1);
            EXPECT_EQ(last(), QStringLiteral("rule-insert|") + prefix + QStringLiteral("-|12.5|-|-|-|-|-"));
            EXPECT_TRUE(lastAccount().startsWith(account + u'@')) << lastAccount().toStdString();

            EXPECT_THROW(on.execute(QStringLiteral("INSERT INTO %1 (employeeid, %2, profitpercent) "
                                                   "VALUES (:e, :k, 30)").arg(table, key),
                                    ids),
                         db::DatabaseError);
            EXPECT_EQ(records(), before + 1) << "a refused insert leaves no record";

            on.execute(QStringLiteral("UPDATE %1 SET profitpercent = 20 WHERE employeeid = :e AND %2 = :k")
                           .arg(table, key),
                       ids);
            EXPECT_EQ(records(), before + 2);
            EXPECT_EQ(last(), QStringLiteral("rule-update|") + prefix + QStringLiteral("12.5|20|-|-|-|-|-"));
            on.execute(QStringLiteral("UPDATE %1 SET profitpercent = 20 WHERE employeeid = :e AND %2 = :k")
                           .arg(table, key),
                       ids);
            EXPECT_EQ(records(), before + 2) << "an update that changes nothing leaves no record";

            on.execute(QStringLiteral("DELETE FROM %1 WHERE employeeid = :e AND %2 = :k").arg(table, key), ids);
            EXPECT_EQ(records(), before + 3);
            EXPECT_EQ(last(), QStringLiteral("rule-delete|") + prefix + QStringLiteral("20|-|-|-|-|-|-"));
        }
    }
}

// The rules window on a manager's account (its live datasets' statements):
// a product rule added, changed and deleted leaves its three records.
TEST_F(AuditFixture, TheRulesWindowOnAManagersAccountIsRecorded)
{
    RoleAccount manager(fx, "spa_manager");
    fx.console().security->connection = &manager.connection;
    fx.console().security->role = host::ISecurityModule::Role::Manager;
    SpaDM->SetZConnection(&manager.connection);
    ScriptedDialogs dialogs;
    {
        std::unique_ptr<TSpaProfitForm> rules(
            host::createForm<TSpaProfitForm>(nullptr, TSpaProfitForm::OnClose::Keep));
        fx.console().employee->willSelect({int(mila), QStringLiteral("Mila"), QStringLiteral("Milić")});
        rules->EmployeeButtonClick();
        host::TProductDesc product;
        product.ProductID = massage;
        product.Name = QStringLiteral("Masaža");
        fx.console().product->willSelectProduct(product);
        dialogs.expectInput(QStringLiteral("7.5"));
        rules->AddProdExecute();
        dialogs.expectInput(QStringLiteral("9"));
        rules->EditProdExecute();
        rules->DeleteProdExecute();
    }
    SpaDM->SetZConnection(&fx.connection());
    dialogs.verifyAllShown();
    EXPECT_EQ(fx.scalar(QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS(':', kind, IFNULL(oldpercent,'-'), "
                                       "IFNULL(newpercent,'-')) ORDER BY id) FROM spaaudit"))
                  .toString(),
              QStringLiteral("rule-insert:-:7.5,rule-update:7.5:9,rule-delete:9:-"));
    EXPECT_TRUE(lastAccount().startsWith(manager.user() + u'@'));
}

// A recalculation, by the administrator for all and by a manager's account
// for one employee: one record with the range, the employee (none for all),
// the items changed and the commission before and after as the preview
// figured them.
TEST_F(AuditFixture, ARecalculationLeavesOneRecordWithItsFigures)
{
    fx.addProductRule(mila, massage, 15);
    const QDate from(2024, 3, 1), to(2024, 3, 31);
    const TSpaRecalcPreview preview = SpaDM->PreviewProfitRecalculation(from, to, 0);
    ASSERT_EQ(preview.Changed, 2);
    qint64 before = records();
    EXPECT_EQ(SpaDM->RecalculateProfitPercents(from, to, 0), 2);
    EXPECT_EQ(records(), before + 1);
    EXPECT_EQ(last(), QStringLiteral("recalculation|-|-|-|-|-|-|2024-03-01|2024-03-31|2|%1|%2")
                          .arg(preview.CommissionBefore)
                          .arg(preview.CommissionAfter));
    EXPECT_DOUBLE_EQ(preview.CommissionBefore, 15.05);
    EXPECT_DOUBLE_EQ(preview.CommissionAfter, 22.58);

    // Back to 10 %, recalculated by a manager for Mila alone: the server
    // takes the account's call of the record's procedure.
    fx.connection().execute(QStringLiteral("UPDATE spaemployeeproduct SET profitpercent = 10"));
    RoleAccount manager(fx, "spa_manager");
    before = records();
    EXPECT_EQ(SpaDM->RecalculateProfitPercents(from, to, mila, &manager.connection), 2);
    EXPECT_EQ(records(), before + 1);
    EXPECT_EQ(last(), QStringLiteral("recalculation|-|%1|-|-|-|-|2024-03-01|2024-03-31|2|22.58|15.05").arg(mila));
    EXPECT_TRUE(lastAccount().startsWith(manager.user() + u'@'));
    // Nothing to change: still a record, of no items.
    EXPECT_EQ(SpaDM->RecalculateProfitPercents(from, to, ivan, &manager.connection), 0);
    EXPECT_EQ(last(), QStringLiteral("recalculation|-|%1|-|-|-|-|2024-03-01|2024-03-31|0|0|0").arg(ivan));
}

// A recalculation whose connection is killed while its update waits for an
// item held from another connection writes neither items nor its record.
TEST_F(AuditFixture, AKilledRecalculationLeavesNoRecord)
{
    fx.addProductRule(mila, massage, 15);
    const qint64 before = records();
    spatest::RowLock holder(
        fx.params(), QStringLiteral("SELECT profitpercent FROM spadocumentitem WHERE spadocumentitemid = :id FOR UPDATE"),
        {{QStringLiteral("id"), items[1]}});
    db::Connection worker;
    worker.open(fx.params());
    const qint64 workerId = countOf(worker, QStringLiteral("SELECT CONNECTION_ID()"));
    std::atomic<bool> refused{false};
    std::thread run([&] {
        try {
            SpaDM->RecalculateProfitPercents(QDate(2024, 3, 1), QDate(2024, 3, 31), 0, &worker);
        } catch (const db::DatabaseError &) {
            refused = true;
        }
    });
    db::Connection watcher;
    watcher.open(fx.params());
    // The statement's text, and then its wait for the held row (before
    // that, it may still be reading its tables' triggers).
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    const bool blocked =
        spatest::waitForStatement(watcher, workerId, QStringLiteral("INFO LIKE 'UPDATE spadocumentitem%'"), deadline)
        && spatest::pollUntil(deadline, [&] { return spatest::connectionWaitsOnRowLock(watcher, workerId); });
    watcher.execute(QStringLiteral("KILL CONNECTION %1").arg(workerId));
    run.join();
    holder.release();
    EXPECT_TRUE(blocked) << "the update was not caught waiting";
    EXPECT_TRUE(refused);
    EXPECT_EQ(records(), before);
    EXPECT_EQ(countOf(fx.connection(), QStringLiteral("SELECT COUNT(*) FROM spadocumentitem WHERE profitpercent = 10")),
              2);
}

// Neither role may write the records, with plain statements; both read them.
TEST_F(AuditFixture, AccountsCannotChangeTheRecords)
{
    fx.addProductRule(mila, massage, 15);
    const qint64 before = records();
    const QString all = QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS(',', id, changedby, kind) ORDER BY id) "
                                       "FROM spaaudit");
    const QString stored = fx.scalar(all).toString();
    for (const char *role : {"spa_front_desk", "spa_manager"}) {
        SCOPED_TRACE(role);
        RoleAccount account(fx, role);
        EXPECT_EQ(countOf(account.connection, QStringLiteral("SELECT COUNT(*) FROM spaaudit")), before);
        for (const char *sql : {"INSERT INTO spaaudit (changedat, changedby, kind) VALUES (NOW(), 'x', 'rule-insert')",
                                "UPDATE spaaudit SET changedby = 'x'", "DELETE FROM spaaudit"}) {
            SCOPED_TRACE(sql);
            EXPECT_THROW(account.connection.execute(QString::fromLatin1(sql)), db::DatabaseError);
        }
    }
    // Only a manager may write a recalculation's record.
    RoleAccount desk(fx, "spa_front_desk");
    EXPECT_THROW(desk.connection.execute(QStringLiteral("CALL spa_audit_recalculation('2024-03-01', '2024-03-31', 0, "
                                                        "0, 0, 0, '')")),
                 db::DatabaseError);
    EXPECT_EQ(records(), before);
    EXPECT_EQ(fx.scalar(all).toString(), stored);
}

// The window: the range's records newest first with their Serbian kinds,
// one employee's alone through the chooser's choice, all again.
TEST_F(AuditFixture, TheWindowListsTheRecordsOfTheRangeAndEmployee)
{
    db::Connection &admin = fx.connection();
    admin.execute(QStringLiteral("INSERT INTO spaaudit (changedat, changedby, kind, ruletable, employeeid, productid, "
                                 "newpercent) VALUES ('2024-02-29 12:00:00', 'old@x', 'rule-insert', 'product', :e, "
                                 ":p, 5)"),
                  {{QStringLiteral("e"), mila}, {QStringLiteral("p"), massage}});
    admin.execute(QStringLiteral("INSERT INTO spaaudit (changedat, changedby, kind, ruletable, employeeid, productid, "
                                 "newpercent) VALUES ('2024-03-02 09:00:00', 'a@x', 'rule-insert', 'product', :e, "
                                 ":p, 15)"),
                  {{QStringLiteral("e"), mila}, {QStringLiteral("p"), massage}});
    admin.execute(QStringLiteral("INSERT INTO spaaudit (changedat, changedby, kind, ruletable, employeeid, "
                                 "categoryprid, oldpercent, newpercent) VALUES ('2024-03-05 09:00:00', 'b@x', "
                                 "'rule-update', 'category', :e, :c, 5, 7)"),
                  {{QStringLiteral("e"), ivan}, {QStringLiteral("c"), category}});
    admin.execute(QStringLiteral("INSERT INTO spaaudit (changedat, changedby, kind, rangestart, rangeend, "
                                 "itemschanged, commissionbefore, commissionafter) VALUES ('2024-03-31 23:59:59', "
                                 "'c@x', 'recalculation', '2024-03-01', '2024-03-31', 2, 15.05, 22.58)"));

    std::unique_ptr<TSpaAuditForm> form(host::createForm<TSpaAuditForm>(nullptr, TSpaAuditForm::OnClose::Keep));
    form->SetRange(QDate(2024, 3, 1), QDate(2024, 3, 31));
    ASSERT_TRUE(form->Load());
    db::MemDataset &lines = *SpaDM->SpaAuditCDS;
    const auto column = [&lines](const char *field) {
        QStringList values;
        for (lines.first(); !lines.eof(); lines.next())
            values << lines.fieldByName(QString::fromLatin1(field)).asString();
        return values.join(u'|');
    };
    EXPECT_EQ(column("changedby"), QStringLiteral("c@x|b@x|a@x"));
    EXPECT_EQ(column("Kind"), QStringLiteral("preračun|izmena pravila|novo pravilo"));
    EXPECT_EQ(column("Employee"), QStringLiteral("|Ivan Ivić|Mila Milić"));
    EXPECT_EQ(column("Rule"), QStringLiteral("|Masaže|Masaža"));
    EXPECT_EQ(column("itemschanged"), QStringLiteral("2||"));
    EXPECT_EQ(column("Range"), QStringLiteral("%1||").arg(TSpaReportFrame::RangeText(QDate(2024, 3, 1),
                                                                                     QDate(2024, 3, 31))));

    ASSERT_TRUE(form->LoadFor(mila, QStringLiteral("Mila Milić")));
    EXPECT_EQ(column("changedby"), QStringLiteral("a@x"));
    EXPECT_EQ(form->ChooserEdit->text(), QStringLiteral("Mila Milić"));
    EXPECT_TRUE(form->PrintTitle().endsWith(QStringLiteral(", Mila Milić")));
    form->ClearButtonClick();
    EXPECT_EQ(form->EmployeeID(), 0);
    EXPECT_EQ(lines.recordCount(), 3);
}

// Not a test: takes the guide's picture of the window, after a rule of each
// kind, a change of one and a recalculation, into the folder
// SPA_SCREENSHOT_DIR names:
//   tests/support/mariadb-fixture start /tmp/spashot
//   SPA_TEST_SOCKET=/tmp/spashot/s QT_QPA_PLATFORM=offscreen SPA_SCREENSHOT_DIR=docs/screenshots \
//       build/test/bin/tests/spa.tst_audit --gtest_also_run_disabled_tests --gtest_filter='*DISABLED_*Screenshot'
//   tests/support/mariadb-fixture stop /tmp/spashot
TEST_F(AuditFixture, DISABLED_AuditScreenshot)
{
    const QString dir = qEnvironmentVariable("SPA_SCREENSHOT_DIR");
    ASSERT_FALSE(dir.isEmpty()) << "SPA_SCREENSHOT_DIR is not set";
    fx.addProductRule(mila, massage, 15);
    fx.addCategoryRule(ivan, category, 5);
    fx.connection().execute(QStringLiteral("UPDATE spaemployeecategorypr SET profitpercent = 7.5"));
    SpaDM->RecalculateProfitPercents(QDate(2024, 3, 1), QDate(2024, 3, 31), 0);
    std::unique_ptr<TSpaAuditForm> form(host::createForm<TSpaAuditForm>(nullptr, TSpaAuditForm::OnClose::Keep));
    ASSERT_TRUE(form->Load());
    form->show();
    QApplication::processEvents();
    const QString file = dir + QStringLiteral("/audit.png");
    ASSERT_TRUE(form->grab().save(file)) << file.toStdString();
}

} // namespace
