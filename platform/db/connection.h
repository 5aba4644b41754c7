#pragma once

#include "errors.h"
#include "types.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace db {

struct ConnectionParams
{
    // Empty: connect through the unix socket. Otherwise one server or a list
    // of them, "db1,db2:3307,[fd00::3]:3308": connecting takes the first
    // that answers, and after a lost connection the next one (see
    // serverList).
    QString host;
    unsigned port = 0; // of the servers that name none; 0: the client library's default
    QString socket;    // unix socket path, used when host is empty
    QString user;
    QString password;  // kept in memory only; never logged or shown
    QString database;
    // A server that sends nothing for this long is taken as gone (the
    // lost-connection error), instead of freezing the caller. 0: wait forever.
    unsigned readTimeoutSeconds = 30;
    // Over TCP (see usesTls) the connection is encrypted and the server's
    // certificate is checked, against its host name and against this CA
    // file; empty: the system's CA store.
    QString sslCa;
    // Connect unencrypted to a server that offers no TLS (an administrator's
    // explicit choice for a trusted network). A server that offers TLS is
    // still used encrypted, with its certificate checked.
    bool allowUnencrypted = false;
    // A role of the account that the session takes at every connect
    // (SET ROLE), so that connections opened with these parameters for work
    // beside the interface act with the same rights. Empty: the account's
    // default role. Only letters, digits and '_'.
    QString role;
    // Connecting to a server that does not answer gives up after this long
    // and tries the next one of the list. 0: the system's own limit.
    unsigned connectTimeoutSeconds = 10;
    // The position in the server list tried first (the server in use, in
    // the parameters a connection hands out for work beside it).
    unsigned firstServer = 0;
};

// One entry of a server list.
struct ServerAddress
{
    QString host;
    unsigned port = 0; // 0: the client library's default

    // "host" or "host:port"; an IPv6 address in brackets.
    QString text() const;
    bool operator==(const ServerAddress &) const = default;
};

// The servers that params.host lists, in order, each with its own port or
// params.port; empty for the unix socket. Throws a UsageError naming the
// entry when the list is not well formed (see serverListError).
std::vector<ServerAddress> serverList(const ConnectionParams &params);

// Empty when the text is a well-formed server list ("a", "a:3307",
// "a,b:3307,[::1]:3308"); otherwise the first entry that is not (an empty
// entry, a port that is not 1 to 65535, an unclosed bracket).
QString serverListError(const QString &hosts);

// True when the parameters lead over the network, where the connection must
// be encrypted: a host other than "localhost" (which the client library
// takes for the local unix socket) in the list.
bool usesTls(const ConnectionParams &params);
bool usesTls(const ServerAddress &server);

// Named statement parameters (":name" in the statement text). Values are bound
// as typed values over the binary protocol, never spliced into the text:
// qlonglong/int -> integer, double -> double, QString -> text, QDateTime/QDate
// -> date-time, an invalid QVariant (or null one) -> NULL.
class Params
{
public:
    Params() = default;
    Params(std::initializer_list<std::pair<QString, QVariant>> values);

    Params &set(const QString &name, const QVariant &value); // name without ':'
    bool contains(const QString &name) const;
    QVariant value(const QString &name) const;
    const std::vector<std::pair<QString, QVariant>> &items() const { return m_items; }
    bool isEmpty() const { return m_items.empty(); }

private:
    std::vector<std::pair<QString, QVariant>> m_items;
    // Case-folded name -> position in m_items, so that statements with
    // thousands of parameters (multi-row inserts) bind in linear time.
    QHash<QString, std::size_t> m_index;
};

// The statement text with ":name" placeholders turned into "?", and the order
// in which the names occur. Quoted strings, backquoted names and comments are
// left alone; "::" is not a placeholder.
struct ParsedStatement
{
    QByteArray sql;
    std::vector<QString> names;
};
ParsedStatement parseNamedParameters(const QString &sql);

// One connection to a MySQL/MariaDB server over libmariadb, utf8mb4.
// Statements run as server-side prepared statements over the binary protocol.
// Errors are thrown as DatabaseError. A lost connection is reported as an error
// once; the next statement reconnects explicitly (nothing is replayed).
class Connection : public QObject
{
    Q_OBJECT
public:
    explicit Connection(QObject *parent = nullptr);
    ~Connection() override;

