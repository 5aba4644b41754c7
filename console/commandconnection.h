#pragma once

#include "console/consoleoptions.h"

#include "platform/db/connection.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

class QSettings;

namespace console {

class EmbeddedDatabase;

// What a command run without a window did: lines for standard output, or
// the sentence that says why it failed (with the server's words after it)
// for standard error; the exit code is 0 or 1.
struct CommandRun
{
    int exitCode = 0;
    QStringList lines;
    QString error;
};

// A command's failure: one sentence for the user, and the server's words
// when there are any.
class CommandError : public std::runtime_error
{
public:
    explicit CommandError(const QString &sentence, const QString &details = {});
    QString sentence() const { return m_sentence; }
    QString details() const { return m_details; }
    // The sentence, then the details on a line of their own.
    QString text() const;

private:
    QString m_sentence;
    QString m_details;
};

// The administrator's connection of a command run without a window. The
// server and the account come from the command line, then MariaDB's option
// files (see optionFileGroups(); --defaults-file names the only one,
// --no-defaults none), then the console's settings; the password only from
// the option files, or typed on the terminal when the server asks for one
// and standard input is a terminal; socket authentication needs none.
// With no server named anywhere, or with --datadir, it is the private
// server (started here and stopped again), as its administrator.
class CommandConnection
{
public:
    // withDatabase false: no database is chosen (the account commands, whose
    // accounts and roles belong to the whole server).
    CommandConnection(const ConsoleOptions &options, const QSettings &settings, bool withDatabase = true);
    ~CommandConnection(); // close()

    CommandConnection(const CommandConnection &) = delete;
    CommandConnection &operator=(const CommandConnection &) = delete;

    // Connects; throws CommandError, db::DatabaseError or
    // db::PrivateServerError.
    void open();
    // Closes the connection and stops a private server started by open().
    void close();

    db::Connection &connection() { return m_connection; }
    // The parameters in use, the password included (in memory only).
    const db::ConnectionParams &params() const { return m_params; }
    bool isPrivateServer() const { return !m_configured; }
    // The module's database, also when the connection chose none.
    const QString &databaseName() const { return m_databaseName; }

private:
    void resolve(const ConsoleOptions &options, const QSettings &settings);

    db::ConnectionParams m_params;
    bool m_configured = false;
    QString m_dataDir;
    bool m_withDatabase = true;
    QString m_databaseName;
    std::unique_ptr<EmbeddedDatabase> m_embedded;
    db::Connection m_connection;
};

} // namespace console
