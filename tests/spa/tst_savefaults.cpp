// A work-order save cut off at its worst moment: the header written, the
// items not yet. The item table is held locked from a second connection to
// catch that moment; then the editor's connection, the program or the server
// is killed. The database must hold all of the work order or none of it, and
// the editor must store it exactly once on the next attempt.
//
// Then eight workstations save work orders at the same moment, each under
// the number the editor proposed: none is refused, no number is used twice.
//
// The test binary also serves as the program that is killed and as the
// racing workstations: the disabled tests of SaveFaultChild save through the
// real editor on the parent's database.

#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/ui/dialogs.h"
#include "spa/data/SpaDMUnit.h"
#include "spa/forms/SpaDetailUnit.h"
#include "spa/host/createform.h"
#include "tests/spa/support/faulthelpers.h"
#include "tests/support/eventwaits.h"
#include "tests/spa/support/spafixture.h"
#include "tests/spa/support/kepttotals.h"
#include "tests/spa/support/workstationrace.h"
#include "tests/support/scripteddialogs.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTextStream>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

int trials(int fallback)
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("SPA_FAULT_TRIALS", &ok);
    return ok && n > 0 ? n : fallback;
}

using spatest::countOf;

// Held by a spatest::RowLock: every row and gap of spadocumentitem, so that
// a save stops at its first item, after its header. (A table lock would not
// do: writing a work order takes the item table's metadata lock too, for the
// foreign key.)
const QString ItemTableLock =
    QStringLiteral("SELECT COUNT(*) FROM spadocumentitem WHERE spadocumentitemid >= 0 FOR UPDATE");

// Waits until the connection with this id waits for a row lock, then gives the
// number of work orders with this comment that are written but, seen from
// outside the saving transaction, not committed: 1 when the moment is caught.
qint64 waitForBlockedSave(const db::ConnectionParams &params, qint64 connectionId, const QString &comment,
                          const QString &statement = QStringLiteral("INFO LIKE 'INSERT INTO `spadocumentitem`%'"),
                          bool rowLockOfTheStatement = true)
{
    db::Connection watcher;
    watcher.open(params);
    // An item insert under way cannot end while every row and gap of the
    // table is held: it waits for the held lock. Its own row's wait is told
    // by the engine (not one inside a trigger's routine, whose figures are
    // not to be trusted; there the routine's statement names the moment,
    // its tables open).
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    if (!spatest::waitForStatement(watcher, connectionId, statement, deadline))
        return -1;
    if (rowLockOfTheStatement
        && !spatest::pollUntil(deadline, [&] { return spatest::connectionWaitsOnRowLock(watcher, connectionId); }))
        return -1;
    const auto count = [&watcher, &comment] {
        return watcher.query(QStringLiteral("SELECT COUNT(*) FROM spadocument WHERE comment = :c"),
                             {{QStringLiteral("c"), comment}})
            .rows.front()
            .int64(0);
    };
    const qint64 committed = count();
    watcher.execute(QStringLiteral("SET SESSION TRANSACTION ISOLATION LEVEL READ UNCOMMITTED"));
    return count() - committed;
}

// What a trial checks in the database: the work orders with the trial's
// comment and their items, and every item of the database.
struct Stored
{
    qint64 headers = 0;
    qint64 itemsOfThem = 0;
    qint64 allItems = 0;
    qint64 orphanItems = 0;
};

Stored storedFor(const db::ConnectionParams &params, const QString &comment)
{
    db::Connection c;
    c.open(params);
    Stored s;
    const db::Params p{{QStringLiteral("c"), comment}};
    s.headers = countOf(c, QStringLiteral("SELECT COUNT(*) FROM spadocument WHERE comment = :c"), p);
    s.itemsOfThem = countOf(c,
                            QStringLiteral("SELECT COUNT(*) FROM spadocumentitem AS i JOIN spadocument AS d ON "
                                           "d.spadocumentid = i.spadocumentid WHERE d.comment = :c"),
                            p);
    s.allItems = countOf(c, QStringLiteral("SELECT COUNT(*) FROM spadocumentitem"));
    s.orphanItems = countOf(c, QStringLiteral("SELECT COUNT(*) FROM spadocumentitem AS i LEFT JOIN spadocument AS d "
                                              "ON d.spadocumentid = i.spadocumentid WHERE d.spadocumentid IS NULL"));
    return s;
}

