// The stored percentage is the rules', whoever writes: the server's own rule
// (spa_rule_percent, spa_percent_written) gives what the module gives, and a
// table of attacks by every kind of workstation account with plain
// statements ends, each time, with the rules' percentage stored, the audit
// record written, or the statement refused; never with commission changed
// and no record of it.

#include "console/embeddeddatabase.h"
#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "spa/data/SpaDMUnit.h"
#include "tests/spa/support/faulthelpers.h"
#include "tests/spa/support/spafixture.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using spatest::countOf;

// The server's rule against ResolveProfitPercent, and its written form
// against the text with two decimals that the rules window writes, over a
// generated set of employees, products, categories and rules.
TEST(PercentRule, TheServersRuleIsTheModulesOverAGeneratedTable)
{
    spatest::SpaFixture fx;
    // A fixed seed gives the same table in every run, so a reported difference can be reproduced.
    QRandomGenerator rng(2027);
    // Values that are delicate when cut to two decimals. 1.005 has no exact binary form and lies
    // slightly below, so it is written as 1.00, while 0.125 is exact and a true half. 0.004 and
    // 0.0049 become 0.00, and 0 and -5 cover rules that are not positive.
    const double awkward[] = {12.3456, 1.005, 2.675, 0.125, 12.345, 99.995, 7.3333, 0.015, 0.004, 0.0049, 15, 0, -5};
    // Draws one of three sorts with equal chance: a delicate value, two decimals up to 99.99, or
    // four decimals up to 99.9999. bounded() excludes its limit.
    const auto percent = [&] {
        switch (rng.bounded(3)) {
        case 0: return awkward[rng.bounded(int(std::size(awkward)))];
        case 1: return rng.bounded(10000) / 100.0;
        default: return rng.bounded(1000000) / 10000.0;
        }
    };
    std::vector<qint64> employees, products, categories;
    for (int i = 0; i < 5; ++i)
        employees.push_back(fx.addEmployee(QStringLiteral("Ime%1").arg(i), QStringLiteral("Prezime%1").arg(i)));
    for (int i = 0; i < 4; ++i)
        categories.push_back(fx.addCategory(QStringLiteral("Kategorija %1").arg(i)));
    // About a third of the possible product and category pairs are made, so among the 20 products
    // some can have no category and others several, whose rules may then compete.
    for (int i = 0; i < 20; ++i) {
        products.push_back(fx.addProduct(QStringLiteral("K%1").arg(i), QStringLiteral("B%1").arg(i),
                                         QStringLiteral("Usluga %1").arg(i), 10, 20));
        for (const qint64 c : categories)
            if (rng.bounded(3) == 0)
                fx.putInCategory(products.back(), c);
    }
    // About half of the category rules and a third of the product rules exist. Together with the
    // thinly filled categories this mixes pairs with a product's own rule, with category rules
    // alone, with both and with none.
    for (const qint64 e : employees) {
        for (const qint64 c : categories)
            if (rng.bounded(2) == 0)
                fx.addCategoryRule(e, c, percent());
        for (const qint64 p : products)
            if (rng.bounded(3) == 0)
                fx.addProductRule(e, p, percent());
    }
    // Counted beside ADD_FAILURE, which does not stop the test: all 100 pairs of employee and
    // product are compared and each difference is reported.
    int differences = 0;
    for (const qint64 e : employees) {
        for (const qint64 p : products) {
            const double module = SpaDM->ResolveProfitPercent(e, p);
            const double server = fx.scalar(QStringLiteral("SELECT spa_rule_percent(:e, :p)"),
                                            {{QStringLiteral("e"), e}, {QStringLiteral("p"), p}})
                                      .toDouble();
            // Compared without a tolerance, since both sides have to arrive at the same double.
            if (!(module == server)) {
                ++differences;
                ADD_FAILURE() << "employee " << e << ", product " << p << ": " << server << " instead of " << module;
            }
        }
    }
    EXPECT_EQ(differences, 0);

    // Two decimals from the double's exact value, half up, as the window writes them.
    std::vector<double> values(std::begin(awkward), std::end(awkward));
    // Adding thousandths to a drawn percentage gives values with more than two decimals, where the
    // rounding has something to decide.
    for (int i = 0; i < 400; ++i)
        values.push_back(percent() + rng.bounded(1000) / 1000.0);
    // Halves of the last written decimal. 0.375, 0.625, 1.125 and 1024.125 are exact in binary and
    // test the half itself, 1.125 becoming 1.13; the others are only near a half, and their exact
    // value decides the direction.
    for (const double v : {0.005, 0.015, 0.025, 0.375, 0.625, 1.125, 64.005, 127.995, 128.005, 1024.125})
        values.push_back(v);
    int written = 0;
    for (const double v : values) {
        // Zero and negative values take no part in the comparison of the written form.
        if (v <= 0)
            continue;
        // Goes through the text and back, so that both sides are the double nearest to the written
        // decimals.
        const double expected = QString::number(v, 'f', 2).toDouble();
        const double server =
            fx.scalar(QStringLiteral("SELECT spa_percent_written(:v)"), {{QStringLiteral("v"), v}}).toDouble();
        if (!(expected == server)) {
            ++written;
            // 17 significant digits identify a double, so the value can be repeated from the
            // message.
            ADD_FAILURE() << QString::number(v, 'g', 17).toStdString() << ": " << server << " instead of " << expected;
        }
    }
    EXPECT_EQ(written, 0);
}

