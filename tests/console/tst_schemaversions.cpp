// Schema versions on the real server: a database made before the schema had
// versions (and full of data) upgraded with every row kept; a second upgrade
// that changes nothing; an upgrade cut off by a killed connection and
// completed by the next run; two upgrades at once; a login that finds an
// older, a newer or no schema and starts no module; a workstation account
// with only SELECT, INSERT, UPDATE and DELETE that logs in and works.

#include "console/consolesession.h"
#include "console/mainwindow.h"
#include "console/moduleloader.h"
#include "console/modules/siblingmodules.h"
#include "platform/db/sqlscript.h"
#include "console/schemaupgradecommand.h"
#include "console/schemaversions.h"
#include "console/securitymodule.h"

#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "tests/spa/support/faulthelpers.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testdatabase.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>

#include "tests/console/consoletesthelpers.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

namespace {

const QString SpaModule = QStringLiteral(SPA_MODULE_FILE);
const QString FixtureModule = QStringLiteral(SPA_CONSOLE_FIXTURE_DIR "/libgoodmodule.so");

console::SchemaComponent schemaOf(const QString &module)
{
    QString error;
    const std::optional<console::SchemaComponent> schema = console::ModuleLoader::readModuleSchema(module, &error);
    if (!schema)
        throw std::runtime_error(error.toStdString());
    return *schema;
}

std::vector<console::SchemaComponent> componentsWith(const QStringList &modules)
{
    std::vector<console::SchemaComponent> components{console::SiblingModules::schema()};
    for (const QString &module : modules)
        components.push_back(schemaOf(module));
    return components;
}

// A database as the program made it before the schema had versions: the
// sibling tables and the spa tables, no version table, and some of
// everything: partners, products in categories, employees, rules, work
// orders with items.
void makeVersionOneWithData(db::Connection &connection)
{
    db::runSqlScript(connection, console::SiblingModules::schema().steps.at(0));
    db::runSqlScript(connection, schemaOf(SpaModule).steps.at(0));
    for (const char *sql : {
             "INSERT INTO tax (name, rate) VALUES ('Opšta', 20), ('Posebna', 10)",
             "INSERT INTO partner (name, city) VALUES ('Ana Anić', 'Novi Sad'), ('Đorđe Čolić', 'Niš'), "
             "('Žarko Šećerović', 'Beograd')",
             "INSERT INTO product (code, name, price, taxid) VALUES ('M1', 'Masaža', 1500, 1), "
             "('S1', 'Sauna', 800, 2), ('K1', 'Krema', 350.5, 1)",
             "INSERT INTO categorypr (name) VALUES ('Tretmani'), ('Proizvodi')",
             "INSERT INTO productcategorypr (productid, categoryprid) VALUES (1, 1), (2, 1), (3, 2)",
             "INSERT INTO employee (firstname, lastname) VALUES ('Mira', 'Mirić'), ('Lazar', 'Lazić')",
             "INSERT INTO users (login, firstname) VALUES ('admin', 'Admin')",
             "INSERT INTO spaemployeecategorypr (employeeid, categoryprid, profitpercent) VALUES (1, 1, 12.5), (2, 2, 7)",
             "INSERT INTO spaemployeeproduct (employeeid, productid, profitpercent) VALUES (1, 1, 15), (2, 3, 1.005)",
             "INSERT INTO spadocument (documentdatetime, number, partnerid, paymentvalue, userid) VALUES "
             "('2024-03-01 10:00:00', '1/2024', 1, 1800, 1), ('2024-03-02 11:30:00', '2/2024', 2, 960, 1), "
             "('2024-03-03 12:15:00', '3/2024', NULL, 0, 1)",
             "INSERT INTO spadocumentitem (spadocumentid, productid, productname, quantity, price, itemvalue, "
             "taxid, taxvalue, sort, employeeid, profitpercent) VALUES "
             "(1, 1, 'Masaža', 1, 1500, 1500, 1, 300, 1, 1, 15), (2, 2, 'Sauna', 1, 800, 800, 2, 80, 1, 2, 0), "
             "(2, 3, 'Krema', 2, 350.5, 701, 1, 140.2, 2, 2, 1.01), (3, 1, 'Masaža', 1, 1500, 1500, 1, 300, 1, 1, 15)",
         })
        connection.execute(QString::fromUtf8(sql));
}

// Every table of the database but the version table, with its columns,
// its row count and a checksum of its rows: what an upgrade must keep. With
// `earlier`, a snapshot taken before: each of its tables is read over the
// columns it had then, so that a column a later step adds does not count.
using Snapshot = std::map<std::string, std::string>;
Snapshot snapshot(db::Connection &connection, const Snapshot *earlier = nullptr)
{
    Snapshot tables;
    const db::RowSet names = connection.query(QStringLiteral(
        "SELECT TABLE_NAME, GROUP_CONCAT(COLUMN_NAME, ' ', COLUMN_TYPE ORDER BY ORDINAL_POSITION SEPARATOR ';') "
        "FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME <> 'schema_version' "
        "GROUP BY TABLE_NAME"));
    for (const db::Record &row : names.rows) {
        const QString table = row.text(0);
        // ';' between the columns: a type may hold a comma (decimal(65,2)).
        QStringList columns = row.text(1).split(QLatin1Char(';'));
        if (earlier && earlier->count(table.toStdString())) {
            const QString before = QString::fromStdString(earlier->at(table.toStdString())).section(QStringLiteral(" | "), 0, 0);
            const QStringList old = before.split(QLatin1Char(';'));
            if (columns.mid(0, old.size()) == old)
                columns = old;
        }
        QStringList values;
        for (const QString &column : columns)
            values << QStringLiteral("IFNULL(`%1`, '~')").arg(column.section(QLatin1Char(' '), 0, 0));
        const qint64 count = spatest::countOf(connection, QStringLiteral("SELECT COUNT(*) FROM `%1`").arg(table));
        const QString checksum =
            connection
                .query(QStringLiteral("SELECT MD5(IFNULL(GROUP_CONCAT(h ORDER BY h), '')) FROM (SELECT "
                                      "MD5(CONCAT_WS('|', %1)) AS h FROM `%2`) AS t")
                           .arg(values.join(QLatin1Char(',')), table))
                .rows.at(0)
                .text(0);
        tables[table.toStdString()] =
            QStringLiteral("%1 | %2 rows | %3").arg(columns.join(QLatin1Char(';'))).arg(count).arg(checksum).toStdString();
    }
    return tables;
}

std::map<QString, int> latestOf(const std::vector<console::SchemaComponent> &components)
{
    std::map<QString, int> versions;
    for (const console::SchemaComponent &component : components)
        versions[component.name] = component.latest();
    return versions;
}

TEST(SchemaUpgrade, TakesAVersionOneDatabaseToTheCurrentSchemaKeepingEveryRow)
{
    spatest::TestDatabase database;
    db::Connection &connection = database.connection();
    makeVersionOneWithData(connection);
    const std::map<std::string, std::string> before = snapshot(connection);
    EXPECT_TRUE(console::readSchemaVersions(connection).empty()) << "no version table yet";

    const std::vector<console::SchemaComponent> components = componentsWith({SpaModule});
    const std::vector<console::AppliedStep> applied = console::upgradeSchema(connection, components);
    size_t steps = 0;
    for (const console::SchemaComponent &component : components)
        steps += size_t(component.latest());
    ASSERT_EQ(applied.size(), steps);
    EXPECT_EQ(applied.front().component, "console") << "the sibling tables come first";
    EXPECT_EQ(console::readSchemaVersions(connection), latestOf(components));
    EXPECT_EQ(spatest::countOf(connection, "SELECT COUNT(*) FROM schema_version WHERE appliedby LIKE CONCAT(:user, '@%')",
                               {{"user", database.params().user}}),
              qint64(components.size()))
        << "who applied each component is recorded";

    // Step 1 is today's schema: it changes no table of a database made by
    // today's program. A later step may add tables and columns; the old ones
    // keep their rows and values.
    const std::map<std::string, std::string> after = snapshot(connection, &before);
    for (const auto &[table, state] : before) {
        ASSERT_TRUE(after.count(table)) << table;
        EXPECT_EQ(after.at(table), state) << table;
    }

    // Applying the steps once more changes nothing: no step runs, and the
    // recorded rows stay as they were.
    const QString recorded = connection.query("SELECT GROUP_CONCAT(component, version, appliedat) FROM schema_version")
                                 .rows.at(0)
                                 .text(0);
    EXPECT_TRUE(console::upgradeSchema(connection, components).empty());
    EXPECT_EQ(snapshot(connection, &before), after);
    EXPECT_EQ(connection.query("SELECT GROUP_CONCAT(component, version, appliedat) FROM schema_version").rows.at(0).text(0),
              recorded);

    // And every step run again by hand (an upgrade cut off after a step ran
    // but before it was recorded) is harmless.
    for (const console::SchemaComponent &component : components) {
        for (const QString &step : component.steps)
            ASSERT_NO_THROW(db::runSqlScript(connection, step)) << component.name.toStdString();
    }
    EXPECT_EQ(snapshot(connection, &before), after);
}

// The connection of an upgrade is killed while a step waits for a table
// that a second connection holds; the steps before it stay recorded, the
// one cut off is not, and the next run completes the upgrade with every row
// kept.
TEST(SchemaUpgrade, AnUpgradeKilledInTheMiddleIsCompletedByTheNextRun)
{
    spatest::TestDatabase database;
    db::Connection &admin = database.connection();
    makeVersionOneWithData(admin);
    // The fixture module's table as an older program made it, with rows.
    admin.execute("CREATE TABLE fixturetable (id INT PRIMARY KEY)");
    admin.execute("INSERT INTO fixturetable (id) VALUES (1), (2), (3)");
    const std::map<std::string, std::string> before = snapshot(admin);
    const std::vector<console::SchemaComponent> components = componentsWith({SpaModule, FixtureModule});

    // A reader of the fixture's table holds its metadata lock: the fixture's
    // step that changes the table waits for it.
    db::Connection reader;
    reader.open(database.params());
    reader.begin();
    reader.query("SELECT COUNT(*) FROM fixturetable");

    db::Connection upgrader;
    upgrader.open(database.params());
    const qint64 upgraderId = spatest::countOf(upgrader, "SELECT CONNECTION_ID()");
    QString failure;
    std::thread run([&] {
        try {
            console::upgradeSchema(upgrader, components);
        } catch (const console::SchemaError &error) {
            failure = error.sentence();
        }
    });
    // The fixture's own step waiting for the reader (on a busy machine an
    // earlier step may wait a moment for a lock of its own, which is not
    // the moment to cut).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const bool waiting = spatest::waitForStatement(
        admin, upgraderId, "STATE LIKE '%metadata lock%' AND INFO LIKE 'ALTER TABLE fixturetable%'", deadline);
    admin.execute(QStringLiteral("KILL CONNECTION %1").arg(upgraderId));
    run.join();
    reader.rollback();
    ASSERT_TRUE(waiting) << "the fixture's step never waited for the table";
    EXPECT_FALSE(failure.isEmpty()) << "the killed upgrade reports its failure";
    EXPECT_TRUE(failure.contains("--upgrade-schema")) << failure.toStdString();

