// Encrypted connections over TCP: servers of the test's own on a loopback
// port, one with a certificate made here by a CA made here, one without
// TLS. The right CA gives an encrypted session; a foreign CA, a certificate
// for another host name or a server without TLS is refused, unless going
// unencrypted is allowed; the socket needs none of it.

#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "tests/support/tlsserver.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

namespace {

using spatest::TcpTestServer;
using Reason = db::TlsError::Reason;

// The server's own view of the session's cipher; empty when unencrypted.
QString sessionCipher(db::Connection &connection)
{
    const db::RowSet rs = connection.query(QStringLiteral("SHOW SESSION STATUS LIKE 'Ssl_cipher'"));
    return rs.rows.empty() ? QString() : rs.rows.front().text(1);
}

// Both servers and the certificates, made once for the whole binary: each
// server costs a data folder and a start.
class TlsServers : public spatest::TlsServersTest
{
protected:
    void SetUp() override
    {
        spatest::TlsServersTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        tls = &*servers->tls;
        plain = &*servers->plain;
        authority = servers->authority;
        foreignAuthority = servers->foreignAuthority;
    }

    // Opens and expects a TlsError of this reason, with the library's text.
    static void expectRefused(const db::ConnectionParams &params, Reason reason)
    {
        db::Connection connection;
        try {
            connection.open(params);
            ADD_FAILURE() << "connected to " << params.host.toStdString() << " although it must be refused";
        } catch (const db::TlsError &e) {
            EXPECT_EQ(e.reason(), reason) << e.what();
            EXPECT_FALSE(e.text().isEmpty());
        }
        EXPECT_FALSE(connection.isConnected());
    }

    TcpTestServer *tls = nullptr;
    TcpTestServer *plain = nullptr;
    spatest::CertificateFiles authority;
    spatest::CertificateFiles foreignAuthority;
};

TEST_F(TlsServers, TheRightAuthorityGivesAnEncryptedSession)
{
    for (const bool allowUnencrypted : {false, true}) {
        db::ConnectionParams params = tls->tcpParams();
        params.sslCa = authority.certificate;
        params.allowUnencrypted = allowUnencrypted; // never a reason to drop TLS the server offers
        db::Connection connection;
        connection.open(params);
        const QString cipher = sessionCipher(connection);
        EXPECT_FALSE(cipher.isEmpty()) << "allowUnencrypted " << allowUnencrypted;
        EXPECT_EQ(connection.tlsCipher(), cipher);

        // A reconnect (after a lost connection) is encrypted again.
        connection.reconnect();
        EXPECT_FALSE(sessionCipher(connection).isEmpty());
    }
}

TEST_F(TlsServers, AnUntrustedOrMisnamedCertificateIsRefused)
{
    struct Case
    {
        const char *what;
        QString host;
        QString ca;
        bool allowUnencrypted;
    };
    const Case cases[] = {
        {"a foreign CA", QStringLiteral("127.0.0.1"), foreignAuthority.certificate, false},
        {"a foreign CA, unencrypted allowed", QStringLiteral("127.0.0.1"), foreignAuthority.certificate, true},
        {"the system's CA store", QStringLiteral("127.0.0.1"), QString(), false},
        {"a host the certificate does not name", QStringLiteral("127.0.0.2"), authority.certificate, false},
        {"a CA file that does not exist", QStringLiteral("127.0.0.1"), authority.certificate + QStringLiteral(".missing"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        db::ConnectionParams params = tls->tcpParams(c.host);
        params.sslCa = c.ca;
        params.allowUnencrypted = c.allowUnencrypted;
        expectRefused(params, Reason::Certificate);
    }
}

TEST_F(TlsServers, AServerWithoutTlsIsRefusedUnlessAllowed)
{
    db::ConnectionParams params = plain->tcpParams();
    params.sslCa = authority.certificate;
    expectRefused(params, Reason::NotOffered);

    params.allowUnencrypted = true;
    db::Connection connection;
    connection.open(params);
    EXPECT_TRUE(connection.tlsCipher().isEmpty());
    EXPECT_TRUE(sessionCipher(connection).isEmpty());
}

TEST_F(TlsServers, TheSocketNeedsNoTls)
{
    for (TcpTestServer *server : {tls, plain}) {
        db::ConnectionParams params = server->socketParams();
        params.sslCa = foreignAuthority.certificate; // not used on the socket
        db::Connection connection;
        connection.open(params);
        EXPECT_TRUE(connection.tlsCipher().isEmpty());
        EXPECT_EQ(connection.query(QStringLiteral("SELECT 1")).rows.size(), 1u);
    }
}

} // namespace