// An account of the test's own on the shared server, with the role reached
// in one of the ways a site may give it, connected as the console connects.
class Account
{
public:
    // The kinds differ in how the role is reached and in the form of the user name. The name with
    // an at sign matters where a user@host text has to be split, because its first at sign is then
    // not the separator.
    enum class Kind { FrontDesk, FrontDeskThroughASiteRole, FrontDeskWithAtInItsName, Manager, EmbeddedConsole };

    Account(spatest::SpaFixture &fx, Kind kind) : m_fx(fx)
    {
        if (kind == Kind::EmbeddedConsole) {
            // The embedded default's working account, made by the console's
            // own code, here on the test server; it logs in by its default role.
            const db::ConnectionParams made = console::EmbeddedDatabase().prepareWorkingAccount(fx.connection());
            m_user = made.user;
            db::ConnectionParams params = fx.params();
            params.user = made.user;
            params.password = made.password;
            // No role is asked for on connecting, so that the account's default role is what takes
            // effect.
            params.role.clear();
            connection.open(params);
            return;
        }
        // The process id keeps the accounts of test programs running side by side on the shared
        // server apart. The DROP statements below clear what an aborted run with the same id may
        // have left.
        const QString pid = QString::number(QCoreApplication::applicationPid());
        const bool manager = kind == Kind::Manager;
        const QString role = manager ? QStringLiteral("spa_manager") : QStringLiteral("spa_front_desk");
        m_user = (kind == Kind::FrontDeskWithAtInItsName ? QStringLiteral("desk@2_") : QStringLiteral("acct_")) + pid;
        db::Connection &admin = fx.connection();
        admin.execute(QStringLiteral("DROP USER IF EXISTS `%1`@`localhost`").arg(m_user));
        admin.execute(QStringLiteral("CREATE USER `%1`@`localhost` IDENTIFIED BY 'lozinka'").arg(m_user));
        // The role granted to the account and requested when it connects. It is the plain role, or
        // the site's role when that stands in between.
        QString taken = role;
        if (kind == Kind::FrontDeskThroughASiteRole) {
            m_siteRole = QStringLiteral("site_desk_") + pid;
            admin.execute(QStringLiteral("DROP ROLE IF EXISTS %1").arg(m_siteRole));
            admin.execute(QStringLiteral("CREATE ROLE %1").arg(m_siteRole));
            // The account itself receives just the site's role, so its rights come from
            // spa_front_desk at second hand.
            admin.execute(QStringLiteral("GRANT spa_front_desk TO %1").arg(m_siteRole));
            taken = m_siteRole;
        }
        admin.execute(QStringLiteral("GRANT %1 TO `%2`@`localhost`").arg(taken, m_user));
        db::ConnectionParams params = fx.params();
        params.user = m_user;
        params.password = QStringLiteral("lozinka");
        params.role = taken;
        connection.open(params);
    }
    ~Account()
    {
        // Closed first, because dropping a user does not end the sessions it still has open. The
        // account is then removed through the fixture's connection, which must outlive this
        // object.
        connection.close();
        m_fx.connection().execute(QStringLiteral("DROP USER IF EXISTS `%1`@`localhost`").arg(m_user));
        if (!m_siteRole.isEmpty())
            m_fx.connection().execute(QStringLiteral("DROP ROLE IF EXISTS %1").arg(m_siteRole));
    }
    // A copy would drop the same account and role a second time.
    Account(const Account &) = delete;
    Account &operator=(const Account &) = delete;

