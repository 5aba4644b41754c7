// The account commands of the real spa-console, without a display, against
// a MariaDB server of the test's own: set up as the user guide says (an
// administrator 'spaadmin' whose password is in an option file runs the
// upgrade, so it made the roles), front-desk and manager accounts added,
// listed and removed, each logging in with its role taken by default; odd
// names; an account given a spa role through a role of the site's own; root
// over its socket without the right to grant the roles, then with it; and
// what is refused: a password on the command line, accounts that are no spa
// accounts, a login that needs a password nobody gave; an add killed between
// its account statements, finished or removed by the next command.

#include "platform/db/accounts.h"
#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/db/privateserver.h"
#include "tests/support/eventwaits.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Result
{
    int exitCode = -1;
    QString out;
    QString err;
};

class AccountCommands : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/spa-acc-XXXXXX")); // short: the socket
        ASSERT_TRUE(s_dir->isValid());
        db::PrivateServer::Options options;
        options.extraArgs = db::PrivateServer::smallFootprintArgs();
        s_server = std::make_unique<db::PrivateServer>(s_dir->filePath("data"), s_dir->filePath("s.sock"), options);
        s_server->start();
        QDir().mkpath(s_dir->filePath("home"));

        // The guide's set-up of the database and its administrator.
        db::Connection root;
        root.open(rootParams());
        for (const char *statement :
             {"CREATE DATABASE spa CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci",
              "CREATE USER 'spaadmin'@'localhost' IDENTIFIED BY 'admin-pw'",
              "GRANT ALL ON spa.* TO 'spaadmin'@'localhost' WITH GRANT OPTION",
              "GRANT CREATE USER ON *.* TO 'spaadmin'@'localhost'",
              "GRANT SELECT ON mysql.roles_mapping TO 'spaadmin'@'localhost'"})
            root.execute(QString::fromLatin1(statement));
        writeFile(adminDefaults(), "[client]\nuser = spaadmin\nsocket = " + QFile::encodeName(socket())
                                       + "\n[spa-console]\npassword = \"admin-pw\"\n");
        QFile::setPermissions(adminDefaults(), QFile::ReadOwner | QFile::WriteOwner);

        const Result upgrade = run({"--upgrade-schema", "--no-window", "--no-module-dirs", "--defaults-file", adminDefaults()});
        ASSERT_EQ(upgrade.exitCode, 0) << upgrade.err.toStdString();
        ASSERT_TRUE(upgrade.out.contains(QString::fromUtf8("Šema „console“: izvršen korak 1."))) << upgrade.out.toStdString();
    }

    static void TearDownTestSuite()
    {
        if (s_server)
            s_server->stop();
        s_server.reset();
        s_dir.reset();
    }

    static QString socket() { return s_dir->filePath("s.sock"); }
    static QString adminDefaults() { return s_dir->filePath("admin.cnf"); }

    // The OS user over the socket: the server's administrator.
    static db::ConnectionParams rootParams()
    {
        db::ConnectionParams params;
        params.socket = socket();
        params.user = db::PrivateServer::osUserName();
        return params;
    }

    static void writeFile(const QString &path, const QByteArray &text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    // spa-console with these arguments and this standard input (a pipe, so
    // never a terminal), in Serbian, without a display: a window system
    // asked for would fail, as on a server reached over ssh.
    static Result run(const QStringList &arguments, const QByteArray &input = {})
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", s_dir->filePath("home"));
        env.insert("XDG_CONFIG_HOME", s_dir->filePath("home/.config"));
        env.insert("LC_ALL", "C.UTF-8");
        env.insert("QT_QPA_PLATFORM", "nowindowsystem");
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        process.setProcessEnvironment(env);
        process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../spa-console"), arguments);
        EXPECT_TRUE(process.waitForStarted());
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(spatest::HangLimitMs));
        Result result;
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    // As the administrator of the option file.
    static Result asAdmin(QStringList arguments, const QByteArray &input = {})
    {
        return run(QStringList{"--defaults-file", adminDefaults()} + arguments, input);
    }

    // The account's own login: the role it has without asking for one.
    static QString defaultRoleOf(const QString &user, const QString &password)
    {
        db::ConnectionParams params;
        params.socket = socket();
        params.user = user;
        params.password = password;
        db::Connection connection;
        connection.open(params);
        return connection.query("SELECT IFNULL(CURRENT_ROLE(), '')").rows.at(0).text(0);
    }

    static bool exists(const QString &user, const QString &host = QStringLiteral("%"))
    {
        db::Connection root;
        root.open(rootParams());
        return root.query("SELECT COUNT(*) FROM mysql.user WHERE User = :u AND Host = :h", {{"u", user}, {"h", host}})
                   .rows.at(0).int64(0) == 1;
    }

    static std::unique_ptr<QTemporaryDir> s_dir;
    static std::unique_ptr<db::PrivateServer> s_server;
};

