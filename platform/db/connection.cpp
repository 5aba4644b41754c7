// The connection itself: opening and closing it, its state, and what a
// lost connection does to it. The rest lives in files named by their
// concern (connection_p.h lists them).

#include "connection_p.h"

namespace db {

DatabaseError notOpen()
{
    return DatabaseError(CR_SERVER_GONE_ERROR, QStringLiteral("08003"),
                         QStringLiteral("The database connection is not open"));
}

void Connection::Private::dropHandle()
{
    cache.clear();
    if (mysql) {
        mysql_close(mysql);
        mysql = nullptr;
    }
    if (inTransaction)
        transactionLost = true;
    inTransaction = false;
}

void Connection::Private::ensureReady()
{
    if (!opened)
        throw notOpen();
    if (lost && !reconnects)
        throw DatabaseError(CR_SERVER_LOST, QStringLiteral("08S01"),
                            QStringLiteral("The connection to the server was lost and is not made again"));
    if (lost || !mysql)
        q->reconnect();
}

void Connection::Private::markLost()
{
    if (lost)
        return;
    lost = true;
    if (inTransaction)
        transactionLost = true;
    inTransaction = false;
    emit q->connectionLost();
}

void Connection::Private::raise(unsigned number, const char *sqlState, const char *text)
{
    // The texts may live in the handle's error buffer, which a cluster
    // node's probe overwrites: they are copied first.
    DatabaseError error(number, QString::fromLatin1(sqlState ? sqlState : ""),
                        QString::fromUtf8(text ? text : ""));
    if (cluster)
        error = clusterNodeError(mysql, error);
    if (error.isConnectionLost() || (cluster && endsClusterSession(error)))
        markLost();
    throw error;
}

Connection::Connection(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>(this))
{
}

Connection::~Connection()
{
    close();
}

void Connection::open(const ConnectionParams &params)
{
    const Waiting waiting;
    close();
    d->params = params;
    const std::size_t servers = serverList(params).size();
    d->connectHandle(servers > 0 ? params.firstServer % servers : 0);
    d->opened = true;
    d->statementCount = 0;
    d->lastInsertId = 0;
    d->affectedRows = 0;
    d->transactionLost = false;
    d->defaults.clear();
    emit connected();
}

void Connection::close()
{
    d->dropHandle();
    d->opened = false;
    d->lost = false;
    d->inTransaction = false;
    d->transactionLost = false;
}

bool Connection::isConnected() const
{
    return d->opened && d->mysql && !d->lost;
}

const ConnectionParams &Connection::params() const
{
    return d->params;
}

void Connection::setReconnects(bool reconnects)
{
    d->reconnects = reconnects;
}

void *Connection::nativeHandle() const
{
    return d->mysql;
}

} // namespace db