constexpr int ItemsPerOrder = 3;

// The module on a database, and the editor on a work order as a user leaves
// it just before "U redu": a new one, or a stored one with a new comment and
// more items.
class Workstation
{
public:
    explicit Workstation(spatest::SpaFixture &fx) : m_fx(fx) {}

    void openList() { spatest::openWorkOrderList(); }

    void editNew(const QString &comment, const host::TProductDesc &product)
    {
        openList();
        SpaDM->SpaDocumentZQ->append();
        fillEditor(comment, product);
    }

    void editExisting(qint64 id, const QString &comment, const host::TProductDesc &product)
    {
        openList();
        ASSERT_TRUE(SpaDM->SpaDocumentZQ->locate(QStringLiteral("spadocumentid"), qlonglong(id)));
        fillEditor(comment, product);
    }

    TSpaDetailForm &form() { return *m_form; }

private:
    void fillEditor(const QString &comment, const host::TProductDesc &product)
    {
        m_form.reset(host::createForm<TSpaDetailForm>(nullptr, TSpaDetailForm::OnClose::Keep));
        m_form->show();
        for (int i = 0; i < ItemsPerOrder; ++i)
            m_form->AddDocumentItem(product);
        SpaDM->SpaDocumentZQ->edit();
        SpaDM->SpaDocumentZQcomment->setString(comment);
    }

    spatest::SpaFixture &m_fx;
    std::unique_ptr<TSpaDetailForm> m_form;
};

host::TProductDesc massage(spatest::SpaFixture &fx)
{
    return spatest::addMassage(fx);
}

// --- the editor's connection killed, and the server killed

QStringList keptTotalsDifferences(const db::ConnectionParams &params)
{
    db::Connection c;
    c.open(params);
    return spatest::keptTotalsDifferences(c);
}

enum class Fault { KillConnection, KillServer };

// Where the save is caught: at its first item, or where it adds to the
// totals kept per employee and day (a new work order in its last
// statement, taking its number; a stored one at its first item).
enum class Moment { FirstItem, KeptTotals };

struct Trial
{
    bool newOrder;
    int index;
};

