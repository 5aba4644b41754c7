// Several servers in the host setting: the list is read as typed, the first
// server that answers is used, and after a lost connection the next action
// goes to the next server, with nothing of a cut transaction replayed. The
// two servers are the TCP servers of the TLS tests (one with a certificate,
// one without TLS), which share the account and the database.

#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "tests/support/tlsserver.h"

#include <gtest/gtest.h>

namespace {

using spatest::TcpTestServer;

TEST(ServerList, ListsAreReadAsTyped)
{
    struct Case
    {
        const char *text;
        unsigned defaultPort;
        std::vector<db::ServerAddress> servers;
    };
    const Case cases[] = {
        {"db1", 0, {{"db1", 0}}},
        {"db1", 3310, {{"db1", 3310}}},
        {" db1 , db2:3307,db3 ", 3306, {{"db1", 3306}, {"db2", 3307}, {"db3", 3306}}},
        {"[fd00::3]:3308,::1", 3306, {{"fd00::3", 3308}, {"::1", 3306}}},
        {"", 3306, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        db::ConnectionParams params;
        params.host = QString::fromUtf8(c.text);
        params.port = c.defaultPort;
        EXPECT_TRUE(db::serverListError(params.host).isEmpty());
        EXPECT_EQ(db::serverList(params), c.servers);
    }
    EXPECT_EQ(db::ServerAddress({"fd00::3", 3308}).text(), QStringLiteral("[fd00::3]:3308"));
    EXPECT_EQ(db::ServerAddress({"db1", 0}).text(), QStringLiteral("db1"));

    const std::pair<const char *, const char *> bad[] = {
        {"db1,,db2", "\"\""}, {"db1,", "\"\""}, {"db1:0", "db1:0"}, {"db1:70000", "db1:70000"},
        {"db1:x", "db1:x"},   {"db1:", "db1:"}, {"[::1", "[::1"},   {"[::1]x", "[::1]x"},
        {"a b", "a b"},
    };
    for (const auto &[text, entry] : bad) {
        SCOPED_TRACE(text);
        EXPECT_EQ(db::serverListError(QString::fromUtf8(text)), QString::fromUtf8(entry));
        db::ConnectionParams params;
        params.host = QString::fromUtf8(text);
        EXPECT_THROW(db::serverList(params), db::UsageError);
        EXPECT_TRUE(db::usesTls(params)) << "a list that cannot be read is never taken for local";
    }
}

class ServerLists : public spatest::TlsServersTest
{
protected:
    // Both servers, the one with TLS first; the one without TLS is allowed
    // unencrypted.
    db::ConnectionParams bothServers(unsigned first, unsigned second) const
    {
        db::ConnectionParams params = servers->tls->tcpParams();
        params.host = QStringLiteral("127.0.0.1:%1,127.0.0.1:%2").arg(first).arg(second);
        params.port = 0;
        params.sslCa = servers->authority.certificate;
        params.allowUnencrypted = true;
        return params;
    }

    static void killFromOutside(db::Connection &connection, const TcpTestServer &server)
    {
        const qint64 id = connection.query(QStringLiteral("SELECT CONNECTION_ID()")).rows.at(0).int64(0);
        db::Connection admin;
        admin.open(server.socketParams());
        admin.execute(QStringLiteral("KILL CONNECTION %1").arg(id));
    }

    static QString port(const TcpTestServer &server) { return QStringLiteral("127.0.0.1:%1").arg(server.port()); }
};

TEST_F(ServerLists, TheFirstServerThatAnswersIsUsed)
{
    const unsigned nobody = spatest::freeLoopbackPort();
    db::Connection connection;
    connection.open(bothServers(nobody, servers->tls->port()));
    EXPECT_EQ(connection.server(), port(*servers->tls));
    EXPECT_FALSE(connection.tlsCipher().isEmpty());
    EXPECT_FALSE(connection.isClusterNode());
    // Work beside this connection goes to the same server first.
    EXPECT_EQ(connection.params().firstServer, 1u);
    db::Connection beside;
    beside.open(connection.params());
    EXPECT_EQ(beside.server(), port(*servers->tls));

    // None answers: the last server's error.
    db::Connection none;
    try {
        none.open(bothServers(nobody, spatest::freeLoopbackPort()));
        ADD_FAILURE() << "connected with no server listening";
    } catch (const db::DatabaseError &e) {
        EXPECT_TRUE(e.isServerUnavailable()) << e.what();
    }
}

TEST_F(ServerLists, ACertificateThatFailsItsCheckDoesNotGiveWayToTheNextServer)
{
    db::ConnectionParams params = bothServers(servers->tls->port(), servers->plain->port());
    // 127.0.0.2 is not a name the certificate carries.
    params.host = QStringLiteral("127.0.0.2:%1,127.0.0.1:%2").arg(servers->tls->port()).arg(servers->plain->port());
    db::Connection connection;
    EXPECT_THROW(connection.open(params), db::TlsError);
    EXPECT_FALSE(connection.isConnected());
}

TEST_F(ServerLists, AfterALostConnectionTheNextActionGoesToTheNextServer)
{
    db::Connection connection;
    connection.open(bothServers(servers->tls->port(), servers->plain->port()));
    ASSERT_EQ(connection.server(), port(*servers->tls));
    int connects = 0;
    QObject::connect(&connection, &db::Connection::connected, [&] { ++connects; });
    connection.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS listed (id INT PRIMARY KEY)"));

    // A transaction cut off by the loss is refused, never replayed on the
    // next server.
    connection.begin();
    connection.execute(QStringLiteral("INSERT INTO listed VALUES (1)"));
    killFromOutside(connection, *servers->tls);
    try {
        connection.execute(QStringLiteral("INSERT INTO listed VALUES (2)"));
        ADD_FAILURE() << "the statement after the kill did not fail";
    } catch (const db::DatabaseError &e) {
        EXPECT_TRUE(e.isConnectionLost()) << e.what();
    }
    EXPECT_THROW(connection.commit(), db::DatabaseError);
    EXPECT_EQ(connects, 0) << "nothing reconnects before the next action";

    EXPECT_EQ(connection.query(QStringLiteral("SELECT 1")).rows.size(), 1u);
    EXPECT_EQ(connects, 1);
    EXPECT_EQ(connection.server(), port(*servers->plain));
    EXPECT_TRUE(connection.tlsCipher().isEmpty());
    connection.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS listed (id INT PRIMARY KEY)"));
    EXPECT_EQ(connection.query(QStringLiteral("SELECT COUNT(*) FROM listed")).rows.at(0).int64(0), 0);

    // The list wraps around.
    killFromOutside(connection, *servers->plain);
    EXPECT_THROW(connection.query(QStringLiteral("SELECT 1")), db::DatabaseError);
    EXPECT_EQ(connection.query(QStringLiteral("SELECT COUNT(*) FROM listed")).rows.at(0).int64(0), 0)
        << "the first server's transaction was rolled back with its connection";
    EXPECT_EQ(connection.server(), port(*servers->tls));
    EXPECT_FALSE(connection.tlsCipher().isEmpty());
    connection.execute(QStringLiteral("DROP TABLE listed"));
}

// The server may have stored a transaction whose COMMIT lost its answer:
// the error says the outcome is unknown, unlike a loss before the commit.
TEST_F(ServerLists, ALossDuringTheCommitLeavesItsOutcomeUnknown)
{
    db::Connection connection;
    connection.open(bothServers(servers->tls->port(), servers->plain->port()));
    connection.begin();
    connection.query(QStringLiteral("SELECT 1"));
    killFromOutside(connection, *servers->tls);
    try {
        connection.commit();
        ADD_FAILURE() << "the commit on a killed connection did not fail";
    } catch (const db::CommitOutcomeUnknown &e) {
        EXPECT_TRUE(e.isConnectionLost()) << e.what();
    }
    EXPECT_FALSE(connection.inTransaction());
    connection.rollback(); // what a caller does next: nothing to do, no error
    EXPECT_EQ(connection.query(QStringLiteral("SELECT 1")).rows.size(), 1u);
}

} // namespace
