// Cluster nodes: a node serves only while it is part of the cluster's
// majority and has caught up; one that is not is passed over like a server
// that does not answer. Its session waits for the cluster before each read,
// so a read at one site sees what another site has just saved.

#include "connection_p.h"

#include <mysqld_error.h>

namespace db {

namespace {

// The value (second column) of the first row of a SHOW statement; empty
// when it gives no row.
QByteArray showValue(MYSQL *m, const QByteArray &sql, bool *failed)
{
    QByteArray value;
    *failed = mysql_real_query(m, sql.constData(), static_cast<unsigned long>(sql.size())) != 0;
    if (*failed)
        return value;
    MYSQL_RES *result = mysql_store_result(m);
    if (!result) {
        *failed = mysql_errno(m) != 0;
        return value;
    }
    if (MYSQL_ROW row = mysql_fetch_row(result); row && mysql_num_fields(result) >= 2 && row[1])
        value = row[1];
    mysql_free_result(result);
    return value;
}

// Said when a node is not part of the majority or has not caught up: the
// server is unavailable, and the next one of the list is tried.
DatabaseError nodeNotReady()
{
    return DatabaseError(ER_UNKNOWN_COM_ERROR, QStringLiteral("08S01"),
                         QStringLiteral("WSREP has not yet prepared node for application use"));
}

} // namespace

bool setUpClusterSession(MYSQL *m)
{
    bool failed = false;
    const bool clusterNode = showValue(m, "SHOW VARIABLES LIKE 'wsrep_on'", &failed) == "ON";
    if (failed)
        throw clientError(m);
    if (clusterNode) {
        if (showValue(m, "SHOW STATUS LIKE 'wsrep_ready'", &failed) != "ON")
            throw nodeNotReady();
        const QByteArray syncWait = "SET SESSION wsrep_sync_wait = 1";
        if (mysql_real_query(m, syncWait.constData(), static_cast<unsigned long>(syncWait.size())) != 0)
            throw clientError(m);
    }
    return clusterNode;
}

DatabaseError clusterNodeError(MYSQL *m, DatabaseError error)
{
    // On a node that has lost the majority, a read's wait for the cluster
    // ends in a lock wait timeout: it is the node that cannot serve, not a
    // row another user holds.
    if (error.number() == ER_LOCK_WAIT_TIMEOUT && m) {
        bool failed = false;
        if (showValue(m, "SHOW STATUS LIKE 'wsrep_ready'", &failed) != "ON" && !failed)
            return nodeNotReady();
    }
    return error;
}

bool endsClusterSession(const DatabaseError &error)
{
    // A node losing the majority fails the commit with 1180 and serves
    // nothing more. So does a connection that cannot load a sound trigger
    // any more: a new one can.
    return error.number() == ER_ERROR_DURING_COMMIT || error.isTriggerLoadFailure();
}

bool Connection::isClusterNode() const
{
    return d->opened && d->cluster;
}

} // namespace db