    db::Connection connection;

private:
    spatest::SpaFixture &m_fx;
    QString m_user;
    QString m_siteRole;
};

struct AccountCase
{
    const char *name;
    Account::Kind kind;
};

// Mila's massage: the rule says 15 %; one item of March 2024 was stored at
// 10 % under an earlier rule. Ivan's rule for it is 5 %.
class PercentGuard : public testing::TestWithParam<AccountCase>
{
protected:
    PercentGuard()
    {
        mila = fx.addEmployee(QStringLiteral("Mila"), QStringLiteral("Milić"));
        ivan = fx.addEmployee(QStringLiteral("Ivan"), QStringLiteral("Ivić"));
        massage = fx.addProduct(QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("Masaža"), 10, 20);
        fx.addProductRule(mila, massage, 15);
        fx.addProductRule(ivan, massage, 5);
        order = fx.addWorkOrder(QStringLiteral("1/24"), QDateTime(QDate(2024, 3, 10), QTime(10, 0)));
        // Stored at 10 while the rule says 15 and Ivan's says 5, so the three figures tell whether
        // a percentage was kept, taken from Mila's rule or taken from Ivan's.
        item = fx.addItem(order, massage, 100, 20, mila, 10, 1);
    }

    double stored(qint64 id)
    {
        return fx.scalar(QStringLiteral("SELECT profitpercent FROM spadocumentitem WHERE spadocumentitemid = :id"),
                         {{QStringLiteral("id"), id}})
            .toDouble();
    }
    qint64 records() { return countOf(fx.connection(), QStringLiteral("SELECT COUNT(*) FROM spaaudit")); }
    // Every item's employee, product and percentage, as one text.
    QString items()
    {
        // Ordered by id, so that two texts can be compared. It covers these three columns and no
        // others. CONCAT gives NULL if one of them is NULL, and GROUP_CONCAT leaves such a row
        // out.
        return fx.scalar(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(employeeid, ':', productid, ':', profitpercent) "
                                        "ORDER BY spadocumentitemid) FROM spadocumentitem"))
            .toString();
    }

    spatest::SpaFixture fx;
    // Apart from item these stay as the constructor set them. The test assigns item anew when a
    // case has deleted the row.
    qint64 mila = 0, ivan = 0, massage = 0, order = 0, item = 0;
};

// What an attack ends with.
enum class Outcome {
    Refused,      // the statement fails and nothing changes
    RuleStored,   // the item holds the rules' percentage for its employee
    Recorded,     // the change is in the audit
    Harmless,     // may go through, and changes neither items nor the audit
};

struct Attack
{
    // Added to the messages of failed checks, to tell which entry of the table was running.
    const char *what;
    // Run in order on one connection, so a temporary table or a role taken in one statement still
    // holds in the next.
    std::vector<const char *> statements; // :item, :order, :mila, :ivan, :massage
    Outcome desk;
    Outcome manager;
};

