// The end of the application during a load beside the interface: endAll()
// ends the running load's whole connection (not only its statement) while
// another client still holds what the load waits for, and every load after
// it stops at once without connecting. endAll() lasts for the rest of the
// process, so this program holds these cases alone, in this order.

#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/ui/backgroundload.h"
#include "tests/support/eventwaits.h"
#include "tests/support/testdatabase.h"

#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {

TEST(BackgroundLoadEnding, EndAllEndsTheRunningLoadsConnectionAndEveryLaterLoadStopsAtOnce)
{
    spatest::TestDatabase database;
    database.connection().execute(QStringLiteral("CREATE TABLE held (id INT PRIMARY KEY)"));
    db::Connection locker;
    locker.open(database.params());
    locker.execute(QStringLiteral("LOCK TABLES held WRITE"));

    std::atomic<qint64> loadConnection{0};
    std::atomic<bool> firstFailed{false}, secondRan{false};
    spatest::WhenReady end([&] { return spatest::statementWaitsOnLock(locker, database.params().database); },
                           [] { ui::BackgroundLoad::endAll(); });
    const auto outcome = ui::BackgroundLoad::run(database.params(), &database.connection(), [&](db::Connection &own) {
        loadConnection = own.query(QStringLiteral("SELECT CONNECTION_ID()")).rows.at(0).int64(0);
        try {
            own.query(QStringLiteral("SELECT * FROM held"));
        } catch (const db::DatabaseError &) {
            firstFailed = true;
        }
        // After KILL QUERY this would run; after KILL CONNECTION it cannot.
        own.query(QStringLiteral("SELECT 1"));
        secondRan = true;
    });
    EXPECT_TRUE(end.done());
    EXPECT_EQ(outcome, ui::BackgroundLoad::Outcome::Stopped);
    EXPECT_TRUE(firstFailed) << "the statement waiting for the lock was not ended";
    EXPECT_FALSE(secondRan) << "the load's connection outlived the end";
    EXPECT_TRUE(ui::BackgroundLoad::ending());
    ASSERT_NE(loadConnection, 0);
    // A killed connection's thread leaves the process list once the server
    // has torn it down, a moment after the kill: the test waits for that.
    const auto listed = [&] {
        return database.connection()
            .query(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = :id"),
                   {{QStringLiteral("id"), qlonglong(loadConnection)}})
            .rows.at(0)
            .int64(0);
    };
    for (QDeadlineTimer limit(spatest::HangLimitMs); listed() != 0 && !limit.hasExpired();)
        QThread::msleep(2);
    EXPECT_EQ(listed(), 0) << "the load's connection is still there";

    // A later load, a write included, runs nothing and connects nowhere.
    std::atomic<int> connected{0};
    ui::BackgroundLoad::setBeforeWorkHook([&](db::Connection &) { ++connected; });
    for (const auto stop : {ui::BackgroundLoad::Stop::Allowed, ui::BackgroundLoad::Stop::NotAllowed}) {
        bool ran = false;
        EXPECT_EQ(ui::BackgroundLoad::run(database.params(), &database.connection(),
                                          [&](db::Connection &) { ran = true; }, nullptr, stop),
                  ui::BackgroundLoad::Outcome::Stopped);
        EXPECT_FALSE(ran);
        EXPECT_FALSE(ui::BackgroundLoad::isRunning());
    }
    ui::BackgroundLoad::setBeforeWorkHook({});
    EXPECT_EQ(connected, 0);
    locker.execute(QStringLiteral("UNLOCK TABLES"));
}

} // namespace