// One trial: the save stopped at its first item, the fault, then the
// checks of the database and of the editor, then the next attempt.
void runTrial(spatest::SpaFixture &fx, Workstation &ws, const Trial &trial, Fault fault, Moment moment,
              const std::function<void()> &killServer, qint64 existingId, const host::TProductDesc &product)
{
    const QString comment = QStringLiteral("trial %1").arg(trial.index);
    SCOPED_TRACE(comment.toStdString() + (trial.newOrder ? " new" : " stored"));
    if (trial.newOrder)
        ws.editNew(comment, product);
    else
        ws.editExisting(existingId, comment, product);
    TSpaDetailForm &form = ws.form();
    const Stored before = storedFor(fx.params(), comment);
    const qint64 ownItemsBefore =
        trial.newOrder ? 0
                       : fx.scalar(QStringLiteral("SELECT COUNT(*) FROM spadocumentitem WHERE spadocumentid = :id"),
                                   {{QStringLiteral("id"), existingId}})
                             .toLongLong();
    const qint64 editorConnection = fx.scalar(QStringLiteral("SELECT CONNECTION_ID()")).toLongLong();
    const db::ConnectionParams params = fx.params();

    const bool atKeptTotals = moment == Moment::KeptTotals;
    if (atKeptTotals) {
        // The rows the save adds to, there beforehand (as zeros, which are
        // no figures), so that the save waits for the one it wants.
        fx.connection().execute(QStringLiteral(
            "INSERT IGNORE INTO spaemployeeday (day, employeeid, slot) SELECT d.day, 0, s.seq FROM "
            "(SELECT CURDATE() AS day UNION SELECT '2024-03-01') AS d CROSS JOIN seq_0_to_7 AS s"));
    }
    auto lock = std::make_unique<spatest::RowLock>(
        params, atKeptTotals ? QStringLiteral("SELECT COUNT(*) FROM spaemployeeday WHERE employeeid = 0 FOR UPDATE")
                             : ItemTableLock);
    // The server shows the trigger's statement that waits.
    const QString blockedIn = atKeptTotals ? QStringLiteral("INFO LIKE 'INSERT INTO spaemployeeday%'")
                                           : QStringLiteral("INFO LIKE 'INSERT INTO `spadocumentitem`%'");
    std::atomic<qint64> uncommitted{-2};
    std::thread saboteur([&] {
        try {
            uncommitted = waitForBlockedSave(params, editorConnection, comment, blockedIn, !atKeptTotals);
            if (fault == Fault::KillConnection) {
                db::Connection killer;
                killer.open(params);
                killer.execute(QStringLiteral("KILL CONNECTION %1").arg(editorConnection));
            } else {
                killServer();
            }
        } catch (const std::exception &e) {
            std::cerr << "saboteur: " << e.what() << '\n';
        }
    });
    EXPECT_THROW(form.CustomApply->execute(), db::DatabaseError);
    saboteur.join();
    lock->release();
    EXPECT_EQ(uncommitted.load(), 1) << "the save was not caught between its header and its items";

    // All or nothing: nothing of this save is stored.
    const Stored after = storedFor(params, comment);
    EXPECT_EQ(after.headers, 0);
    EXPECT_EQ(after.allItems, before.allItems);
    EXPECT_EQ(after.orphanItems, 0);
    EXPECT_EQ(keptTotalsDifferences(params), QStringList());
    // The editor is as before the attempt.
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(SpaDM->SpaDocumentZQcomment->asString(), comment);
    if (trial.newOrder) {
        EXPECT_EQ(SpaDM->SpaDocumentZQ->state(), db::DatasetState::Insert);
        EXPECT_TRUE(SpaDM->SpaDocumentZQspadocumentid->isNull());
    } else {
        EXPECT_EQ(SpaDM->SpaDocumentZQ->state(), db::DatasetState::Edit);
    }
    EXPECT_EQ(SpaDM->SpaDocumentItemZQ->pendingCount(), ItemsPerOrder);

    // The next attempt stores everything exactly once.
    form.CustomOK->execute();
    EXPECT_FALSE(form.isVisible());
    const Stored saved = storedFor(params, comment);
    EXPECT_EQ(saved.headers, 1);
    EXPECT_EQ(saved.itemsOfThem, ownItemsBefore + ItemsPerOrder);
    EXPECT_EQ(saved.allItems, before.allItems + ItemsPerOrder);
    EXPECT_EQ(saved.orphanItems, 0);
    EXPECT_EQ(keptTotalsDifferences(params), QStringList());
}

// Trials alternate a new work order and a stored one being changed.
void runTrials(spatest::SpaFixture &fx, Fault fault, int count, const std::function<void()> &killServer,
               Moment moment = Moment::FirstItem)
{
    ScriptedDialogs dialogs;
    Workstation ws(fx);
    const host::TProductDesc product = massage(fx);
    const qint64 existing = fx.addWorkOrder(QStringLiteral("1/24"), QDateTime(QDate(2024, 3, 1), QTime(10, 0)), 0,
                                            0, QStringLiteral("stari"));
    fx.addItem(existing, product.ProductID, 12.5, 20);
    for (int i = 0; i < count; ++i) {
        runTrial(fx, ws, {i % 2 == 0, i}, fault, moment, killServer, existing, product);
        if (testing::Test::HasFatalFailure())
            return;
        // The stored work order goes back to its old comment for the next trial.
        fx.connection().execute(QStringLiteral("UPDATE spadocument SET comment = 'stari' WHERE spadocumentid = :id"),
                                {{QStringLiteral("id"), existing}});
    }
    dialogs.verifyAllShown();
}

TEST(SaveFaults, ConnectionKilledBetweenHeaderAndItems)
{
    spatest::SpaFixture fx;
    runTrials(fx, Fault::KillConnection, trials(4), {});
}