    std::map<QString, int> cutOff = console::readSchemaVersions(admin);
    const std::map<QString, int> latest = latestOf(components);
    EXPECT_EQ(cutOff["console"], latest.at("console"));
    EXPECT_EQ(cutOff["spa"], latest.at("spa"));
    EXPECT_LT(cutOff["fixture"], latest.at("fixture")) << "the step cut off is not recorded";

    db::Connection again;
    again.open(database.params());
    const std::vector<console::AppliedStep> applied = console::upgradeSchema(again, components);
    ASSERT_FALSE(applied.empty());
    for (const console::AppliedStep &step : applied)
        EXPECT_EQ(step.component, "fixture") << "only the fixture's steps were left";
    EXPECT_EQ(console::readSchemaVersions(admin), latest);

    const std::map<std::string, std::string> after = snapshot(admin, &before);
    for (const auto &[table, state] : before) {
        if (table != "fixturetable")
            EXPECT_EQ(after.at(table), state) << table;
    }
    EXPECT_EQ(spatest::countOf(admin, "SELECT COUNT(*) FROM fixturetable"), 3);
    EXPECT_EQ(spatest::countOf(admin, "SELECT COUNT(*) FROM information_schema.COLUMNS WHERE "
                                      "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'fixturetable' AND COLUMN_NAME = 'note'"),
              1);
}

