// Server lists and failover: the list that ConnectionParams::host names,
// connecting to the first server of it that answers, and moving on to the
// next one after the server in use went away.

#include "connection_p.h"

#include <optional>

namespace db {

namespace {

// One entry, "host", "host:port", "[v6]" or "[v6]:port"; false when it is
// not well formed.
bool parseServer(const QString &entry, unsigned defaultPort, ServerAddress *out)
{
    const QString text = entry.trimmed();
    QString host = text;
    QString port;
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close < 0)
            return false;
        host = text.mid(1, close - 1);
        const QString rest = text.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':')))
                return false;
            port = rest.mid(1);
            if (port.isEmpty())
                return false;
        }
    } else if (text.count(QLatin1Char(':')) == 1) {
        const qsizetype colon = text.indexOf(QLatin1Char(':'));
        host = text.left(colon);
        port = text.mid(colon + 1);
        if (port.isEmpty())
            return false;
    }
    // A bare IPv6 address (more than one colon) keeps the default port.
    if (host.isEmpty() || host.contains(QLatin1Char(' ')))
        return false;
    out->host = host;
    out->port = defaultPort;
    if (!port.isEmpty()) {
        bool ok = false;
        const uint value = port.toUInt(&ok);
        if (!ok || value == 0 || value > 65535)
            return false;
        out->port = value;
    }
    return true;
}

} // namespace

std::vector<ServerAddress> parseServerList(const QString &hosts, unsigned defaultPort, QString *bad)
{
    std::vector<ServerAddress> servers;
    bad->clear();
    if (hosts.trimmed().isEmpty())
        return servers;
    for (const QString &entry : hosts.split(QLatin1Char(','))) {
        ServerAddress server;
        if (!parseServer(entry, defaultPort, &server)) {
            *bad = entry.trimmed().isEmpty() ? QStringLiteral("\"\"") : entry.trimmed();
            break;
        }
        servers.push_back(server);
    }
    return servers;
}

QString ServerAddress::text() const
{
    const QString name = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return port ? name + QLatin1Char(':') + QString::number(port) : name;
}

QString serverListError(const QString &hosts)
{
    QString bad;
    parseServerList(hosts, 0, &bad);
    return bad;
}

std::vector<ServerAddress> serverList(const ConnectionParams &params)
{
    QString bad;
    std::vector<ServerAddress> servers = parseServerList(params.host, params.port, &bad);
    if (!bad.isEmpty())
        throw UsageError(QStringLiteral("Not a server address: \"%1\"").arg(bad));
    return servers;
}

void Connection::Private::connectHandle(std::size_t start)
{
    const std::vector<ServerAddress> servers = serverList(params);
    if (servers.empty()) {
        connectTo(nullptr);
        return;
    }
    // Every server of the list once, from the one asked for; a server that
    // cannot serve gives way to the next. A refused login or a certificate
    // that fails its check stops at once: the next server would be reached
    // with the same account and the same trust.
    std::optional<DatabaseError> last;
    for (std::size_t i = 0; i < servers.size(); ++i) {
        const std::size_t index = (start + i) % servers.size();
        current = index;
        try {
            connectTo(&servers[index]);
            params.firstServer = unsigned(index);
            return;
        } catch (const TlsError &) {
            throw;
        } catch (const DatabaseError &e) {
            if (!e.isServerUnavailable())
                throw;
            last = e;
        }
    }
    throw *last;
}

void Connection::reconnect()
{
    const Waiting waiting;
    if (!d->opened)
        throw notOpen();
    // After a loss the server in use is taken for gone: the next one first.
    const std::size_t start = d->lost ? d->current + 1 : d->current;
    d->dropHandle();
    d->lost = true; // stays lost until a connection is made
    d->connectHandle(start);
    emit connected();
}

QString Connection::server() const
{
    const std::vector<ServerAddress> servers = serverList(d->params);
    return d->current < servers.size() ? servers[d->current].text() : QString();
}

} // namespace db
