// Transactions on a connection. A transaction whose connection was lost is
// never committed on the fresh session, and a commit whose reply never came
// is reported as CommitOutcomeUnknown: the server may or may not have
// committed it, and only a look at the data can tell.

#include "connection_p.h"

#include <mysqld_error.h>

namespace db {

void Connection::begin(Isolation isolation)
{
    const Waiting waiting;
    d->ensureReady();
    if (d->inTransaction)
        throw UsageError(QStringLiteral("A transaction is already open"));
    // SET TRANSACTION holds for the next transaction of the session only.
    if (isolation == Isolation::ReadCommitted)
        d->textStatement(QByteArrayLiteral("SET TRANSACTION ISOLATION LEVEL READ COMMITTED"));
    d->textStatement(QByteArrayLiteral("START TRANSACTION"));
    d->inTransaction = true;
    d->transactionLost = false;
}

void Connection::commit()
{
    const Waiting waiting;
    if (d->transactionLost) {
        // Committing on a fresh session would report success for changes the
        // server already rolled back with the lost connection.
        d->transactionLost = false;
        throw DatabaseError(CR_SERVER_LOST, QStringLiteral("HY000"),
                            QStringLiteral("The connection to the database was lost during the "
                                           "transaction; its changes were not saved"));
    }
    if (!d->inTransaction)
        throw UsageError(QStringLiteral("There is no open transaction to commit"));
    // Every reply of the server says whether the session is inside a
    // transaction. A cluster node that rolled the transaction back between
    // two statements (a conflict with another node) has been seen to answer
    // the next ones without an error, each then running on its own: a COMMIT
    // would report success for changes that are gone. Such a transaction is
    // reported as the conflict it was, so that its writer tries again.
    if (d->mysql && !(d->mysql->server_status & SERVER_STATUS_IN_TRANS)) {
        d->inTransaction = false;
        throw DatabaseError(ER_LOCK_DEADLOCK, QStringLiteral("40001"),
                            QStringLiteral("The server ended the transaction before its commit; "
                                           "its changes were not saved"));
    }
    try {
        d->textStatement(QByteArrayLiteral("COMMIT"));
    } catch (const DatabaseError &e) {
        if (e.isConnectionLost())
            throw CommitOutcomeUnknown(e);
        throw;
    }
    d->inTransaction = false;
}

void Connection::rollback()
{
    const Waiting waiting;
    d->transactionLost = false;
    if (!d->inTransaction)
        return; // nothing open, or the server already dropped it with the connection
    d->inTransaction = false;
    d->textStatement(QByteArrayLiteral("ROLLBACK"));
}

bool Connection::inTransaction() const
{
    return d->inTransaction;
}

} // namespace db