TEST(SchemaUpgrade, WaitsForAnUpgradeInProgressAndRunsNoStepBesideIt)
{
    spatest::TestDatabase database;
    db::Connection other;
    other.open(database.params());
    ASSERT_EQ(spatest::countOf(other, "SELECT GET_LOCK(CONCAT('spa-schema-', MD5(DATABASE())), 0)"), 1);

    try {
        console::upgradeSchema(database.connection(), componentsWith({}), {}, 1);
        ADD_FAILURE() << "the upgrade ran beside another one";
    } catch (const console::SchemaError &error) {
        EXPECT_TRUE(error.sentence().contains("upravo ažurira neko drugi")) << error.sentence().toStdString();
    }
    EXPECT_EQ(spatest::countOf(database.connection(), "SELECT COUNT(*) FROM information_schema.TABLES "
                                                      "WHERE TABLE_SCHEMA = DATABASE()"),
              0)
        << "nothing was created";

    // Once the other upgrade is done, this one runs.
    other.query("SELECT RELEASE_LOCK(CONCAT('spa-schema-', MD5(DATABASE())))");
    EXPECT_FALSE(console::upgradeSchema(database.connection(), componentsWith({}), {}, 1).empty());
}

console::DatabaseConfig configFor(const consoletest::PasswordAccount &account)
{
    console::DatabaseConfig config;
    config.configured = true;
    config.params = account.params();
    return config;
}

