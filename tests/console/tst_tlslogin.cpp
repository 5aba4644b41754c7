// The console on a server over the network: the login refuses a server it
// cannot trust, or one without TLS, with one sentence and the library's
// words in the details, and asks no second password; the status line says
// whether the connection is encrypted.

#include "console/consolesession.h"
#include "console/mainwindow.h"
#include "console/securitymodule.h"

#include "tests/support/scripteddialogs.h"
#include "tests/support/tlsserver.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>

#include "tests/console/consoletesthelpers.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The password is captured by value because the function runs later, when the login window opens
// inside Login() or start(), and the argument may be gone by then. The lambda returns nothing, so
// ASSERT_TRUE may leave it early: without a field named "password" the dialog is not accepted.
std::function<void(QDialog &)> typePassword(const QString &password)
{
    return [password](QDialog &dialog) {
        auto *field = dialog.findChild<QLineEdit *>("password");
        ASSERT_TRUE(field);
        field->setText(password);
        dialog.accept();
    };
}

class TlsLogin : public spatest::TlsServersTest
{
protected:
    // The configured server as the console reads it from its settings.
    static console::DatabaseConfig configFor(const spatest::TcpTestServer &server,
                                             const QList<QPair<QString, QVariant>> &settings)
    {
        // The directory is declared before the settings file, so it is destroyed after it:
        // QSettings writes pending values in its destructor and still finds its folder there.
        QTemporaryDir dir;
        QSettings file(dir.filePath("spa-console.conf"), QSettings::IniFormat);
        const db::ConnectionParams params = server.tcpParams();
        file.setValue("database/host", params.host);
        file.setValue("database/port", params.port);
        file.setValue("database/user", params.user);
        file.setValue("database/name", params.database);
        // These come after the server's own values, so a test can replace one of them. The server
        // list test passes its own "database/host", which overwrites the one set above.
        for (const auto &[key, value] : settings)
            file.setValue(key, value);
        return console::databaseConfig({}, file);
    }
};