TEST(SaveFaults, ConnectionKilledWhileAddingToTheKeptTotals)
{
    spatest::SpaFixture fx;
    runTrials(fx, Fault::KillConnection, trials(4), {}, Moment::KeptTotals);
}

// A server of this test's own, killed with SIGKILL in the middle of a save
// and started again; crash recovery must roll the save back.
TEST(SaveFaults, ServerKilledBetweenHeaderAndItems)
{
    spatest::OwnServer server(QStringLiteral("/tmp/spasf-XXXXXX"));
    ASSERT_TRUE(server.folderIsValid());
    server.start();
    // Started again as soon as it is gone; the editor meanwhile has its lost
    // connection.
    const auto killServer = [&server] { server.killAndRestart(); };
    {
        spatest::SpaFixture fx;
        runTrials(fx, Fault::KillServer, trials(2), killServer);
    }
    {
        spatest::SpaFixture fx;
        runTrials(fx, Fault::KillServer, trials(2), killServer, Moment::KeptTotals);
    }
}

// --- a conflict: the save rolled back by the server, and tried again

// A real deadlock (1213): a second connection holds the item table, the save
// holds the year's work orders (the numbering's lock) and waits for its first
// item, and then the second connection asks for the year's work orders. The
// second connection has written many rows, so the server rolls the lighter
// save back; the save tries again and stores the work order once, under its
// proposed number, without a word to the user.
// A savepoint of the save gone (1305): the server ended the transaction
// under the save, as a cluster node once did in a race. Here the items'
// first insert reports it, once (the note of it is in a table that no
// rollback takes back); the save tries again and stores the work order once.
TEST(SaveFaults, SavepointGoneIsRetriedAndStoredOnce)
{
    spatest::SpaFixture fx;
    ScriptedDialogs dialogs;
    Workstation ws(fx);
    const host::TProductDesc product = massage(fx);
    fx.connection().execute(QStringLiteral("CREATE TABLE savepointgone (n INT) ENGINE=MyISAM"));
    fx.connection().execute(QStringLiteral(
        "CREATE TRIGGER savepoint_gone BEFORE INSERT ON spadocumentitem FOR EACH ROW "
        "BEGIN IF (SELECT COUNT(*) FROM savepointgone) = 0 THEN INSERT INTO savepointgone VALUES (1); "
        "SIGNAL SQLSTATE '42000' SET MYSQL_ERRNO = 1305, MESSAGE_TEXT = 'SAVEPOINT dataset_apply_updates does not exist'; "
        "END IF; END"));
    const QString comment = QStringLiteral("savepoint gone");
    ws.editNew(comment, product);

    EXPECT_NO_THROW(ws.form().CustomOK->execute());
    EXPECT_EQ(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM savepointgone")).toLongLong(), 1)
        << "the first attempt met the gone savepoint";
    EXPECT_FALSE(ws.form().isVisible());
    const Stored saved = storedFor(fx.params(), comment);
    EXPECT_EQ(saved.headers, 1);
    EXPECT_EQ(saved.itemsOfThem, ItemsPerOrder);
    EXPECT_EQ(saved.orphanItems, 0);
    dialogs.verifyAllShown();
}

TEST(SaveFaults, ConflictIsRetriedAndStoredOnce)
{
    spatest::SpaFixture fx;
    ScriptedDialogs dialogs;
    Workstation ws(fx);
    const host::TProductDesc product = massage(fx);
    const db::ConnectionParams params = fx.params();
    fx.connection().execute(QStringLiteral("CREATE TABLE weight (id INT PRIMARY KEY)"));
    const QString comment = QStringLiteral("conflict");
    ws.editNew(comment, product);
    const QString number = SpaDM->SpaDocumentZQnumber->asString();
    ASSERT_FALSE(number.isEmpty());
    const qint64 editorConnection = fx.scalar(QStringLiteral("SELECT CONNECTION_ID()")).toLongLong();

    enum class Rival { Waiting, Locked, GotTheWorkOrders, WasTheVictim, MissedTheMoment, Failed };
    std::atomic<Rival> rival{Rival::Waiting};
    std::thread other([&] {
        try {
            db::Connection c;
            c.open(params);
            c.begin();
            c.execute(QStringLiteral("INSERT INTO weight WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL "
                                     "SELECT i + 1 FROM n WHERE i < 500) SELECT i FROM n"));
            c.query(ItemTableLock);
            rival = Rival::Locked;
            db::Connection watcher;
            watcher.open(params);
            if (!spatest::waitForStatement(watcher, editorConnection,
                                           QStringLiteral("INFO LIKE 'INSERT INTO `spadocumentitem`%'"),
                                           std::chrono::steady_clock::now() + 60s)) {
                rival = Rival::MissedTheMoment;
                return;
            }
            try {
                c.query(QStringLiteral("SELECT COUNT(*) FROM spadocument FOR UPDATE"));
                rival = Rival::GotTheWorkOrders;
            } catch (const db::DatabaseError &e) {
                rival = e.number() == 1213 ? Rival::WasTheVictim : Rival::Failed;
            }
            c.rollback();
        } catch (const std::exception &e) {
            std::cerr << "rival: " << e.what() << '\n';
            rival = Rival::Failed;
        }
    });
    ASSERT_TRUE(spatest::pollUntil(std::chrono::steady_clock::now() + 60s, [&] { return rival != Rival::Waiting; }));
    ASSERT_EQ(rival.load(), Rival::Locked);

    EXPECT_NO_THROW(ws.form().CustomOK->execute());
    other.join();
    EXPECT_EQ(rival.load(), Rival::GotTheWorkOrders) << "the save was not the deadlock's victim";
    EXPECT_FALSE(ws.form().isVisible());
    const Stored saved = storedFor(params, comment);
    EXPECT_EQ(saved.headers, 1);
    EXPECT_EQ(saved.itemsOfThem, ItemsPerOrder);
    EXPECT_EQ(saved.orphanItems, 0);
    EXPECT_EQ(fx.scalar(QStringLiteral("SELECT number FROM spadocument WHERE comment = :c"),
                        {{QStringLiteral("c"), comment}})
                  .toString(),
              number);
    dialogs.verifyAllShown();
}

// --- the program killed

// The child: saves one new work order on the parent's database when told to.
TEST(SaveFaultChild, DISABLED_Run)
{
    const QString database = qEnvironmentVariable("SPA_FAULT_DB");
    ASSERT_FALSE(database.isEmpty());
    spatest::SpaFixture fx(spatest::TestDatabase::Existing{database});
    ScriptedDialogs dialogs;
    Workstation ws(fx);
    host::TProductDesc product;
    product.Code = QStringLiteral("M1");
    product.Name = QStringLiteral("Masaža");
    product.Price = 12.5;
    product.TaxRate = 20;
    product.ProductID = qEnvironmentVariable("SPA_FAULT_PRODUCT").toLongLong();
    ws.editNew(qEnvironmentVariable("SPA_FAULT_COMMENT"), product);
    std::cout << "READY " << fx.scalar(QStringLiteral("SELECT CONNECTION_ID()")).toLongLong() << std::endl;
    std::string go;
    std::getline(std::cin, go);
    ws.form().CustomApply->execute();
    std::cout << "SAVED" << std::endl;
}

TEST(SaveFaults, ProgramKilledBetweenHeaderAndItems)
{
    spatest::SpaFixture fx;
    const host::TProductDesc product = massage(fx);
    const int count = trials(3);
    for (int i = 0; i < count; ++i) {
        const QString comment = QStringLiteral("killed %1").arg(i);
        SCOPED_TRACE(comment.toStdString());
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SPA_FAULT_DB"), fx.params().database);
        env.insert(QStringLiteral("SPA_FAULT_PRODUCT"), QString::number(product.ProductID));
        env.insert(QStringLiteral("SPA_FAULT_COMMENT"), comment);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_also_run_disabled_tests"),
                     QStringLiteral("--gtest_filter=SaveFaultChild.DISABLED_Run")});
        ASSERT_TRUE(child.waitForStarted());
        qint64 childConnection = 0;
        while (childConnection == 0 && child.waitForReadyRead(30000)) {
            while (child.canReadLine()) {
                const QByteArray line = child.readLine().trimmed();
                if (line.startsWith("READY "))
                    childConnection = line.mid(6).toLongLong();
            }
        }
        ASSERT_GT(childConnection, 0) << "the child did not get ready";

        spatest::RowLock lock(fx.params(), ItemTableLock);
        child.write("go\n");
        child.waitForBytesWritten();
        EXPECT_EQ(waitForBlockedSave(fx.params(), childConnection, comment), 1);
        child.kill();
        child.waitForFinished();
        lock.release();

        // The server rolls the dead program's transaction back once it notices.
        db::Connection c;
        c.open(fx.params());
        spatest::pollUntil(
            std::chrono::steady_clock::now() + 30s,
            [&] {
                return countOf(c, QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = :id"),
                               {{QStringLiteral("id"), childConnection}})
                    == 0;
            },
            10ms);
        const Stored after = storedFor(fx.params(), comment);
        EXPECT_EQ(after.headers, 0);
        EXPECT_EQ(after.allItems, 0);
    }
}