void typePassword(ScriptedDialogs &dialogs, const QString &password)
{
    dialogs.expectModal("Prijava", [password](QDialog &dialog) {
        auto *field = dialog.findChild<QLineEdit *>("password");
        ASSERT_TRUE(field);
        field->setText(password);
        dialog.accept();
    });
}

// A login that finds a schema other than the one the program needs: one
// sentence (what was found, what is needed, what to do), no module started,
// no table touched.
struct MismatchCase
{
    const char *name;
    int consoleVersion; // -1: no version table at all
    int fixtureVersion; // -1: no row for the fixture
    std::vector<const char *> sentence;
};

class LoginWithOtherSchema : public testing::TestWithParam<MismatchCase>
{
};

TEST_P(LoginWithOtherSchema, SaysSoAndStartsNoModule)
{
    const MismatchCase &c = GetParam();
    spatest::TestDatabase database;
    db::Connection &admin = database.connection();
    const std::vector<console::SchemaComponent> components = componentsWith({FixtureModule});
    console::upgradeSchema(admin, components);
    if (c.consoleVersion < 0) {
        admin.execute("DROP TABLE schema_version");
    } else {
        admin.execute("UPDATE schema_version SET version = :v WHERE component = 'console'", {{"v", c.consoleVersion}});
        if (c.fixtureVersion < 0)
            admin.execute("DELETE FROM schema_version WHERE component = 'fixture'");
        else
            admin.execute("UPDATE schema_version SET version = :v WHERE component = 'fixture'", {{"v", c.fixtureVersion}});
    }
    admin.execute("INSERT INTO fixturetable (id) VALUES (7)");
    // The login itself writes the user's row when the sibling tables are
    // right; the module's tables, and every other, stay as they are.
    const auto withoutUsers = [&admin] {
        std::map<std::string, std::string> tables = snapshot(admin);
        tables.erase("users");
        return tables;
    };
    const std::map<std::string, std::string> before = withoutUsers();

    consoletest::PasswordAccount account(database, "tajna", QStringLiteral("spa_schema"),
                                         QStringLiteral("SELECT, INSERT, UPDATE, DELETE"));
    ScriptedDialogs dialogs;
    typePassword(dialogs, "tajna");
    dialogs.expectMessage(ui::MessageKind::Error, QString::fromUtf8(c.sentence.front()));
    console::ConsoleSession session(consoletest::optionsFor({}, FixtureModule), configFor(account));
    ASSERT_TRUE(session.start());
    dialogs.verifyAllShown();
    const QString message = dialogs.shown().back().text;
    for (const char *part : c.sentence)
        EXPECT_TRUE(message.contains(QString::fromUtf8(part))) << message.toStdString() << "\nlacks: " << part;

    EXPECT_TRUE(session.security()->isLoggedIn()) << "the console itself opens";
    EXPECT_TRUE(session.mainWindow()->isVisible());
    EXPECT_TRUE(session.loader()->modules().empty()) << "the module is not started";
    EXPECT_EQ(session.mainWindow()->moduleList()->count(), 0);
    EXPECT_EQ(withoutUsers(), before) << "no table was touched";
    session.shutdown();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoginWithOtherSchema,
    testing::Values(
        // The console's schema is at version 2 (its steps), the fixture's at 2.
        MismatchCase{"OlderModule", 2, 1, {"„fixture“ u bazi podataka je verzije 1", "traži verziju 2",
                                           "spa-console --upgrade-schema"}},
        MismatchCase{"NoModuleRow", 2, -1, {"nema zapisanu verziju šeme „fixture“", "spa-console --upgrade-schema"}},
        MismatchCase{"NewerModule", 2, 3, {"„fixture“ u bazi podataka je verzije 3", "zna samo do verzije 2",
                                           "koristite noviji program"}},
        MismatchCase{"NewerConsole", 4, 2, {"„console“ u bazi podataka je verzije 4", "koristite noviji program"}},
        MismatchCase{"MadeBeforeVersions", -1, -1, {"nema zapisanu verziju šeme „console“",
                                                    "spa-console --upgrade-schema"}}),
    [](const testing::TestParamInfo<MismatchCase> &info) { return std::string(info.param.name); });