std::unique_ptr<QTemporaryDir> AccountCommands::s_dir;
std::unique_ptr<db::PrivateServer> AccountCommands::s_server;

TEST_F(AccountCommands, AddListAndRemoveAccountsThatLogInWithTheirRole)
{
    const struct {
        QString name;
        const char *role;
        QString password;
        bool fromFile; // --password-file, otherwise standard input
        const char *spaRole;
    } accounts[] = {
        {"recepcija", "front-desk", "desk-pw 1", false, "spa_front_desk"},
        {"sefica", "manager", QString::fromUtf8("šef#ica'\""), true, "spa_manager"},
        // '@' and quotes are part of the name, quoted, never split.
        {"desk@2", "front-desk", "at-pw", false, "spa_front_desk"},
        {QString::fromUtf8("o'ne`il\\ \"Đ\""), "manager", "odd-pw", false, "spa_manager"},
    };
    for (const auto &a : accounts) {
        SCOPED_TRACE(a.name.toStdString());
        QStringList arguments{"--add-account", a.name, "--role", a.role};
        QByteArray input;
        if (a.fromFile) {
            writeFile(s_dir->filePath("new.pw"), a.password.toUtf8() + "\n");
            arguments << "--password-file" << s_dir->filePath("new.pw");
        } else {
            input = a.password.toUtf8() + "\n";
        }
        const Result added = asAdmin(arguments, input);
        EXPECT_EQ(added.exitCode, 0) << added.err.toStdString();
        EXPECT_EQ(added.out.trimmed(), QString::fromUtf8("Napravljen je nalog %1 sa ulogom %2 (%3), koja mu je podrazumevana uloga.")
                                           .arg(db::shownAccount(a.name, "%"), QLatin1String(a.spaRole),
                                                QString::fromUtf8(QByteArray(a.spaRole) == "spa_manager" ? "menadžer" : "recepcija")));
        EXPECT_FALSE(added.out.contains(a.password) || added.err.contains(a.password));
        EXPECT_EQ(defaultRoleOf(a.name, a.password), QLatin1String(a.spaRole));
    }
    EXPECT_FALSE(exists("desk")) << "the name was not cut at '@'";

    // A role of the site's own that holds the front desk's.
    {
        db::ConnectionParams params = rootParams();
        params.user = QStringLiteral("spaadmin");
        params.password = QStringLiteral("admin-pw");
        db::Connection admin;
        admin.open(params);
        admin.execute("CREATE ROLE site_desk");
        admin.execute("GRANT spa_front_desk TO site_desk");
        admin.execute("CREATE USER 'nested'@'%' IDENTIFIED BY 'n'");
        admin.execute("GRANT site_desk TO 'nested'@'%'");
    }

    const Result listed = asAdmin({"--list-accounts"});
    EXPECT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    QStringList expected{"'desk@2'@'%' spa_front_desk", "'nested'@'%' spa_front_desk (preko uloge site_desk)",
                         QString::fromUtf8("'o''ne`il\\ \"Đ\"'@'%' spa_manager"), "'recepcija'@'%' spa_front_desk",
                         "'sefica'@'%' spa_manager",
                         // It made the roles, so it holds them and may grant them on.
                         QString::fromUtf8("'spaadmin'@'localhost' spa_manager (sme da dodeljuje ulogu)")};
    // The OS user's account holds a role once the root case has run.
    QStringList lines = listed.out.trimmed().split(u'\n');
    lines.removeIf([](const QString &line) { return line.startsWith(u'\'' + db::PrivateServer::osUserName() + u'\''); });
    EXPECT_EQ(lines, expected) << listed.out.toStdString();

    for (const QString &name : {QStringLiteral("sefica"), QStringLiteral("nested")}) {
        const Result removed = asAdmin({"--remove-account", name});
        EXPECT_EQ(removed.exitCode, 0) << removed.err.toStdString();
        EXPECT_TRUE(removed.out.startsWith(QStringLiteral("Uklonjen je nalog '%1'@'%'").arg(name))) << removed.out.toStdString();
        EXPECT_FALSE(exists(name));
    }
    EXPECT_THROW(defaultRoleOf("sefica", QString::fromUtf8("šef#ica'\"")), db::DatabaseError);
    const Result after = asAdmin({"--list-accounts"});
    EXPECT_FALSE(after.out.contains("sefica") || after.out.contains("nested")) << after.out.toStdString();
    EXPECT_TRUE(after.out.contains("'recepcija'@'%' spa_front_desk"));
}

