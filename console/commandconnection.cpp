/*
 * Finds the server for a command run without a window and holds the administrator's connection to
 * it. The constructor fixes the parameters once, merging the command line, the option files and
 * the settings. open() then takes one of two paths: it starts the private server and adopts that
 * server's parameters, or it connects with the merged ones and may ask once for a password.
 * close() undoes this in reverse order, and the destructor runs it too. A refused login becomes a
 * CommandError, while other database errors pass through unchanged.
 */
#include "console/commandconnection.h"

#include "console/embeddeddatabase.h"
#include "console/terminal.h"

#include "platform/db/errors.h"
#include "platform/db/optionfiles.h"
#include "platform/db/privateserver.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

namespace console {

namespace {

// The server's answers to a wrong account or password.
constexpr unsigned kAccessDenied = 1045;
constexpr unsigned kAccessDeniedNoPassword = 1698;

QString where(const db::ConnectionParams &params)
{
    // Called only after a failed login to a configured server, where resolve() found a host or a
    // socket, so the name put into the message is not empty.
    return params.host.isEmpty() ? params.socket : params.host;
}

} // namespace

// what() carries the sentence alone; the server's words are reached only through details() or
// text().
CommandError::CommandError(const QString &sentence, const QString &details)
    : std::runtime_error(sentence.toStdString())
    , m_sentence(sentence)
    , m_details(details)
{
}

QString CommandError::text() const
{
    return m_details.isEmpty() ? m_sentence : m_sentence + QLatin1Char('\n') + m_details;
}

CommandConnection::CommandConnection(const ConsoleOptions &options, const QSettings &settings, bool withDatabase)
    : m_dataDir(options.dataDir)
    , m_withDatabase(withDatabase)
{
    // resolve() reads m_withDatabase, so it has to run after the member initializers.
    resolve(options, settings);
}

CommandConnection::~CommandConnection()
{
    try {
        close();
    } catch (...) {
        // A private server that does not stop is reported by close() to a
        // caller that asks; a destructor has nobody to tell.
    }
}

void CommandConnection::resolve(const ConsoleOptions &options, const QSettings &settings)
{
    // A file named explicitly must be readable, or the command stops before it tries any server.
    // The check also applies with --no-defaults, although the file is then not read.
    if (!options.defaultsFile.isEmpty() && !QFileInfo(options.defaultsFile).isReadable())
        throw CommandError(QCoreApplication::translate("CommandConnection", "Datoteka opcija %1 ne može da se pročita.")
                               .arg(options.defaultsFile));
    // --no-defaults wins over --defaults-file, and a named file replaces the default ones instead
    // of adding to them.
    const QStringList files = options.noDefaults ? QStringList()
                              : options.defaultsFile.isEmpty() ? db::defaultOptionFiles()
                                                               : QStringList{options.defaultsFile};
    const std::map<QString, QString> fromFiles = db::readOptionFiles(files, optionFileGroups());
    const auto file = [&](const char *name) {
        const auto found = fromFiles.find(QLatin1String(name));
        return found == fromFiles.end() ? QString() : found->second;
    };
    // The first value that is not empty wins, so an empty option counts as not given. With no
    // --host, host=db1 in an option file and database/host=db2 in the settings, the result is db1.
    // The two key names are separate because they can differ, as with ssl-ca and sslCa.
    const auto pick = [&](const QString &option, const char *fileName, const char *settingsKey) {
        if (!option.isEmpty())
            return option;
        if (const QString value = file(fileName); !value.isEmpty())
            return value;
        return settings.value(QLatin1String("database/") + QLatin1String(settingsKey)).toString();
    };
    m_params.host = pick(options.host, "host", "host");
    // QSettings reads an unquoted db1,db2 as a string list, and toString() on a list of several
    // entries gives an empty text. The list is joined back to "db1,db2", but only when neither the
    // command line nor an option file named a host.
    if (options.host.isEmpty() && file("host").isEmpty()
        && settings.value(QStringLiteral("database/host")).userType() == QMetaType::QStringList)
        m_params.host = settings.value(QStringLiteral("database/host")).toStringList().join(QLatin1Char(','));
    m_params.socket = pick(options.socket, "socket", "socket");
    m_params.user = pick(options.user, "user", "user");
    m_params.database = pick(options.database, "database", "name");
    m_params.sslCa = pick(options.sslCa, "ssl-ca", "sslCa");
    m_params.allowUnencrypted = settings.value(QStringLiteral("database/allowUnencrypted"), false).toBool();
    // toUInt() gives 0 when no port is named or the text is not a number.
    m_params.port = options.port ? *options.port
                                 : pick(QString(), "port", "port").toUInt();
    m_params.password = file("password");
    if (m_params.database.isEmpty())
        m_params.database = QString::fromLatin1(kDefaultDatabase);
    // Saved after the default name is filled in and before the parameter is cleared, so
    // databaseName() has a name even when the connection chooses no database.
    m_databaseName = m_params.database;
    if (!m_withDatabase)
        m_params.database.clear();
    if (m_params.user.isEmpty())
        m_params.user = db::PrivateServer::osUserName();
    // --datadir selects the private server even when a host is named. A user, port or database
    // alone does not make a server configured.
    m_configured = options.dataDir.isEmpty() && (!m_params.host.isEmpty() || !m_params.socket.isEmpty());
}

void CommandConnection::open()
{
    // The private server's own parameters replace everything resolve() merged, the database name
    // included. The object is stored in m_embedded before it starts, so if connecting fails,
    // close() still finds it and stops it.
    if (!m_configured) {
        m_embedded = std::make_unique<EmbeddedDatabase>(m_dataDir);
        m_embedded->start();
        m_params = m_embedded->adminParams();
        m_databaseName = m_params.database;
        if (!m_withDatabase)
            m_params.database.clear();
        m_connection.open(m_params);
        return;
    }
    try {
        m_connection.open(m_params);
    } catch (const db::DatabaseError &error) {
        const bool refused = error.number() == kAccessDenied || error.number() == kAccessDeniedNoPassword;
        // The password is asked for only when the login was refused, none had been tried, and
        // someone can type it. Otherwise a refusal is explained in a CommandError, and an error
        // such as an unreachable server is rethrown as it came.
        if (!refused || !m_params.password.isEmpty() || !standardInputIsTerminal()) {
            if (refused)
                throw CommandError(
                    QCoreApplication::translate("CommandConnection",
                                                "Server %1 nije primio prijavu naloga %2. Lozinku dajte u datoteci "
                                                "opcija (--defaults-file, grupa [client] ili [spa-console]) ili je "
                                                "upišite na terminalu, ili se prijavite nalogom koji ulazi preko soketa.")
                        .arg(where(m_params), m_params.user),
                    QStringLiteral("%1 (%2)").arg(error.text()).arg(error.number()));
            throw;
        }
        const std::optional<QString> password = readHiddenLine(
            QCoreApplication::translate("CommandConnection", "Lozinka naloga %1 na serveru %2: ").arg(m_params.user, where(m_params)));
        // Only a missing line ends the command here; an empty line is a value and is tried as the
        // password.
        if (!password)
            throw CommandError(QCoreApplication::translate("CommandConnection", "Lozinka nije upisana."));
        m_params.password = *password;
        try {
            m_connection.open(m_params);
        } catch (const db::DatabaseError &again) {
            // There is one attempt with the typed password; a second refusal ends the command
            // instead of asking again.
            if (again.number() == kAccessDenied || again.number() == kAccessDeniedNoPassword)
                throw CommandError(QCoreApplication::translate("CommandConnection", "Pogrešno korisničko ime ili lozinka."),
                                   QStringLiteral("%1 (%2)").arg(again.text()).arg(again.number()));
            throw;
        }
    }
}

void CommandConnection::close()
{
    // The connection goes first, while its private server is still running.
    m_connection.close();
    if (m_embedded) {
        // Ownership leaves the member before stop() is called, so if stop() throws, the
        // destructor's close() does not try to stop the same server again.
        std::unique_ptr<EmbeddedDatabase> embedded = std::move(m_embedded);
        embedded->stop();
    }
}

} // namespace console
