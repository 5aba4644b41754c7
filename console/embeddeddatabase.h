#pragma once

#include "platform/db/connection.h"

#include <QString>

#include <memory>

namespace db {
class PrivateServer;
}

namespace console {

// The console's working account on the private server ('spa_console'@'localhost').
inline constexpr char kWorkingAccount[] = "spa_console";

// The embedded default: the user's own MariaDB server, started by the console
// when no server is configured and stopped when it exits. No networking; the
// administrator is the OS user's account (socket authentication, made by
// mariadb-install-db), which only applies the schema steps and prepares the
// console's working account. The console works as that account, an ordinary
// manager with exactly a workstation's grants, as on a shared server.
//
// MariaDB 10.11's socket authentication knows only the account named like
// the OS user (IDENTIFIED VIA unix_socket AS 'osuser' is taken but ignored
// before 11.6), so the working account has a password instead: a new random
// one on every start, set by the administrator as its hash, and kept only in
// the console's memory. It never reaches a file, and the socket is in a
// folder only the OS user may enter.
class EmbeddedDatabase
{
public:
    // dataDir empty: defaultDataDir().
    explicit EmbeddedDatabase(const QString &dataDir = {});
    ~EmbeddedDatabase(); // does not stop the server: call stop()

    EmbeddedDatabase(const EmbeddedDatabase &) = delete;
    EmbeddedDatabase &operator=(const EmbeddedDatabase &) = delete;

    // <AppDataLocation>/mariadb.
    static QString defaultDataDir();
    // The prepared data folder that a first start copies (the tables and the
    // demo data in place; made by scripts/make-data-template when the console
    // is built): SPA_DATA_TEMPLATE when set (empty: none), else
    // share/spa/mariadb-template beside the program's folder.
    static QString dataTemplateDir();
    // A short socket path for a data folder, in a folder of the user's own
    // (mode 0700): $XDG_RUNTIME_DIR/spa-console, or /tmp/spa-<uid> when the
    // runtime folder is unset or its path would be too long for a socket.
    // Servers of different data folders get different sockets.
    // Throws db::PrivateServerError when the folder cannot be made private.
    static QString socketPathFor(const QString &dataDir);

    // Starts the server (creating its files on first use) and the database
    // "spa". Throws db::PrivateServerError or db::DatabaseError; a failed
    // start may be tried again once the cause is mended.
    void start();
    // Shuts the server down if this object started it (or found it running).
    void stop();
    bool isStarted() const { return m_started; }

    QString dataDir() const { return m_dataDir; }
    QString socketPath() const { return m_socketPath; }
    // The administrator: socket, OS user, database "spa"; no password.
    db::ConnectionParams adminParams() const;
    // Makes the working account what it must be, over the administrator's
    // connection, once the schema steps made the roles: created when missing
    // (data folders of earlier versions have none), a new password, no grant
    // but spa_manager, which is its default role. Gives its parameters
    // (socket, account, password, database "spa"). Throws db::DatabaseError.
    db::ConnectionParams prepareWorkingAccount(db::Connection &admin) const;

private:
    void createDatabase() const;

    QString m_dataDir;
    QString m_socketPath;
    std::unique_ptr<db::PrivateServer> m_server;
    bool m_started = false;
};

} // namespace console