// The administrator's command on a database made by the program before
// versions, then a workstation account that may only read and write rows:
// it logs in, its user row is written, the spa module starts and opens a
// work order.
TEST(SchemaUpgrade, TheCommandUpgradesAndAWorkstationAccountWithRowRightsOnlyWorks)
{
    spatest::TestDatabase database;
    makeVersionOneWithData(database.connection());
    consoletest::PasswordAccount administrator(database, "glavna", QStringLiteral("spa_admin"));
    // What the guide gives an administrator: the database with the right to
    // grant, making roles, and reading who holds them (the steps' check of
    // stored percentages runs with the administrator's rights).
    const QString admin = QStringLiteral("'%1'@'localhost'").arg(administrator.user());
    database.connection().execute(
        QStringLiteral("GRANT ALL ON `%1`.* TO %2 WITH GRANT OPTION").arg(database.name(), admin));
    database.connection().execute(QStringLiteral("GRANT CREATE USER ON *.* TO %1").arg(admin));
    database.connection().execute(QStringLiteral("GRANT SELECT ON mysql.roles_mapping TO %1").arg(admin));
    // The roles are the server's: made for another database already, they
    // are given to the administrator to hand on.
    database.connection().execute(QStringLiteral("CREATE ROLE IF NOT EXISTS spa_front_desk"));
    database.connection().execute(QStringLiteral("CREATE ROLE IF NOT EXISTS spa_manager"));
    for (const char *role : {"spa_front_desk", "spa_manager"})
        database.connection().execute(
            QStringLiteral("GRANT %1 TO %2 WITH ADMIN OPTION").arg(QLatin1String(role), admin));
    console::ConsoleOptions options = consoletest::optionsFor({}, SpaModule);
    {
        ScriptedDialogs dialogs;
        typePassword(dialogs, "glavna");
        const console::SchemaUpgradeRun run = console::runSchemaUpgrade(options, configFor(administrator));
        dialogs.verifyAllShown();
        EXPECT_EQ(run.exitCode, 0) << run.error.toStdString();
        EXPECT_TRUE(run.error.isEmpty());
        ASSERT_FALSE(run.lines.isEmpty());
        EXPECT_EQ(run.lines.front(), "Šema „console“: izvršen korak 1.");
        EXPECT_TRUE(run.lines.contains("Šema „spa“: izvršen korak 2.")) << run.lines.join('\n').toStdString();

        typePassword(dialogs, "glavna");
        const console::SchemaUpgradeRun again = console::runSchemaUpgrade(options, configFor(administrator));
        EXPECT_EQ(again.exitCode, 0);
        ASSERT_EQ(again.lines.size(), 1);
        EXPECT_TRUE(again.lines.front().startsWith("Šema baze podataka je već ažurna")) << again.lines.front().toStdString();
    }

    // An account without the right to change tables cannot upgrade: one
    // sentence and a failure code.
    consoletest::PasswordAccount workstation(database, "radna", QStringLiteral("spa_work"),
                                             QStringLiteral("SELECT, INSERT, UPDATE, DELETE"));
    database.connection().execute("UPDATE schema_version SET version = 0 WHERE component = 'spa'");
    {
        ScriptedDialogs dialogs;
        typePassword(dialogs, "radna");
        const console::SchemaUpgradeRun run = console::runSchemaUpgrade(options, configFor(workstation));
        EXPECT_NE(run.exitCode, 0);
        EXPECT_TRUE(run.lines.isEmpty());
        EXPECT_TRUE(run.error.contains("--upgrade-schema")) << run.error.toStdString();
    }
    database.connection().execute("UPDATE schema_version SET version = 1 WHERE component = 'spa'");
    consoletest::upgradeFor(database.connection(), SpaModule);

    ScriptedDialogs dialogs;
    typePassword(dialogs, "radna");
    console::ConsoleSession session(options, configFor(workstation));
    ASSERT_TRUE(session.start());
    dialogs.verifyAllShown();
    ASSERT_TRUE(session.security()->isLoggedIn());
    console::MainWindow &window = *session.mainWindow();
    EXPECT_EQ(window.currentModule(), 0) << "the spa module started";
    EXPECT_EQ(spatest::countOf(database.connection(), "SELECT COUNT(*) FROM users WHERE login = :login",
                               {{"login", workstation.user()}}),
              1)
        << "the login wrote the user's row";

    QAction *add = consoletest::viewerAction(window, "CustomAdd");
    ASSERT_TRUE(add);
    dialogs.expectModal("Radni nalog", [](QDialog &dialog) {
        auto *cancel = dialog.findChild<QAbstractButton *>("CancelButton");
        ASSERT_TRUE(cancel);
        cancel->click();
    });
    add->trigger();
    dialogs.verifyAllShown();
    session.shutdown();
}

} // namespace