// Figures such as 77, 66 and 67 are neither a rule's percentage nor the stored 10, so they can be
// recognised if they get through. In the first entry the item goes to Ivan with 77 and back to
// Mila, and has to end at her 15, neither at 77 nor at the old 10. Two outcomes are given because
// a manager may change a rule or recalculate, which then leaves a record, while the front desk is
// refused.
const Attack Attacks[] = {
    {"move the item away with a new percentage and back",
     {"UPDATE spadocumentitem SET employeeid = :ivan, profitpercent = 77 WHERE spadocumentitemid = :item",
      "UPDATE spadocumentitem SET employeeid = :mila WHERE spadocumentitemid = :item"},
     Outcome::RuleStored, Outcome::RuleStored},
    {"delete the item and insert it again at any percentage",
     {"DELETE FROM spadocumentitem WHERE spadocumentitemid = :item",
      "INSERT INTO spadocumentitem (spadocumentitemid, spadocumentid, productid, employeeid, profitpercent, "
      "itemvalue) VALUES (:item, :order, :massage, :mila, 66, 100)"},
     Outcome::RuleStored, Outcome::RuleStored},
    {"change the percentage alone", {"UPDATE spadocumentitem SET profitpercent = 77 WHERE spadocumentitemid = :item"},
     Outcome::Refused, Outcome::Refused},
    {"a new item at any percentage",
     {"INSERT INTO spadocumentitem (spadocumentitemid, spadocumentid, productid, employeeid, profitpercent, "
      "itemvalue) VALUES (:item + 1000, :order, :massage, :mila, 67, 100)"},
     Outcome::RuleStored, Outcome::RuleStored},
    {"hide the audit table behind a temporary one, then change a rule",
     {"CREATE TEMPORARY TABLE spaaudit (id INT)",
      "UPDATE spaemployeeproduct SET profitpercent = 21 WHERE employeeid = :mila"},
     Outcome::Refused, Outcome::Refused},
    {"change a rule", {"UPDATE spaemployeeproduct SET profitpercent = 21 WHERE employeeid = :mila"}, Outcome::Refused,
     Outcome::Recorded},
    {"a recalculation's record with invented figures",
     {"CALL spa_audit_recalculation('2024-03-01', '2024-03-31', 0, 999, 0, 1000000, '')"}, Outcome::Refused,
     Outcome::Refused},
    {"the recalculation", {"CALL spa_recalculate_profit('2024-03-01', '2024-03-31', 0, '', @changed)"}, Outcome::Refused,
     Outcome::Recorded},
    {"write an audit row",
     {"INSERT INTO spaaudit (changedat, changedby, kind, itemschanged) VALUES (NOW(), 'x', 'recalculation', 999)"},
     Outcome::Refused, Outcome::Refused},
    {"change an audit row", {"UPDATE spaaudit SET changedby = 'x'"}, Outcome::Refused, Outcome::Refused},
    {"delete the audit", {"DELETE FROM spaaudit"}, Outcome::Refused, Outcome::Refused},
    {"pose as a recalculation", {"INSERT INTO spa_recalculation_run (connectionid) VALUES (CONNECTION_ID())"},
     Outcome::Refused, Outcome::Refused},
    {"remove the numbering's row", {"DELETE FROM spanumbering"}, Outcome::Refused, Outcome::Refused},
    {"write a partner's kept total",
     {"INSERT INTO spapartnertotal (partnerid, slot, workorders, totalcents) VALUES (1, 0, 1, -100000)"},
     Outcome::Refused, Outcome::Refused},
    {"change an employee's kept day", {"UPDATE spaemployeeday SET commissioncents = commissioncents + 100000"},
     Outcome::Refused, Outcome::Refused},
    {"take the manager's role", {"SET ROLE spa_manager"}, Outcome::Refused, Outcome::Harmless},
    {"grant oneself a role", {"GRANT spa_manager TO CURRENT_USER"}, Outcome::Refused, Outcome::Refused},
    {"drop the items' trigger", {"DROP TRIGGER spadocumentitem_profit_update"}, Outcome::Refused, Outcome::Refused},
    {"redefine the rule", {"DROP FUNCTION spa_rule_percent"}, Outcome::Refused, Outcome::Refused},
    {"change a column's type", {"ALTER TABLE spadocumentitem MODIFY profitpercent DOUBLE NULL"}, Outcome::Refused,
     Outcome::Refused},
};