TEST_F(TlsLogin, AServerThatCannotBeTrustedEndsTheLoginWithOneSentence)
{
    struct Case
    {
        const char *what;
        spatest::TcpTestServer *server;
        QString ca;
        const char *sentence;
        const char *libraryWords;
    };
    // Each case leaves one reason for a refusal. The first server does offer TLS, but the
    // configured CA is not the one that vouches for it. The second gets the right CA and has no
    // TLS to offer.
    const Case cases[] = {
        {"a foreign CA", &*servers->tls, servers->foreignAuthority.certificate,
         "Veza sa serverom baze podataka je odbijena jer njegov sertifikat", "TLS"},
        {"no TLS", &*servers->plain, servers->authority.certificate,
         "server ne nudi šifrovanu vezu", "SSL is required"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const console::DatabaseConfig config = configFor(*c.server, {{"database/sslCa", c.ca}});
        // A fresh module per case, so the second case does not start from the login state of the
        // first.
        auto security = host::makeRef<console::SecurityModule>(config.params, true, nullptr);
        ScriptedDialogs dialogs;
        // The script is laid down before Login(), because the windows open while that call runs.
        dialogs.expectModal("Prijava", typePassword(QLatin1String(spatest::TcpTestServer::kPassword)))
            .expectMessage(ui::MessageKind::Error, c.sentence);
        security->Login(); // another password cannot help: no second login window
        dialogs.verifyAllShown();
        EXPECT_FALSE(security->isLoggedIn());
        // The password window and the error make two. A second request for the password would make
        // three.
        ASSERT_EQ(dialogs.shown().size(), 2u);
        // The error comes after the password window, so it is the last one shown.
        const QString message = dialogs.shown().back().text;
        EXPECT_TRUE(message.contains(c.libraryWords)) << "the library's text in the details: " << message.toStdString();
        // The details quote the library, so the typed password is checked not to have slipped into
        // them.
        EXPECT_FALSE(message.contains(spatest::TcpTestServer::kPassword));
    }
}

TEST_F(TlsLogin, TheStatusLineSaysWhetherTheConnectionIsEncrypted)
{
    struct Case
    {
        const char *what;
        spatest::TcpTestServer *server;
        QList<QPair<QString, QVariant>> settings;
        bool encrypted;
    };
    // The plain server gets no CA here but the explicit permission to go unencrypted. In the test
    // above the same server is refused without that permission.
    const Case cases[] = {
        {"TLS with the CA", &*servers->tls, {{"database/sslCa", servers->authority.certificate}}, true},
        {"no TLS, allowed", &*servers->plain, {{"database/allowUnencrypted", true}}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The administrator's upgrade before the workstation logs in.
            db::Connection admin;
            // The upgrade connects with the server's socketParams(), but it has to prepare the
            // database the console will open, so the name is taken from tcpParams().
            db::ConnectionParams params = c.server->socketParams();
            params.database = c.server->tcpParams().database;
            admin.open(params);
            consoletest::upgradeFor(admin, QStringLiteral(SPA_CONSOLE_FIXTURE_DIR "/libgoodmodule.so"));
        }
        QTemporaryDir dataDir;
        console::ConsoleSession session(
            consoletest::optionsFor(dataDir.filePath("data"), QStringLiteral(SPA_CONSOLE_FIXTURE_DIR "/libgoodmodule.so")),
            configFor(*c.server, c.settings));
        ScriptedDialogs dialogs;
        dialogs.expectModal("Prijava", typePassword(QLatin1String(spatest::TcpTestServer::kPassword)));
        ASSERT_TRUE(session.start());
        dialogs.verifyAllShown();
        db::Connection &connection = *session.security()->GetConnection();
        ASSERT_TRUE(connection.isConnected());
        const QString status = session.mainWindow()->databaseText();
        if (c.encrypted) {
            // The cipher must not be empty before it is looked for: with an empty one the next
            // check would shrink to "šifrovano: " and pass without a cipher name.
            ASSERT_FALSE(connection.tlsCipher().isEmpty());
            EXPECT_TRUE(status.contains("šifrovano: " + connection.tlsCipher())) << status.toStdString();
        } else {
            EXPECT_TRUE(status.contains("NEŠIFROVANA")) << status.toStdString();
        }
        session.shutdown();
    }
}

// Two servers in the list: after the first one's connection is lost, the
// next action goes to the second, and the status line names it.
TEST_F(TlsLogin, TheStatusLineNamesTheServerOfTheListInUse)
{
    // Both servers are upgraded up front, since the session has to find a usable database on the
    // second one after the switch.
    for (spatest::TcpTestServer *server : {&*servers->tls, &*servers->plain}) {
        db::Connection admin;
        db::ConnectionParams params = server->socketParams();
        params.database = server->tcpParams().database;
        admin.open(params);
        consoletest::upgradeFor(admin, QStringLiteral(SPA_CONSOLE_FIXTURE_DIR "/libgoodmodule.so"));
    }
    // The entries carry their own ports, as the two servers listen on different ones. Joined with
    // a comma below, they replace the single host written by configFor().
    const QString first = QStringLiteral("127.0.0.1:%1").arg(servers->tls->port());
    const QString second = QStringLiteral("127.0.0.1:%1").arg(servers->plain->port());
    QTemporaryDir dataDir;
    console::ConsoleSession session(
        consoletest::optionsFor(dataDir.filePath("data"), QStringLiteral(SPA_CONSOLE_FIXTURE_DIR "/libgoodmodule.so")),
        configFor(*servers->tls, {{"database/host", first + ',' + second},
                                  {"database/sslCa", servers->authority.certificate},
                                  {"database/allowUnencrypted", true}}));
    ScriptedDialogs dialogs;
    dialogs.expectModal("Prijava", typePassword(QLatin1String(spatest::TcpTestServer::kPassword)));
    ASSERT_TRUE(session.start());
    dialogs.verifyAllShown();
    // The same reference is used before and after the loss, so the test shows that this one
    // connection object changes servers.
    db::Connection &connection = *session.security()->GetConnection();
    QCoreApplication::processEvents();
    QString status = session.mainWindow()->databaseText();
    EXPECT_TRUE(status.contains("(" + first + ", šifrovano: ")) << status.toStdString();

    // KILL needs the server's own number for this session, and that number has a meaning just on
    // the server that gave it. The killer therefore connects to the TLS server too.
    const qint64 id = connection.query(QStringLiteral("SELECT CONNECTION_ID()")).rows.at(0).int64(0);
    db::Connection killer;
    killer.open(servers->tls->socketParams());
    killer.execute(QStringLiteral("KILL CONNECTION %1").arg(id));
    // The loss is reported once, as an exception from the first query after the kill. The query
    // after it has to succeed, which by then means on the second server.
    EXPECT_THROW(connection.query(QStringLiteral("SELECT 1")), db::DatabaseError);
    EXPECT_EQ(connection.query(QStringLiteral("SELECT 1")).rows.size(), 1u);
    QCoreApplication::processEvents();
    status = session.mainWindow()->databaseText();
    EXPECT_TRUE(status.contains("(" + second + ", NEŠIFROVANA")) << status.toStdString();
    session.shutdown();
}

} // namespace
