#include "eventwaits.h"

#include "platform/db/connection.h"

#include <QApplication>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace spatest {

WhenReady::WhenReady(std::function<bool()> ready, std::function<void()> action, int limitMs)
    : m_ready(std::move(ready)), m_action(std::move(action)), m_limitMs(limitMs)
{
    m_since.start();
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { check(); });
    m_timer.start();
}

WhenReady::~WhenReady()
{
    m_timer.stop();
}

void WhenReady::check()
{
    if (m_done)
        return;
    const bool ready = m_ready();
    if (!ready && m_since.elapsed() < m_limitMs)
        return;
    if (!ready)
        ADD_FAILURE() << "the awaited moment did not come within " << m_limitMs << " ms";
    // Stopped first: the action may run a nested event loop of its own.
    m_done = true;
    m_timer.stop();
    m_action();
}

bool windowShown(const QString &objectName)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == objectName && w->isVisible())
            return true;
    return false;
}

namespace {

// A transaction of InnoDB as the engine's status tells it at this moment.
// (information_schema.INNODB_TRX is a cache that the server refreshes only
// after it has gone unread for a tenth of a second, which tests polling it
// at once can keep from ever happening.)
struct InnodbTransaction
{
    qint64 connectionId = 0;
    bool waitsForLock = false;
};

std::vector<InnodbTransaction> innodbTransactions(db::Connection &watcher)
{
    const db::RowSet status = watcher.query(QStringLiteral("SHOW ENGINE INNODB STATUS"));
    std::vector<InnodbTransaction> found;
    if (status.rows.empty())
        return found;
    const QString text = status.rows.front().text(2);
    // "MariaDB thread id" on MariaDB, "MySQL thread id" on MySQL.
    static const QRegularExpression thread(QStringLiteral("(?:MariaDB|MySQL) thread id (\\d+)"));
    const QStringList blocks = text.split(QStringLiteral("---TRANSACTION "));
    for (qsizetype i = 1; i < blocks.size(); ++i) {
        const QString &block = blocks.at(i);
        const QRegularExpressionMatch id = thread.match(block);
        if (!id.hasMatch())
            continue;
        InnodbTransaction trx;
        trx.connectionId = id.captured(1).toLongLong();
        trx.waitsForLock = block.contains(QLatin1String("LOCK WAIT"));
        found.push_back(trx);
    }
    return found;
}

} // namespace

bool statementWaitsOnLock(db::Connection &watcher, const QString &database)
{
    const db::RowSet onDatabase = watcher.query(
        QStringLiteral("SELECT ID, STATE FROM information_schema.PROCESSLIST WHERE DB = :db"),
        {{QStringLiteral("db"), database}});
    QSet<qint64> ids;
    for (const db::Record &row : onDatabase.rows) {
        if (row.text(1).startsWith(QLatin1String("Waiting for")) && row.text(1).contains(QLatin1String("lock")))
            return true;
        ids.insert(row.int64(0));
    }
    for (const InnodbTransaction &trx : innodbTransactions(watcher))
        if (trx.waitsForLock && ids.contains(trx.connectionId))
            return true;
    return false;
}

bool connectionWaitsOnRowLock(db::Connection &watcher, qint64 connectionId)
{
    for (const InnodbTransaction &trx : innodbTransactions(watcher))
        if (trx.waitsForLock && trx.connectionId == connectionId)
            return true;
    return false;
}

} // namespace spatest
