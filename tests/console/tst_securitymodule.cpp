// The security module against the fixture server: login with a password on
// a configured server (wrong, then right, or cancelled), socket login, and
// the logged-in user's row.

#include "console/logindialog.h"
#include "console/modules/siblingmodules.h"
#include "console/securitymodule.h"

#include "platform/db/errors.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testdatabase.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QScopeGuard>

#include "tests/console/consoletesthelpers.h"

#include <gtest/gtest.h>

namespace {

// Types a password into the login window and confirms it.
std::function<void(QDialog &)> typePassword(const QString &password)
{
    return [password](QDialog &dialog) {
        auto *field = dialog.findChild<QLineEdit *>("password");
        ASSERT_TRUE(field);
        EXPECT_EQ(field->echoMode(), QLineEdit::Password);
        field->setText(password);
        dialog.accept();
    };
}


TEST(SecurityModule, AWrongPasswordGetsAnotherTryAndTheRightOneConnects)
{
    spatest::TestDatabase database;
    consoletest::PasswordAccount account(database, "tajna-lozinka", QStringLiteral("spa_login"));
    auto security = host::makeRef<console::SecurityModule>(account.params(), true, nullptr);
    int connectedCalls = 0;
    security->setOnConnected([&] { ++connectedCalls; });

    ScriptedDialogs dialogs;
    dialogs.expectModal("Prijava", typePassword("pogresna"))
        .expectMessage(ui::MessageKind::Error, "Pogrešno korisničko ime ili lozinka.")
        .expectModal("Prijava", typePassword("tajna-lozinka"));
    security->Login();
    dialogs.verifyAllShown();

    EXPECT_TRUE(security->isLoggedIn());
    EXPECT_EQ(connectedCalls, 1);
    for (const ScriptedDialogs::Shown &shown : dialogs.shown())
        EXPECT_FALSE(shown.text.contains("pogresna")) << "no message holds the password";
    const db::RowSet who = security->GetConnection()->query("SELECT CURRENT_USER()");
    EXPECT_TRUE(who.rows.at(0).text(0).startsWith(account.user()));

    // Logged in: a second Login asks nothing.
    security->Login();
    EXPECT_EQ(connectedCalls, 1);
}

TEST(SecurityModule, CancelGivesUpWithoutAConnection)
{
    spatest::TestDatabase database;
    consoletest::PasswordAccount account(database, "tajna", QStringLiteral("spa_login"));
    auto security = host::makeRef<console::SecurityModule>(account.params(), true, nullptr);
    bool connected = false;
    security->setOnConnected([&] { connected = true; });

    ScriptedDialogs dialogs;
    dialogs.expectModal("Prijava", typePassword("kriva"))
        .expectMessage(ui::MessageKind::Error, "Pogrešno")
        .expectModal("Prijava", [](QDialog &dialog) { dialog.reject(); });
    security->Login();
    dialogs.verifyAllShown();

    EXPECT_FALSE(security->isLoggedIn());
    EXPECT_FALSE(connected);
    host::TUserDesc user;
    EXPECT_FALSE(security->GetUser(user, false)) << "nobody is logged in";
    EXPECT_EQ(security->GetConnection()->nativeHandle(), nullptr) << "no half-open connection is left";
}

TEST(SecurityModule, SocketLoginFindsOrCreatesTheLoggedInUser)
{
    spatest::TestDatabase database;
    auto security = host::makeRef<console::SecurityModule>(database.params(), false, nullptr);
    console::SiblingModules siblings(security->GetConnection());
    security->setUsers(&siblings);
    security->setOnConnected([&] { siblings.applySchema(); });

    ScriptedDialogs dialogs; // socket authentication asks nothing
    security->Login();
    ASSERT_TRUE(security->isLoggedIn());

    host::TUserDesc first;
    ASSERT_TRUE(security->GetUser(first, false));
    EXPECT_GT(first.UserID, 0);
    EXPECT_FALSE(first.FirstName.isEmpty());
    const std::optional<host::TUserDesc> stored = siblings.userByLogin(database.params().user);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, first);

    // The same user again, and by id; an unknown id is no user.
    auto again = host::makeRef<console::SecurityModule>(database.params(), false, &siblings);
    again->Login();
    host::TUserDesc second;
    ASSERT_TRUE(again->GetUser(second, false));
    EXPECT_EQ(second.UserID, first.UserID);
    host::TUserDesc byId;
    byId.UserID = first.UserID;
    ASSERT_TRUE(security->GetUser(byId, true));
    EXPECT_EQ(byId, first);
    host::TUserDesc unknown;
    unknown.UserID = first.UserID + 1000;
    EXPECT_FALSE(security->GetUser(unknown, true));
    EXPECT_EQ(security->GetConnection()->query("SELECT COUNT(*) FROM users").rows.at(0).int64(0), 1);
}

// The role comes from the database: an account holding spa_front_desk is the
// front desk, spa_manager a manager, and one with plain grants counts as a
// manager; the session takes the role, and so do the connections opened with
// its parameters beside the interface.
TEST(SecurityModule, TheRoleComesFromTheAccountsDatabaseRole)
{
    spatest::TestDatabase database;
    // The administrator's upgrade makes the roles and grants them the tables.
    consoletest::upgradeFor(database.connection(), QStringLiteral(SPA_MODULE_FILE));
    struct Case
    {
        const char *role; // nullptr: plain grants on the database
        host::ISecurityModule::Role expected;
        const char *sessionRole;
    };
    const Case cases[] = {
        {"spa_front_desk", host::ISecurityModule::Role::FrontDesk, "spa_front_desk"},
        {"spa_manager", host::ISecurityModule::Role::Manager, "spa_manager"},
        {nullptr, host::ISecurityModule::Role::Manager, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.role ? c.role : "plain grants");
        consoletest::PasswordAccount account(database, "uloga", QStringLiteral("spa_role"),
                                             c.role ? QStringLiteral("USAGE") : QStringLiteral("ALL"));
        if (c.role) {
            const QString user = QStringLiteral("'%1'@'localhost'").arg(account.user());
            database.connection().execute(QStringLiteral("GRANT %1 TO %2").arg(QLatin1String(c.role), user));
            database.connection().execute(QStringLiteral("SET DEFAULT ROLE %1 FOR %2").arg(QLatin1String(c.role), user));
        }
        auto security = host::makeRef<console::SecurityModule>(account.params(), true, nullptr);
        ScriptedDialogs dialogs;
        dialogs.expectModal("Prijava", typePassword("uloga"));
        security->Login();
        dialogs.verifyAllShown();
        ASSERT_TRUE(security->isLoggedIn());
        EXPECT_EQ(security->GetRole(), c.expected);
        db::Connection &connection = *security->GetConnection();
        EXPECT_EQ(connection.query("SELECT IFNULL(CURRENT_ROLE(), '')").rows.at(0).text(0), c.sessionRole);
        // A connection beside the interface acts with the same role.
        db::Connection beside;
        beside.open(connection.params());
        EXPECT_EQ(beside.query("SELECT IFNULL(CURRENT_ROLE(), '')").rows.at(0).text(0), c.sessionRole);
        EXPECT_EQ(beside.query("SELECT COUNT(*) FROM spadocument").rows.size(), 1u)
            << "the role reaches the work orders";
    }
}

} // namespace