// --- workstations racing for numbers

TEST(SaveFaultChild, DISABLED_Race)
{
    spatest::runRaceWorkstation();
}

TEST(SaveRace, EightWorkstationsSavingAtOnceGetDistinctNumbers)
{
    spatest::SpaFixture fx;
    const host::TProductDesc product = massage(fx);
    QProcessEnvironment env;
    env.insert(QStringLiteral("SPA_RACE_PARTNER"), QString::number(fx.addPartner(QStringLiteral("Kućni račun"))));
    constexpr int Workstations = 8;
    const int perWorkstation = trials(125);
    std::vector<std::unique_ptr<QProcess>> children;
    for (int w = 0; w < Workstations; ++w) {
        children.push_back(spatest::startRaceWorkstation(QStringLiteral("SaveFaultChild.DISABLED_Race"),
                                                         fx.params().database, product.ProductID, perWorkstation,
                                                         env));
        ASSERT_TRUE(children.back()->waitForStarted());
    }
    const spatest::RaceTotals race = spatest::collectRace(children, 240000);
    for (const QString &problem : race.problems)
        ADD_FAILURE() << problem.toStdString();
    EXPECT_EQ(race.finished, Workstations);
    const int saved = race.saved, refused = race.refused, renumbered = race.renumbered, unexpected = race.unexpected;
    std::cout << "work orders saved " << saved << ", refused " << refused << ", given the next free number "
              << renumbered << std::endl;
    const int total = Workstations * perWorkstation;
    EXPECT_EQ(saved, total);
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(unexpected, 0);
    db::Connection &c = fx.connection();
    EXPECT_EQ(countOf(c, QStringLiteral("SELECT COUNT(*) FROM spadocument")), total);
    EXPECT_EQ(countOf(c, QStringLiteral("SELECT COUNT(DISTINCT number) FROM spadocument")), total);
    // No number is skipped either: the ordinals are 1 .. total.
    EXPECT_EQ(countOf(c, QStringLiteral("SELECT MAX(CAST(SUBSTRING_INDEX(number, '/', 1) AS UNSIGNED)) FROM "
                                        "spadocument")),
              total);
    EXPECT_EQ(countOf(c, QStringLiteral("SELECT COUNT(*) FROM spadocument AS d WHERE (SELECT COUNT(*) FROM "
                                        "spadocumentitem AS i WHERE i.spadocumentid = d.spadocumentid) <> 1")),
              0);
    EXPECT_EQ(countOf(c, QStringLiteral("SELECT COUNT(*) FROM spadocumentitem")), total);
    EXPECT_EQ(spatest::keptTotalsDifferences(c), QStringList());
    EXPECT_EQ(countOf(c, QStringLiteral("SELECT CAST(SUM(workorders) AS SIGNED) FROM spapartnertotal")), total);
}

} // namespace
