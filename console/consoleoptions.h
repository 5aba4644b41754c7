#pragma once

#include "platform/db/connection.h"

#include <QString>
#include <QStringList>

#include <optional>

class QSettings;

namespace console {

// What the command line asked for. Connection options override the settings
// file; everything else exists only on the command line.
struct ConsoleOptions
{
    QStringList modulePaths; // --module PATH, repeatable, loaded after the module folders
    bool noModuleDirs = false; // --no-module-dirs: only the --module files
    QString dataDir;         // --datadir: the private server's data folder
    QString printPdf;        // --print-pdf FILE: print wizard writes PDF there, no window
    QString host;            // --host
    std::optional<unsigned> port; // --port
    QString socket;          // --socket
    QString user;            // --user
    QString database;        // --database
    QString sslCa;           // --ssl-ca FILE: the CA that signed the server's certificate
    bool upgradeSchema = false; // --upgrade-schema: apply the pending schema steps and exit
    // The account commands: at most one of them, and not with --upgrade-schema.
    QString addAccount;      // --add-account NAME (the user part of the account)
    QString removeAccount;   // --remove-account NAME
    bool listAccounts = false; // --list-accounts
    QString accountRole;     // --role: "spa_front_desk" or "spa_manager" (given as front-desk|manager)
    QString accountHost = QStringLiteral("%"); // --account-host: the account's host part
    QString passwordFile;    // --password-file FILE: the new account's password (first line)
    // Commands without a window (the account commands always, and
    // --upgrade-schema with --no-window) read MariaDB's option files:
    QString defaultsFile;    // --defaults-file FILE: only this one
    bool noDefaults = false; // --no-defaults: none
    bool noWindow = false;   // --no-window

    bool accountCommand() const { return !addAccount.isEmpty() || !removeAccount.isEmpty() || listAccounts; }
    bool withoutWindow() const { return accountCommand() || (upgradeSchema && noWindow); }
};

// The option groups of MariaDB's option files that the commands read, in
// the order of the client programs, then the console's own.
QStringList optionFileGroups();

struct ParsedCommandLine
{
    std::optional<ConsoleOptions> options; // empty on an error, on --help or on --version
    QString message;                       // the error, the help text or the version line
    bool help = false;
    bool version = false;
};

// The program's name and version as --version and "O programu" show them;
// the version is the project's, from the build.
QString programName();    // "spa-console"
QString programVersion(); // e.g. "0.1.0"
QString versionLine();    // "spa-console 0.1"

// The base name of the installed menu entry (spa-console.desktop): the
// desktop's task bar matches windows to the entry by it.
inline constexpr char kDesktopFileName[] = "spa-console";

// Gives the application its version, the menu entry's name and the console's
// icon (from the console's resources). Needs the QGuiApplication.
void applyDesktopIdentity();

// Parses the console's arguments (the first one is the program).
ParsedCommandLine parseCommandLine(const QStringList &arguments);

// The database the console works on: the user's private server (the embedded
// default) or a configured one.
struct DatabaseConfig
{
    // True when a server is configured (a host or a socket, in the settings
    // or on the command line); false for the embedded default.
    bool configured = false;
    // Host, port, socket, user and database; never a password: it is asked at
    // login and lives only in memory.
    db::ConnectionParams params;
};

// The settings keys of a configured server, group "database": host (one
// server or a list, as --host takes it), port,
// socket, user, name, sslCa, and allowUnencrypted (true: a server over the
// network that offers no TLS is used unencrypted). A password key, should
// someone add one, is ignored.
DatabaseConfig databaseConfig(const ConsoleOptions &options, const QSettings &settings);

// The database name of the embedded default, and of a configured server
// whose name is not set.
inline constexpr char kDefaultDatabase[] = "spa";

} // namespace console
