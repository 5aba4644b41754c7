// Loads beside the interface keep their worker: its thread, connection and
// prepared statements serve the next load with the same parameters, while a
// connection that was lost, or whose load did not end cleanly, is replaced,
// and a load of other parameters or one started while another runs gets a
// connection of its own.

#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/ui/backgroundload.h"
#include "tests/support/eventwaits.h"
#include "tests/support/testdatabase.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace {

using ui::BackgroundLoad;

qint64 connectionIdOf(db::Connection &own)
{
    return own.query(QStringLiteral("SELECT CONNECTION_ID()")).rows.at(0).int64(0);
}

// The connection id a load ran on.
qint64 loadConnectionId(const spatest::TestDatabase &database, db::Connection &killVia)
{
    qint64 id = 0;
    EXPECT_EQ(BackgroundLoad::run(database.params(), &killVia, [&](db::Connection &own) { id = connectionIdOf(own); }),
              BackgroundLoad::Outcome::Finished);
    return id;
}

bool connectionListed(db::Connection &watcher, qint64 id)
{
    return watcher
               .query(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = :id"),
                      {{QStringLiteral("id"), qlonglong(id)}})
               .rows.at(0)
               .int64(0)
        > 0;
}

// Waits until the server no longer lists the connection (a closed
// connection leaves the list a moment after the client has let it go).
bool waitUntilGone(db::Connection &watcher, qint64 id)
{
    spatest::WhenReady gone([&] { return !connectionListed(watcher, id); }, [] {});
    while (!gone.done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return !connectionListed(watcher, id);
}

class BackgroundLoadWorker : public ::testing::Test
{
protected:
    void SetUp() override
    {
        database.connection().execute(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, v INT)"));
        database.connection().execute(QStringLiteral("INSERT INTO t VALUES (1, 10), (2, 20)"));
    }
    // Each case starts and ends without kept workers.
    void TearDown() override { BackgroundLoad::releaseWorkers(); }

public:
    spatest::TestDatabase database;
    db::Connection &conn() { return database.connection(); }
};

TEST_F(BackgroundLoadWorker, ASecondLoadRunsOnTheSameConnectionWithItsStatementsStillPrepared)
{
    const QString sql = QStringLiteral("SELECT v FROM t WHERE id = :id");
    const auto prepares = [](db::Connection &own) {
        return own.query(QStringLiteral("SHOW SESSION STATUS LIKE 'Com_stmt_prepare'")).rows.at(0).text(1).toLongLong();
    };
    qint64 firstId = 0, secondId = 0, preparedBefore = -1, preparedAfter = -1;
    qint64 values[2] = {};
    ASSERT_EQ(BackgroundLoad::run(database.params(), &conn(), [&](db::Connection &own) {
                  firstId = connectionIdOf(own);
                  values[0] = own.query(sql, {{QStringLiteral("id"), 1}}).rows.at(0).int64(0);
                  preparedBefore = prepares(own);
              }),
              BackgroundLoad::Outcome::Finished);
    ASSERT_EQ(BackgroundLoad::run(database.params(), &conn(), [&](db::Connection &own) {
                  secondId = connectionIdOf(own);
                  values[1] = own.query(sql, {{QStringLiteral("id"), 2}}).rows.at(0).int64(0);
                  preparedAfter = prepares(own);
              }),
              BackgroundLoad::Outcome::Finished);
    EXPECT_NE(firstId, 0);
    EXPECT_EQ(secondId, firstId);
    EXPECT_EQ(values[0], 10);
    EXPECT_EQ(values[1], 20);
    // The status statement itself is prepared once, by the first load; the
    // load's own statement came from the connection's cache.
    EXPECT_EQ(preparedAfter, preparedBefore);
}

// How a load's connection can end up unfit for the next load; the next one
// then runs on a new connection and the old one is gone from the server (an
// open transaction would otherwise keep its locks).
struct SpoiltCase
{
    const char *name;
    // Runs the first load (and whatever spoils its connection after it);
    // sets `id` to the connection the load ran on.
    std::function<void(BackgroundLoadWorker &, db::Connection &killVia, qint64 &id)> spoil;
};

class BackgroundLoadSpoilt : public BackgroundLoadWorker, public ::testing::WithParamInterface<SpoiltCase>
{
};

TEST_P(BackgroundLoadSpoilt, TheNextLoadGetsANewConnection)
{
    qint64 oldId = 0;
    GetParam().spoil(*this, conn(), oldId);
    ASSERT_NE(oldId, 0);

    qint64 newId = 0, value = 0;
    ASSERT_EQ(BackgroundLoad::run(database.params(), &conn(), [&](db::Connection &own) {
                  newId = connectionIdOf(own);
                  value = own.query(QStringLiteral("SELECT v FROM t WHERE id = 1")).rows.at(0).int64(0);
              }),
              BackgroundLoad::Outcome::Finished);
    EXPECT_NE(newId, 0);
    EXPECT_NE(newId, oldId);
    EXPECT_EQ(value, 10);
    EXPECT_TRUE(waitUntilGone(conn(), oldId));
    // Nothing of the old session holds the table: a write of another
    // client goes through at once.
    db::Connection other;
    other.open(database.params());
    other.execute(QStringLiteral("SET SESSION innodb_lock_wait_timeout = 1"));
    EXPECT_EQ(other.execute(QStringLiteral("UPDATE t SET v = 11 WHERE id = 1")), 1u);
}

const SpoiltCase SpoiltCases[] = {
    {"KilledWhileIdle",
     [](BackgroundLoadWorker &fx, db::Connection &killVia, qint64 &id) {
         id = loadConnectionId(fx.database, killVia);
         killVia.execute(QStringLiteral("KILL CONNECTION %1").arg(id));
         EXPECT_TRUE(waitUntilGone(killVia, id));
     }},
    {"LeftATransactionOpen",
     [](BackgroundLoadWorker &fx, db::Connection &killVia, qint64 &id) {
         ASSERT_EQ(BackgroundLoad::run(fx.database.params(), &killVia, [&](db::Connection &own) {
                       id = connectionIdOf(own);
                       own.execute(QStringLiteral("START TRANSACTION"));
                       own.execute(QStringLiteral("UPDATE t SET v = 99 WHERE id = 1"));
                   }),
                   BackgroundLoad::Outcome::Finished);
     }},
    {"Failed",
     [](BackgroundLoadWorker &fx, db::Connection &killVia, qint64 &id) {
         EXPECT_THROW(BackgroundLoad::run(fx.database.params(), &killVia,
                                          [&](db::Connection &own) {
                                              id = connectionIdOf(own);
                                              own.query(QStringLiteral("SELECT * FROM no_such_table"));
                                          }),
                      db::DatabaseError);
     }},
    // Failing after it waited in the event loop: a load held on a lock until
    // the wait was seen, which then fails.
    {"FailedAfterAWait",
     [](BackgroundLoadWorker &fx, db::Connection &killVia, qint64 &id) {
         db::Connection locker;
         locker.open(fx.database.params());
         locker.execute(QStringLiteral("LOCK TABLES t WRITE"));
         spatest::WhenReady release(
             [&] { return spatest::statementWaitsOnLock(locker, fx.database.params().database); },
             [&] { locker.execute(QStringLiteral("UNLOCK TABLES")); });
         EXPECT_THROW(BackgroundLoad::run(fx.database.params(), &killVia,
                                          [&](db::Connection &own) {
                                              id = connectionIdOf(own);
                                              own.query(QStringLiteral("SELECT * FROM t"));
                                              own.query(QStringLiteral("SELECT * FROM no_such_table"));
                                          }),
                      db::DatabaseError);
         EXPECT_TRUE(release.done());
     }},
    {"Stopped",
     [](BackgroundLoadWorker &fx, db::Connection &killVia, qint64 &id) {
         db::Connection locker;
         locker.open(fx.database.params());
         locker.execute(QStringLiteral("LOCK TABLES t WRITE"));
         spatest::WhenReady stop(
             [&] { return spatest::statementWaitsOnLock(locker, fx.database.params().database) && spatest::stopWindowShown(); },
             [] {
                 for (QWidget *top : QApplication::topLevelWidgets()) {
                     if (top->objectName() == QStringLiteral("BackgroundLoadStop") && top->isVisible())
                         top->findChild<QPushButton *>(QStringLiteral("StopButton"))->click();
                 }
             });
         const auto outcome = BackgroundLoad::run(fx.database.params(), &killVia, [&](db::Connection &own) {
             id = connectionIdOf(own);
             own.query(QStringLiteral("SELECT * FROM t"));
         });
         EXPECT_TRUE(stop.done());
         EXPECT_EQ(outcome, BackgroundLoad::Outcome::Stopped);
         locker.execute(QStringLiteral("UNLOCK TABLES"));
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, BackgroundLoadSpoilt, ::testing::ValuesIn(SpoiltCases),
                         [](const ::testing::TestParamInfo<SpoiltCase> &info) { return std::string(info.param.name); });

TEST_F(BackgroundLoadWorker, LoadsOfOtherParametersRunOnTheirOwnConnections)
{
    spatest::TestDatabase second(QStringLiteral("second"));
    const auto databaseOf = [&](const spatest::TestDatabase &target) {
        QString name;
        EXPECT_EQ(BackgroundLoad::run(target.params(), &conn(),
                                      [&](db::Connection &own) {
                                          name = own.query(QStringLiteral("SELECT DATABASE()")).rows.at(0).text(0);
                                      }),
                  BackgroundLoad::Outcome::Finished);
        return name;
    };
    // In turns, so that each finds the other's worker kept.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(databaseOf(database), database.name());
        EXPECT_EQ(databaseOf(second), second.name());
    }
    BackgroundLoad::releaseWorkers();
}

TEST_F(BackgroundLoadWorker, ALoadStartedWhileAnotherRunsGetsAConnectionOfItsOwn)
{
    std::atomic<bool> innerDone{false}, gaveUp{false};
    qint64 outerId = 0, innerId = 0;
    bool innerRan = false;
    // Started from the outer load's event loop, as a timer of a window would.
    QTimer::singleShot(0, [&] {
        innerRan = BackgroundLoad::run(database.params(), &conn(), [&](db::Connection &own) {
                       innerId = connectionIdOf(own);
                       innerDone = true;
                   }) == BackgroundLoad::Outcome::Finished;
    });
    spatest::WhenReady limit([&] { return innerDone.load(); }, [&] { gaveUp = !innerDone; });
    ASSERT_EQ(BackgroundLoad::run(database.params(), &conn(), [&](db::Connection &own) {
                  outerId = connectionIdOf(own);
                  // Ends once the inner load has run beside it (or the hang
                  // limit has passed).
                  while (!innerDone && !gaveUp)
                      std::this_thread::yield();
              }),
              BackgroundLoad::Outcome::Finished);
    EXPECT_TRUE(innerRan);
    EXPECT_TRUE(innerDone);
    EXPECT_NE(innerId, 0);
    EXPECT_NE(innerId, outerId);
    // Both are kept, and the next load takes one of them.
    const qint64 next = loadConnectionId(database, conn());
    EXPECT_TRUE(next == outerId || next == innerId);
}

} // namespace
