#pragma once

// What the fault tests share: a private server of the test's own that can be
// killed and started again, rows held locked from a second connection, and
// the polling that waits for a statement of the module to block on them.

#include "platform/db/connection.h"
#include "platform/db/privateserver.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <optional>

namespace spatest {

// The first column of the first row of a statement's result.
qint64 countOf(db::Connection &connection, const QString &sql, const db::Params &params = {});

// A private server in a temporary folder of its own. Once started, and for as
// long as this lives, SPA_TEST_SOCKET points at it, so the fixtures made
// meanwhile put their databases there; it is stopped and SPA_TEST_SOCKET
// put back when this is destroyed.
class OwnServer final
{
public:
    // `folderTemplate` as for QTemporaryDir, e.g. "/tmp/name-XXXXXX".
    explicit OwnServer(const QString &folderTemplate);
    ~OwnServer();
    OwnServer(const OwnServer &) = delete;
    OwnServer &operator=(const OwnServer &) = delete;

    bool folderIsValid() const { return m_dir.isValid(); }
    // Starts the server (throws db::PrivateServerError) and points
    // SPA_TEST_SOCKET at it.
    void start();
    // Kills the server with SIGKILL and starts it again as soon as it is
    // gone; its clients meanwhile lose their connections. Throws when the
    // server has no pid file.
    void killAndRestart();

private:
    QTemporaryDir m_dir;
    std::optional<db::PrivateServer> m_server;
    QByteArray m_previousSocket;
    bool m_started = false;
};

// Holds the rows that `selectForUpdate` (a SELECT ... FOR UPDATE) reads
// locked, from a transaction on a connection of its own, until released.
class RowLock final
{
public:
    RowLock(const db::ConnectionParams &params, const QString &selectForUpdate, const db::Params &values = {});
    ~RowLock() { release(); }
    RowLock(const RowLock &) = delete;
    RowLock &operator=(const RowLock &) = delete;

    // Rolls the transaction back; a lock whose server is gone went with it.
    void release();

private:
    db::Connection m_connection;
    bool m_held = true;
};

using Deadline = std::chrono::steady_clock::time_point;

// Asks `done` every `interval` until it says yes (true) or the deadline has
// passed (false); it is asked once more before the deadline counts.
bool pollUntil(Deadline deadline, const std::function<bool()> &done,
               std::chrono::milliseconds interval = std::chrono::milliseconds(5));

// Waits until the connection with this id runs a statement for which
// `condition` (on the columns of information_schema.PROCESSLIST, such as
// STATE and INFO) holds; false when it has not by the deadline.
bool waitForStatement(db::Connection &watcher, qint64 connectionId, const QString &condition, Deadline deadline);

} // namespace spatest
