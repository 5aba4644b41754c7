#include "eventwaits.h"

#include "platform/db/connection.h"

#include <QApplication>
#include <QCoreApplication>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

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

bool waitUntil(const std::function<bool()> &ready, int limitMs)
{
    QElapsedTimer since;
    since.start();
    while (!ready()) {
        if (since.elapsed() >= limitMs) {
            ADD_FAILURE() << "the awaited moment did not come within " << limitMs << " ms";
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

bool windowShown(const QString &objectName)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == objectName && w->isVisible())
            return true;
    return false;
}

bool statementWaitsOnLock(db::Connection &watcher, const QString &database)
{
    const db::RowSet rows = watcher.query(
        QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST p WHERE p.DB = :db AND "
                       "(p.STATE LIKE 'Waiting for%lock%' OR p.ID IN (SELECT trx_mysql_thread_id FROM "
                       "information_schema.INNODB_TRX WHERE trx_state = 'LOCK WAIT'))"),
        {{QStringLiteral("db"), database}});
    return !rows.rows.empty() && rows.rows.at(0).int64(0) > 0;
}

} // namespace spatest
