// The two roles the database holds: the front desk keeps work orders and
// reads the rules; only a manager changes the rules, recalculates stored
// percentages and deletes work orders. Each manager action is refused to a
// front-desk account by the server, as a plain statement and through the
// window (where it is disabled, with a tool tip saying why), and nothing
// changes; a manager's account may do them all.

#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "spa/data/SpaDMUnit.h"
#include "spa/forms/SpaProfitUnit.h"
#include "spa/forms/SpaViewerUnit.h"
#include "spa/host/createform.h"
#include "tests/spa/support/faulthelpers.h"
#include "tests/spa/support/roleaccount.h"
#include "tests/spa/support/spafixture.h"
#include "tests/support/scripteddialogs.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

using spatest::countOf;
using spatest::RoleAccount;


// A month with one work order of two items (10 % stored, the rule says 15 %)
// and a rule of each kind.
struct RolesFixture : testing::Test
{
    RolesFixture()
    {
        mila = fx.addEmployee(QStringLiteral("Mila"), QStringLiteral("Milić"));
        massage = fx.addProduct(QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("Masaža"), 10, 20);
        category = fx.addCategory(QStringLiteral("Masaže"));
        fx.putInCategory(massage, category);
        fx.addProductRule(mila, massage, 15);
        fx.addCategoryRule(mila, category, 5);
        order = fx.addWorkOrder(QStringLiteral("1/24"), QDateTime(QDate(2024, 3, 10), QTime(10, 0)));
        item = fx.addItem(order, massage, 10, 20, mila, 10, 1);
        fx.addItem(order, massage, 10, 20, mila, 10, 2);
    }

    // What a manager's action could change, in one text to compare.
    QString snapshot()
    {
        QString all;
        for (const char *sql :
             {"SELECT COUNT(*) FROM spadocument", "SELECT COUNT(*) FROM spadocumentitem",
              "SELECT GROUP_CONCAT(profitpercent ORDER BY spadocumentitemid) FROM spadocumentitem",
              "SELECT GROUP_CONCAT(CONCAT(employeeid, ':', productid, ':', profitpercent)) FROM spaemployeeproduct",
              "SELECT GROUP_CONCAT(CONCAT(employeeid, ':', categoryprid, ':', profitpercent)) FROM spaemployeecategorypr"})
            all += fx.scalar(QString::fromLatin1(sql)).toString() + u'|';
        return all;
    }

    // The values a statement of ManagerStatements names: a new product rule's
    // product, a new category rule's category.
    db::Params paramsFor(const QString &sql) const
    {
        db::Params params;
        if (sql.contains(":e"))
            params.set(QStringLiteral("e"), mila);
        if (sql.contains(":p"))
            params.set(QStringLiteral("p"), massage + 1);
        if (sql.contains(":c"))
            params.set(QStringLiteral("c"), category);
        return params;
    }

    spatest::SpaFixture fx;
    qint64 mila = 0, massage = 0, category = 0, order = 0, item = 0;
};

// A manager's action as a plain statement.
struct Statement
{
    const char *what;
    const char *sql;
};
const Statement ManagerStatements[] = {
    {"delete a work order", "DELETE FROM spadocument"},
    {"add a product rule", "INSERT INTO spaemployeeproduct (employeeid, productid, profitpercent) VALUES (:e, :p, 50)"},
    {"change a product rule", "UPDATE spaemployeeproduct SET profitpercent = 50"},
    {"delete a product rule", "DELETE FROM spaemployeeproduct"},
    {"add a category rule",
     "INSERT INTO spaemployeecategorypr (employeeid, categoryprid, profitpercent) VALUES (:e, :c + 1, 50)"},
    {"change a category rule", "UPDATE spaemployeecategorypr SET profitpercent = 50"},
    {"delete a category rule", "DELETE FROM spaemployeecategorypr"},
    {"recalculate stored percentages", "UPDATE spadocumentitem SET profitpercent = 15"},
};

