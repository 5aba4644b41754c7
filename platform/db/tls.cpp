// TLS: which servers are reached encrypted (all but the local one), the
// options that require TLS and check the server's certificate, and how a
// failed handshake is told apart (no TLS offered, or a certificate that
// fails its check).

#include "connection_p.h"

#include <algorithm>

namespace db {

bool usesTls(const ServerAddress &server)
{
    return !server.host.isEmpty() && server.host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0;
}

bool usesTls(const ConnectionParams &params)
{
    QString bad;
    const std::vector<ServerAddress> servers = parseServerList(params.host, params.port, &bad);
    if (!bad.isEmpty())
        return true; // never taken for local
    return std::any_of(servers.begin(), servers.end(), [](const ServerAddress &s) { return usesTls(s); });
}

void requireTls(MYSQL *m, const QByteArray &sslCa)
{
    const my_bool on = 1;
    mysql_optionsv(m, MYSQL_OPT_SSL_ENFORCE, &on);
    mysql_optionsv(m, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
    if (!sslCa.isEmpty())
        mysql_optionsv(m, MYSQL_OPT_SSL_CA, sslCa.constData());
}

void throwConnectFailure(MYSQL *m, bool tls)
{
    const DatabaseError error = clientError(m);
    const bool tlsFailed = error.number() == CR_SSL_CONNECTION_ERROR && tls;
    // The handshake was read when the library could tell the server
    // offers no TLS; its capabilities say so.
    unsigned long serverCaps = 0;
    mariadb_get_infov(m, MARIADB_CONNECTION_SERVER_CAPABILITIES, &serverCaps);
    mysql_close(m);
    if (tlsFailed)
        throw TlsError(serverCaps != 0 && !(serverCaps & CLIENT_SSL) ? TlsError::Reason::NotOffered
                                                                    : TlsError::Reason::Certificate,
                       error);
    throw error;
}

MYSQL *Connection::Private::handshake(const ServerAddress *server)
{
    const bool tls = server && usesTls(*server);
    try {
        return connectOnce(server, tls);
    } catch (const TlsError &e) {
        // Allowed explicitly: a server that offers no TLS at all is used
        // unencrypted. A certificate that fails its check never is.
        if (!params.allowUnencrypted || e.reason() != TlsError::Reason::NotOffered)
            throw;
        return connectOnce(server, false);
    }
}

QString Connection::tlsCipher() const
{
    return isConnected() ? d->tlsCipher : QString();
}

} // namespace db
