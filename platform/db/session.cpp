// Opening a session on one server: the client library's options (utf8mb4,
// no silent reconnect, the read and connect timeouts), the handshake, and the
// session's own settings (the lock wait, the role, the database, a cluster
// node's wait for the cluster).

#include "connection_p.h"

#include <QFile>
#include <QRegularExpression>

namespace db {

DatabaseError clientError(MYSQL *m)
{
    return DatabaseError(mysql_errno(m), QString::fromLatin1(mysql_sqlstate(m)),
                         QString::fromUtf8(mysql_error(m)));
}

void Connection::Private::connectTo(const ServerAddress *server)
{
    MYSQL *m = handshake(server);
    bool clusterNode = false;
    try {
        setUpSession(m);
        clusterNode = setUpClusterSession(m);
    } catch (const DatabaseError &) {
        mysql_close(m);
        throw;
    }
    const char *cipher = mysql_get_ssl_cipher(m);
    tlsCipher = cipher ? QString::fromLatin1(cipher) : QString();
    cluster = clusterNode;
    mysql = m;
    lost = false;
}

void Connection::Private::setUpSession(MYSQL *m)
{
    if (params.readTimeoutSeconds > 10) {
        // A row lock held by another user is reported (1205) before the
        // read timeout would take the server for gone.
        const QByteArray lockWait = "SET SESSION innodb_lock_wait_timeout = "
                                  + QByteArray::number(params.readTimeoutSeconds - 10);
        mysql_real_query(m, lockWait.constData(), static_cast<unsigned long>(lockWait.size()));
    }
    if (!params.role.isEmpty()) {
        const QByteArray setRole = roleStatement(params.role);
        const QByteArray database = params.database.toUtf8();
        if (mysql_real_query(m, setRole.constData(), static_cast<unsigned long>(setRole.size())) != 0
            || (!database.isEmpty() && mysql_select_db(m, database.constData()) != 0))
            throw clientError(m);
    }
}

// "SET ROLE `name`" for a name of letters, digits and '_' only; anything
// else never reaches the server.
QByteArray Connection::Private::roleStatement(const QString &role)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]{1,64}$"));
    if (!plain.match(role).hasMatch())
        throw DatabaseError(1064, QStringLiteral("42000"), QStringLiteral("Invalid role name"));
    return "SET ROLE `" + role.toLatin1() + '`';
}

void Connection::setRole(const QString &role)
{
    if (!role.isEmpty())
        execute(QString::fromLatin1(Private::roleStatement(role)));
    else
        execute(QStringLiteral("SET ROLE NONE"));
    d->params.role = role;
}

MYSQL *Connection::Private::connectOnce(const ServerAddress *server, bool tls)
{
    MYSQL *m = mysql_init(nullptr);
    if (!m)
        raise(CR_OUT_OF_MEMORY, "HY000", "Out of memory");
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // A lost connection must surface as an error: a silent reconnect would
    // replay a statement into a fresh session without its transaction.
    my_bool off = 0;
    mysql_options(m, MYSQL_OPT_RECONNECT, &off);
    if (params.readTimeoutSeconds > 0) {
        const unsigned timeout = params.readTimeoutSeconds;
        mysql_options(m, MYSQL_OPT_READ_TIMEOUT, &timeout);
        mysql_options(m, MYSQL_OPT_WRITE_TIMEOUT, &timeout);
    }
    if (params.connectTimeoutSeconds > 0) {
        const unsigned timeout = params.connectTimeoutSeconds;
        mysql_options(m, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    }
    if (tls)
        requireTls(m, QFile::encodeName(params.sslCa));

    const QByteArray host = server ? server->host.toUtf8() : QByteArray();
    const unsigned port = server ? server->port : 0;
    const QByteArray socket = params.socket.toUtf8();
    const QByteArray user = params.user.toUtf8();
    QByteArray password = params.password.toUtf8();
    // With a role to take, the database is chosen once the role is taken:
    // the account may reach it only through the role.
    const QByteArray database = params.role.isEmpty() ? params.database.toUtf8() : QByteArray();
    // CLIENT_FOUND_ROWS: an UPDATE reports the rows it matched, so writing a
    // row back with unchanged values still counts as found.
    MYSQL *ok = mysql_real_connect(m, host.isEmpty() ? nullptr : host.constData(),
                                   user.isEmpty() ? nullptr : user.constData(),
                                   password.isEmpty() ? nullptr : password.constData(),
                                   database.isEmpty() ? nullptr : database.constData(),
                                   port,
                                   host.isEmpty() && !socket.isEmpty() ? socket.constData() : nullptr,
                                   CLIENT_FOUND_ROWS);
    password.fill('\0');
    if (!ok)
        throwConnectFailure(m, tls);
    return m;
}

} // namespace db