TEST_F(RolesFixture, TheServerRefusesEveryManagerActionToTheFrontDesk)
{
    RoleAccount desk(fx, "spa_front_desk");
    const QString before = snapshot();
    for (const Statement &s : ManagerStatements) {
        SCOPED_TRACE(s.what);
        const QString sql = QString::fromLatin1(s.sql);
        const db::Params params = paramsFor(sql);
        EXPECT_THROW(desk.connection.execute(sql, params), db::DatabaseError);
    }
    EXPECT_THROW(SpaDM->RecalculateProfitPercents(QDate(2024, 3, 1), QDate(2024, 3, 31), 0, &desk.connection),
                 db::DatabaseError);
    EXPECT_EQ(snapshot(), before) << "nothing changed";

    // What the front desk does: a work order with an item, an item's employee
    // (and with it the percentage) changed, an item deleted.
    desk.connection.execute(QStringLiteral("INSERT INTO spadocument (number, documentdatetime) VALUES ('2/24', NOW())"));
    const qint64 second = qint64(desk.connection.lastInsertId());
    desk.connection.execute(
        QStringLiteral("INSERT INTO spadocumentitem (spadocumentid, productid, employeeid, profitpercent, sort) "
                       "VALUES (:d, :p, :e, 15, 1)"),
        {{QStringLiteral("d"), second}, {QStringLiteral("p"), massage}, {QStringLiteral("e"), mila}});
    const qint64 ivan = fx.addEmployee(QStringLiteral("Ivan"), QStringLiteral("Ivić"));
    EXPECT_EQ(desk.connection.execute(QStringLiteral("UPDATE spadocumentitem SET employeeid = :e, profitpercent = 0 "
                                                     "WHERE spadocumentitemid = :id"),
                                      {{QStringLiteral("e"), ivan}, {QStringLiteral("id"), item}}),
              1u);
    EXPECT_EQ(desk.connection.execute(QStringLiteral("DELETE FROM spadocumentitem WHERE spadocumentid = :d"),
                                      {{QStringLiteral("d"), second}}),
              1u);
}

TEST_F(RolesFixture, AManagerMayDoThemAll)
{
    RoleAccount manager(fx, "spa_manager");
    EXPECT_EQ(SpaDM->RecalculateProfitPercents(QDate(2024, 3, 1), QDate(2024, 3, 31), 0, &manager.connection), 2);
    for (const Statement &s : ManagerStatements) {
        SCOPED_TRACE(s.what);
        const QString sql = QString::fromLatin1(s.sql);
        const db::Params params = paramsFor(sql);
        EXPECT_NO_THROW(manager.connection.execute(sql, params));
    }
}

// Through the windows: the front desk finds the manager's commands disabled,
// each with the reason as its tool tip; the rules stay readable.
TEST_F(RolesFixture, TheWindowsDisableTheManagersCommandsForTheFrontDesk)
{
    RoleAccount desk(fx, "spa_front_desk");
    fx.console().security->connection = &desk.connection;
    fx.console().security->role = host::ISecurityModule::Role::FrontDesk;
    SpaDM->SetZConnection(&desk.connection);
    const QString before = snapshot();
    const QString why = TSpaDM::ManagerOnlyText();

    std::unique_ptr<TSpaProfitForm> rules(host::createForm<TSpaProfitForm>(nullptr, TSpaProfitForm::OnClose::Keep));
    for (ui::Action *action : {rules->AddCatPr, rules->EditCatPr, rules->DeleteCatPr, rules->AddProd, rules->EditProd,
                               rules->DeleteProd}) {
        SCOPED_TRACE(action->objectName().toStdString());
        EXPECT_FALSE(action->isEnabled());
        EXPECT_EQ(action->toolTip(), why);
    }
    for (QPushButton *button : {rules->AddCatPrButton, rules->DeleteProdButton, rules->RecalculateButton}) {
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_FALSE(button->isEnabled());
    }
    EXPECT_EQ(rules->RecalculateButton->toolTip(), why);
    rules->AddCatPr->execute();
    rules->DeleteProd->execute();
    rules.reset();

    std::unique_ptr<TSpaViewerForm> list(host::createForm<TSpaViewerForm>(nullptr));
    SpaDM->SpaDocumentZQ->open();
    EXPECT_FALSE(list->CustomDelete->isEnabled());
    EXPECT_EQ(list->CustomDelete->toolTip(), why);
    list->CustomDelete->execute();
    list->CustomDeleteExecute();
    list.reset();
    EXPECT_EQ(snapshot(), before) << "nothing changed";

    // The same windows for a manager: the commands are there.
    fx.console().security->role = host::ISecurityModule::Role::Manager;
    rules.reset(host::createForm<TSpaProfitForm>(nullptr, TSpaProfitForm::OnClose::Keep));
    EXPECT_TRUE(rules->AddCatPr->isEnabled());
    EXPECT_TRUE(rules->RecalculateButton->isEnabled());
}

} // namespace