// Root over its socket may set anybody's default role but may grant only
// roles it administers: refused with the sentence that says who may, then
// done once the roles' maker gave it the right.
TEST_F(AccountCommands, RootOverItsSocketAddsAccountsOnceItMayGrantTheRoles)
{
    const QStringList asRoot{"--no-defaults", "--socket", socket(), "--add-account", "kasa", "--account-host", "localhost",
                             "--role", "manager"};
    const Result refused = run(asRoot, "kasa-pw\n");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("ne sme da dodeljuje ulogu spa_manager")) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains("WITH ADMIN OPTION")) << refused.err.toStdString();
    EXPECT_FALSE(exists("kasa", "localhost")) << "nothing half made stays";

    {
        db::ConnectionParams params = rootParams();
        params.user = QStringLiteral("spaadmin");
        params.password = QStringLiteral("admin-pw");
        db::Connection admin;
        admin.open(params);
        admin.execute(QStringLiteral("GRANT spa_manager TO %1 WITH ADMIN OPTION")
                          .arg(db::quotedAccount(db::PrivateServer::osUserName(), "localhost")));
    }
    const Result added = run(asRoot, "kasa-pw\n");
    EXPECT_EQ(added.exitCode, 0) << added.err.toStdString();
    EXPECT_EQ(defaultRoleOf("kasa", "kasa-pw"), "spa_manager");
    const Result removed = run({"--no-defaults", "--socket", socket(), "--remove-account", "kasa", "--account-host", "localhost"});
    EXPECT_EQ(removed.exitCode, 0) << removed.err.toStdString();
    EXPECT_FALSE(exists("kasa", "localhost"));
}

TEST_F(AccountCommands, RefusesPasswordsOnTheCommandLineAndAccountsThatAreNoSpaAccounts)
{
    for (const QStringList &arguments :
         {QStringList{"--password=tajna", "--list-accounts"}, QStringList{"--password", "tajna", "--list-accounts"},
          QStringList{"-ptajna", "--list-accounts"}, QStringList{"--list-accounts", "--pass=tajna"},
          QStringList{"--upgrade-schema", "--no-window", "-p", "tajna"}}) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const Result refused = run(arguments);
        EXPECT_EQ(refused.exitCode, 2);
        EXPECT_TRUE(refused.err.contains("Lozinka se ne daje na komandnoj liniji")) << refused.err.toStdString();
        EXPECT_FALSE(refused.err.contains("tajna") || refused.out.contains("tajna"));
    }

    // Neither an account without a spa role nor the administrator's own.
    {
        db::Connection root;
        root.open(rootParams());
        root.execute("CREATE USER 'plain'@'localhost' IDENTIFIED BY 'p'");
        root.execute("GRANT SELECT ON spa.* TO 'plain'@'localhost'");
    }
    for (const QStringList &arguments : {QStringList{"--remove-account", "plain", "--account-host", "localhost"},
                                         QStringList{"--remove-account", "spaadmin", "--account-host", "localhost"}}) {
        const Result refused = asAdmin(arguments);
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_TRUE(refused.err.contains("pa ga ova komanda ne uklanja") || refused.err.contains("pa se ne uklanja"))
            << refused.err.toStdString();
        EXPECT_TRUE(exists(arguments.at(1), "localhost"));
    }

    // No password for the administrator anywhere, and no terminal to type
    // one: one sentence that says where it goes.
    writeFile(s_dir->filePath("nopassword.cnf"), "[client]\nuser=spaadmin\nsocket=" + QFile::encodeName(socket()) + "\n");
    const Result denied = run({"--defaults-file", s_dir->filePath("nopassword.cnf"), "--list-accounts"});
    EXPECT_EQ(denied.exitCode, 1);
    EXPECT_TRUE(denied.err.contains("nije primio prijavu naloga spaadmin")) << denied.err.toStdString();

    const Result taken = asAdmin({"--add-account", "recepcija2", "--role", "front-desk"});
    EXPECT_EQ(taken.exitCode, 1) << "no password given";
    EXPECT_FALSE(exists("recepcija2"));
}