    // Connects to the first server of the list that answers (see
    // ConnectionParams::firstServer); throws the DatabaseError of the last
    // one tried when none does.
    void open(const ConnectionParams &params);
    void close();
    bool isConnected() const;                  // open and not known to be lost
    // The parameters of open(), with firstServer set to the server in use,
    // so that a connection opened with them goes to the same server.
    const ConnectionParams &params() const;
    // The server in use or last used ("host:port"); empty over the unix
    // socket.
    QString server() const;
    // True when the server in use (or last used, after a loss) is a node of
    // a synchronous cluster (wsrep on).
    // Its session then waits, before each read, until the node has applied
    // every change committed anywhere in the cluster before the read
    // (wsrep_sync_wait), so a read at one site sees what another site has
    // just saved.
    bool isClusterNode() const;
    // Takes the role now (SET ROLE) and at every reconnect; empty: none.
    // Throws a DatabaseError when the account does not hold it.
    void setRole(const QString &role);
    // Whether a statement after a lost connection first reconnects (the
    // default) or fails with the lost connection's error. Work whose
    // connection may be ended from outside, and must then end with it,
    // turns it off.
    void setReconnects(bool reconnects);
    // Re-establishes a connection with the same parameters: after a lost
    // connection with the next server of the list, otherwise with the one
    // in use (or the next that answers).
    void reconnect();

    // Runs a statement that returns no rows; gives the number of affected rows.
    quint64 execute(const QString &sql, const Params &params = {});
    // Runs a statement without parameters as plain text, without preparing
    // it (scripts of DDL); gives the number of affected rows.
    quint64 executeText(const QString &sql);
    // Runs a statement and fetches all its rows with column metadata.
    RowSet query(const QString &sql, const Params &params = {});
    // The same with only the named columns of the result, in that order
    // (matched by name, case-insensitively; a name the result lacks is left
    // out): the rows as a dataset of those fields keeps them
    // (Dataset::rowColumns), without the columns it would drop. No names:
    // every column.
    RowSet query(const QString &sql, const Params &params, const QStringList &columns);
    // Streams the rows to a callback instead of keeping them (benchmarks,
    // large scans). Returns the column metadata.
    std::vector<ColumnInfo> queryEach(const QString &sql, const Params &params,
                                      const std::function<void(const Record &)> &row);
    // Column metadata of a statement without fetching its rows.
    std::vector<ColumnInfo> describe(const QString &sql, const Params &params = {});

    // Default values of a table's columns (information_schema), by column
    // name; columns without a default are absent. Cached per table.
    std::vector<std::pair<QString, QVariant>> columnDefaults(const QString &table);

    quint64 lastInsertId() const;
    quint64 affectedRows() const;

    // The TLS cipher of the open connection (e.g. "TLS_AES_256_GCM_SHA384");
    // empty when the connection is not encrypted (the unix socket, or a
    // server allowed to go without TLS).
    QString tlsCipher() const;

    // The isolation of one transaction: the server's (REPEATABLE READ), or
    // READ COMMITTED, whose locking reads lock the rows they find and no
    // gaps between them.
    enum class Isolation { Default, ReadCommitted };
    void begin(Isolation isolation = Isolation::Default);
    void commit();
    void rollback();
    bool inTransaction() const;

    // Number of statements run since the connection was opened (tests count
    // round trips with it).
    quint64 statementCount() const;

    // The raw client handle (MYSQL *), for benchmarks that compare with the
    // plain client library. Null when not open.
    void *nativeHandle() const;

    // Told true when any connection of the process starts waiting for the
    // server (connecting, a statement, a transaction step) and false when
    // the outermost wait ends, on the thread that waits. The user interface
    // shows its busy cursor with it. Set once at start-up.
    using WaitObserver = std::function<void(bool waiting)>;
    static void setWaitObserver(WaitObserver observer);

signals:
    void connectionLost();
    // A connection was made (open, or a reconnect after a loss); server()
    // tells where.
    void connected();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace db