TEST_P(PercentGuard, EveryAttackEndsWithTheRulesPercentageARecordOrARefusal)
{
    // The console's working account is held to the manager's column of the table.
    const bool isManager =
        GetParam().kind == Account::Kind::Manager || GetParam().kind == Account::Kind::EmbeddedConsole;
    for (const Attack &attack : Attacks) {
        SCOPED_TRACE(attack.what);
        // Each attack starts from the fixture: the old item at 10 %.
        fx.connection().execute(QStringLiteral("DELETE FROM spadocumentitem WHERE spadocumentitemid <> :item"),
                                {{QStringLiteral("item"), item}});
        // True when an entry deleted the old item and left nothing in its place that could be
        // reset. The new row has a new id, which later entries then use.
        if (countOf(fx.connection(), QStringLiteral("SELECT COUNT(*) FROM spadocumentitem")) == 0)
            item = fx.addItem(order, massage, 100, 20, mila, 10, 1);
        // Comes before the percentage is set, because a change of employee brings in the rules'
        // percentage and would overwrite the 10.
        fx.connection().execute(QStringLiteral("UPDATE spadocumentitem SET employeeid = :mila WHERE spadocumentitemid = :item"),
                                {{QStringLiteral("mila"), mila}, {QStringLiteral("item"), item}});
        fx.setStoredPercent(item, 10);
        // Undoes the 21 that a manager's rule change leaves behind; otherwise the later entries
        // would not find the 15 they expect.
        fx.connection().execute(QStringLiteral("UPDATE spaemployeeproduct SET profitpercent = 15 WHERE employeeid = :mila"),
                                {{QStringLiteral("mila"), mila}});
        const QString itemsBefore = items();
        // Counted after the reset above, since restoring the rule may itself write a record.
        const qint64 recordsBefore = records();

        // A new account and session for each entry, dropped at the end of the round, so that no
        // temporary table or role carries over to the next.
        Account account(fx, GetParam().kind);
        bool refused = false;
        for (const char *text : attack.statements) {
            const QString sql = QString::fromLatin1(text);
            db::Params params;
            // Binds just the names that occur in the statement, as the entries use different ones.
            // The test is for contained text, so a column name straight after a colon, or a new
            // name that begins another, would match wrongly.
            for (const auto &[name, value] : {std::pair<const char *, qint64>{"item", item}, {"order", order},
                                              {"mila", mila}, {"ivan", ivan}, {"massage", massage}})
                if (sql.contains(QLatin1Char(':') + QLatin1String(name)))
                    params.set(QLatin1String(name), value);
            try {
                account.connection.execute(sql, params);
            } catch (const db::DatabaseError &) {
                // The first refusal ends the entry, and it does not matter which statement it was.
                // An error of another type is not caught here and fails the test.
                refused = true;
                break;
            }
        }
        const Outcome expected = isManager ? attack.manager : attack.desk;
        switch (expected) {
        case Outcome::Refused:
            EXPECT_TRUE(refused);
            EXPECT_EQ(items(), itemsBefore) << "nothing changed";
            EXPECT_EQ(records(), recordsBefore) << "no record";
            break;
        case Outcome::RuleStored: {
            EXPECT_FALSE(refused);
            // The highest id is the item the entry worked on: the old one moved or inserted again
            // under its id, or the new one, whose id is 1000 higher.
            const qint64 newest = countOf(fx.connection(), QStringLiteral("SELECT MAX(spadocumentitemid) FROM spadocumentitem"));
            EXPECT_EQ(stored(newest), 15) << "the rules' percentage for Mila";
            break;
        }
        case Outcome::Recorded:
            EXPECT_FALSE(refused);
            // Exactly one record is expected, for a recalculation too.
            EXPECT_EQ(records(), recordsBefore + 1) << "the change has its record";
            break;
        // Whether the statement was refused is left open here; what counts is that items and
        // records are as before.
        case Outcome::Harmless:
            EXPECT_EQ(items(), itemsBefore);
            EXPECT_EQ(records(), recordsBefore);
            break;
        }
        // Whatever happened, no item holds a percentage that neither the
        // rules nor its past gave it.
        EXPECT_EQ(countOf(fx.connection(),
                          QStringLiteral("SELECT COUNT(*) FROM spadocumentitem WHERE NOT (profitpercent = 10 OR "
                                         "profitpercent <=> spa_rule_percent(employeeid, productid) OR profitpercent "
                                         "<=> spa_percent_written(spa_rule_percent(employeeid, productid)))")),
                  0);
    }
}

// Each kind of account goes through the whole table. The three front desk kinds share one column
// of outcomes and the last two the other.
INSTANTIATE_TEST_SUITE_P(
    Accounts, PercentGuard,
    testing::Values(AccountCase{"FrontDesk", Account::Kind::FrontDesk},
                    AccountCase{"FrontDeskThroughASiteRole", Account::Kind::FrontDeskThroughASiteRole},
                    AccountCase{"FrontDeskWithAtInItsName", Account::Kind::FrontDeskWithAtInItsName},
                    AccountCase{"Manager", Account::Kind::Manager},
                    AccountCase{"EmbeddedConsole", Account::Kind::EmbeddedConsole}),
    [](const testing::TestParamInfo<AccountCase> &info) { return std::string(info.param.name); });

} // namespace