// The account statements commit one by one. The add is killed while it
// notes a statement done (a trigger of the test's waits there on a lock the
// test holds): what is left is a locked account that logs in to nothing,
// listed as unfinished, which the next add of the name finishes (with the
// role and password given then) or a remove removes.
TEST_F(AccountCommands, AnAddKilledBetweenItsStatementsIsFinishedOrRemovedLater)
{
    db::Connection root;
    root.open(rootParams());
    db::Connection holder;
    holder.open(rootParams());
    const struct {
        const char *name;
        const char *killedAfter;
        const char *then; // "remove", or the role the next add asks for
        bool locked;      // the account is still locked; once its role is granted and
                          // the administrator may not set its default role, it logs
                          // in to set that itself (and holds only its role)
    } cases[] = {
        {"cut-created", "created", "remove", true},
        {"cut-granted", "granted", "manager", true},
        {"cut-default", "default", "front-desk", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        root.execute("DROP TRIGGER IF EXISTS spa.account_unfinished_hold");
        root.execute(QStringLiteral("CREATE TRIGGER spa.account_unfinished_hold BEFORE UPDATE ON spa.account_unfinished "
                                    "FOR EACH ROW IF NEW.step = '%1' THEN SET @held = GET_LOCK('spa-test-hold', 3600); END IF")
                         .arg(QLatin1String(c.killedAfter)));
        ASSERT_EQ(holder.query("SELECT GET_LOCK('spa-test-hold', 0)").rows.at(0).int64(0), 1);

        QProcess add;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", s_dir->filePath("home"));
        env.insert("QT_QPA_PLATFORM", "nowindowsystem");
        add.setProcessEnvironment(env);
        add.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../spa-console"),
                  {"--defaults-file", adminDefaults(), "--add-account", c.name, "--role", "front-desk"});
        ASSERT_TRUE(add.waitForStarted());
        add.write("first-pw\n");
        add.closeWriteChannel();
        // The add's connection, once its statement waits in the trigger.
        const QString waiting = QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST WHERE STATE = 'User lock' "
                                               "AND INFO LIKE '%GET_LOCK(''spa-test-hold''%'");
        QElapsedTimer since;
        since.start();
        db::RowSet found;
        while ((found = root.query(waiting)).rows.empty()) {
            ASSERT_LT(since.elapsed(), spatest::HangLimitMs) << "the add's statement waits on the lock";
            ASSERT_FALSE(add.waitForFinished(5)) << "the add ended before its cut: " << add.readAllStandardError().toStdString();
        }
        const qint64 addConnection = found.rows.at(0).int64(0);
        add.kill();
        ASSERT_TRUE(add.waitForFinished(spatest::HangLimitMs));
        holder.query("SELECT RELEASE_LOCK('spa-test-hold')");
        // The server ends the statement of the gone connection, then the connection.
        since.restart();
        while (root.query("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = :id", {{"id", addConnection}})
                   .rows.at(0).int64(0) != 0)
            ASSERT_LT(since.elapsed(), spatest::HangLimitMs) << "the killed add's connection ends";
        root.execute("DROP TRIGGER spa.account_unfinished_hold");

        EXPECT_TRUE(exists(c.name));
        if (c.locked)
            EXPECT_THROW(defaultRoleOf(c.name, "first-pw"), db::DatabaseError) << "a locked account logs in to nothing";
        else
            EXPECT_EQ(defaultRoleOf(c.name, "first-pw"), "spa_front_desk");
        const Result listed = asAdmin({"--list-accounts"});
        EXPECT_TRUE(listed.out.contains(QStringLiteral("'%1'@'%' spa_front_desk (dodavanje prekinuto").arg(c.name)))
            << listed.out.toStdString();
        if (QByteArray(c.then) == "remove") {
            const Result removed = asAdmin({"--remove-account", c.name});
            EXPECT_EQ(removed.exitCode, 0) << removed.err.toStdString();
            EXPECT_TRUE(removed.out.contains(QString::fromUtf8("čije je dodavanje ranije prekinuto"))) << removed.out.toStdString();
            EXPECT_FALSE(exists(c.name));
        } else {
            const QString role = QByteArray(c.then) == "manager" ? "spa_manager" : "spa_front_desk";
            const Result finished = asAdmin({"--add-account", c.name, "--role", c.then}, "second-pw\n");
            EXPECT_EQ(finished.exitCode, 0) << finished.err.toStdString();
            EXPECT_TRUE(finished.out.startsWith(QString::fromUtf8("Dovršen je nalog '%1'@'%'").arg(c.name))) << finished.out.toStdString();
            EXPECT_EQ(defaultRoleOf(c.name, "second-pw"), role);
            QString grants;
            for (const db::Record &row : root.query(QStringLiteral("SHOW GRANTS FOR '%1'@'%'").arg(c.name)).rows)
                grants += row.text(0) + QLatin1Char('\n');
            const QString other = role == "spa_manager" ? "spa_front_desk" : "spa_manager";
            EXPECT_TRUE(grants.contains(QStringLiteral("GRANT `%1` TO").arg(role))) << grants.toStdString();
            EXPECT_FALSE(grants.contains(other)) << "the role the cut run was asked for is taken back: " << grants.toStdString();
        }
        EXPECT_EQ(root.query("SELECT COUNT(*) FROM spa.account_unfinished").rows.at(0).int64(0), 0);
        const Result after = asAdmin({"--list-accounts"});
        EXPECT_FALSE(after.out.contains("dodavanje prekinuto")) << after.out.toStdString();
    }
}

} // namespace
