#pragma once

// Internals shared by the files of the connection (connection.cpp and the
// files named by the concern they hold: statements, transaction, serverlist,
// session, tls, cluster, waiting, columndefaults). Not part of the public
// interface.

#include "connection.h"
#include "statementbuffers_p.h"

#include <errmsg.h>
#include <mysql.h>

#include <list>
#include <memory>

namespace db {

constexpr std::size_t StatementCacheSize = 32;

// A prepared statement and the parameter names of its text, kept in the
// connection's cache.
struct Statement
{
    QString sql;
    std::vector<QString> names;
    MYSQL_STMT *stmt = nullptr;
    bool busy = false;

    Statement() = default;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    // Safe after the connection closed: the client library detaches its
    // statements then, and closing only frees the handle.
    ~Statement()
    {
        if (stmt)
            mysql_stmt_close(stmt);
    }
};
using StatementPtr = std::shared_ptr<Statement>;

// Marks a statement in use for one run, so that a statement run from inside a
// row callback never reuses a handle whose rows are still being read.
class Lease
{
public:
    explicit Lease(StatementPtr s)
        : m_s(std::move(s))
    {
        m_s->busy = true;
    }
    ~Lease() { m_s->busy = false; }
    Lease(const Lease &) = delete;
    Lease &operator=(const Lease &) = delete;
    Statement *operator->() const { return m_s.get(); }
    MYSQL_STMT *stmt() const { return m_s->stmt; }

private:
    StatementPtr m_s;
};

// Marks the outermost wait of this thread for the wait observer
// (Connection::setWaitObserver): every public call that may wait for the
// server holds one.
class Waiting
{
public:
    Waiting();
    ~Waiting();
    Waiting(const Waiting &) = delete;
    Waiting &operator=(const Waiting &) = delete;
};

// A statement on a connection that is not open fails like one whose server
// went away (SQLSTATE 08003: connection does not exist).
DatabaseError notOpen();
// The error the client library holds for the handle.
DatabaseError clientError(MYSQL *m);

// The entries of a server list, each with its own port or defaultPort;
// *bad gets the first entry that is not well formed (then the list is
// incomplete).
std::vector<ServerAddress> parseServerList(const QString &hosts, unsigned defaultPort, QString *bad);

// TLS required on the handle, with the server's certificate checked against
// the CA file (the system's store when empty) and against the host name.
void requireTls(MYSQL *m, const QByteArray &sslCa);
// Closes a handle whose connect failed and throws its error: a TlsError
// when a required TLS handshake failed, saying whether the server offers no
// TLS or its certificate failed the check.
[[noreturn]] void throwConnectFailure(MYSQL *m, bool tls);

// Sets up the session of a cluster node (it waits for the cluster before
// each read); false when the server is no cluster node. Throws the error of
// a server unavailable when the node is not ready to serve.
bool setUpClusterSession(MYSQL *m);
// The error of a statement on a cluster node, told apart: a lock wait
// timeout on a node that has lost the majority is the node's, not a row's.
DatabaseError clusterNodeError(MYSQL *m, DatabaseError error);
// True when the error leaves the node unable to serve this session: the
// next action goes to another node.
bool endsClusterSession(const DatabaseError &error);

struct Connection::Private
{
    explicit Private(Connection *owner)
        : q(owner)
    {
    }

    Connection *q;
    ConnectionParams params;
    MYSQL *mysql = nullptr;
    bool opened = false; // open() succeeded and close() was not called since
    bool lost = false;
    bool reconnects = true;
    bool inTransaction = false;
    bool transactionLost = false;
    quint64 lastInsertId = 0;
    quint64 affectedRows = 0;
    quint64 statementCount = 0;
    QString tlsCipher; // of the current handle; empty: unencrypted
    std::size_t current = 0; // position of the server in use in the list
    bool cluster = false;    // the server in use is a cluster node
    std::list<StatementPtr> cache; // most recently used first
    QHash<QString, std::vector<std::pair<QString, QVariant>>> defaults;

    // Connects to the first server that answers, from the list's position
    // start on; throws.
    void connectHandle(std::size_t start);
    // Connects to one server (null: the unix socket) and sets the session
    // up; throws.
    void connectTo(const ServerAddress *server);
    // The handshake with one server: with TLS over the network, and without
    // it only where allowed and the server offers none; throws.
    MYSQL *handshake(const ServerAddress *server);
    // One connection attempt, with TLS required or without any; throws.
    MYSQL *connectOnce(const ServerAddress *server, bool tls);
    // The session's settings: the lock wait shorter than the read timeout,
    // the role and then the database; throws.
    void setUpSession(MYSQL *m);
    static QByteArray roleStatement(const QString &role);

    void dropHandle();
    void ensureReady();
    void markLost();
    [[noreturn]] void raise(unsigned number, const char *sqlState, const char *text);
    [[noreturn]] void raise(MYSQL *m) { raise(mysql_errno(m), mysql_sqlstate(m), mysql_error(m)); }
    // An error that arrives while rows are read is recorded on the connection
    // only, not on the statement.
    [[noreturn]] void raise(MYSQL_STMT *s)
    {
        if (mysql_stmt_errno(s) == 0 && mysql && mysql_errno(mysql) != 0)
            raise(mysql);
        if (mysql_stmt_errno(s) == 0)
            raise(CR_UNKNOWN_ERROR, "HY000", "Unknown error from the database client library");
        raise(mysql_stmt_errno(s), mysql_stmt_sqlstate(s), mysql_stmt_error(s));
    }

    StatementPtr prepare(const QString &sql);
    StatementPtr acquire(const QString &sql);
    void run(const Lease &s, const Params &params);
    std::vector<ColumnInfo> columns(MYSQL_STMT *stmt, std::vector<OutputSpec> *specs = nullptr);
    void textStatement(const QByteArray &sql);

    template<typename Sink>
    std::vector<ColumnInfo> fetch(const QString &sql, const Params &params, bool buffered,
                                  const Sink &sink, const QStringList *only = nullptr);
};

} // namespace db
