#pragma once

// What the tests of encrypted connections share: certificates made with
// openssl in a folder of the test's own, and a private server that listens
// on a loopback TCP port (with or without TLS) and has a password account
// for connections over the network.

#include "platform/db/connection.h"
#include "platform/db/privateserver.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace spatest {

// The openssl program on PATH; empty when it is not installed.
QString opensslProgram();

// A certificate and its private key, as files.
struct CertificateFiles
{
    QString certificate;
    QString key;
};

// Certificate authorities and server certificates signed by them, made with
// openssl in `dir`. Throws std::runtime_error with openssl's output when a
// step fails.
class TestCertificates
{
public:
    explicit TestCertificates(QString dir);
    // A self-signed CA named `name` (its certificate is name.pem).
    CertificateFiles makeAuthority(const QString &name);
    // A server certificate named `name`, signed by `authority`, for the
    // subject alternative names `altNames` ("DNS:localhost,IP:127.0.0.1").
    CertificateFiles makeServer(const QString &name, const CertificateFiles &authority, const QString &altNames);

private:
    void run(const QStringList &arguments) const;
    QString m_dir;
};

// A private server in a temporary folder, listening on a free loopback TCP
// port besides its socket; `extraArgs` for instance its --ssl-* options. Its
// account for TCP connections has a password and all rights on the database
// "tls_test". Stopped when destroyed.
class TcpTestServer
{
public:
    explicit TcpTestServer(const QStringList &extraArgs = {});
    ~TcpTestServer();
    TcpTestServer(const TcpTestServer &) = delete;
    TcpTestServer &operator=(const TcpTestServer &) = delete;

    // Starts the server and creates the account and the database. Throws.
    void start();

    // Over TCP to 127.0.0.1 (or `host`, which must be one the server
    // listens on), with the password.
    db::ConnectionParams tcpParams(const QString &host = QStringLiteral("127.0.0.1")) const;
    // Over the socket, as the OS user.
    db::ConnectionParams socketParams() const;
    unsigned port() const { return m_port; }
    QString folder() const { return m_dir.path(); }

    static constexpr char kUser[] = "spa_tcp";
    static constexpr char kPassword[] = "tls-test-lozinka";
    static constexpr char kDatabase[] = "tls_test";

private:
    QTemporaryDir m_dir;
    QStringList m_extraArgs;
    unsigned m_port = 0;
    std::optional<db::PrivateServer> m_server;
};

// What the TLS tests of a binary share, made once: a CA, a foreign CA, a
// server with a certificate from the CA for localhost and 127.0.0.1 (it also
// listens on 127.0.0.2, which the certificate does not name), and a server
// without TLS. Throws when a step fails; needs openssl.
struct TlsTestServers
{
    TlsTestServers();
    QTemporaryDir certificatesDir;
    CertificateFiles authority;
    CertificateFiles foreignAuthority;
    std::optional<TcpTestServer> tls;
    std::optional<TcpTestServer> plain;
};

// A test fixture whose tests share one TlsTestServers, made when the first
// of them starts; every test skips, saying why, where openssl is missing.
class TlsServersTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!opensslProgram().isEmpty())
            servers = std::make_unique<TlsTestServers>();
    }
    static void TearDownTestSuite() { servers.reset(); }

    void SetUp() override
    {
        if (opensslProgram().isEmpty())
            GTEST_SKIP() << "openssl is not installed (scripts/ensure-deps installs it): "
                            "no certificates can be made for the TLS tests";
        ASSERT_TRUE(servers) << "the test servers did not start";
    }

    static inline std::unique_ptr<TlsTestServers> servers;
};

// A loopback TCP port that nothing listens on at the moment.
unsigned freeLoopbackPort();
// True when each of these loopback TCP ports can be bound at the moment.
bool loopbackPortsFree(unsigned first, unsigned count);

} // namespace spatest
