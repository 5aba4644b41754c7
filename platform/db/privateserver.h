#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace db {

// A private server could not be set up, started or stopped. The message is one
// sentence, followed by the last lines of the server's error log when the
// server itself failed.
class PrivateServerError : public std::runtime_error
{
public:
    // What failed, for the caller to say what the user can do about it.
    enum class Cause {
        Files,    // a folder or path of the server (data, socket, temporary) cannot be used
        Programs, // the server programs are missing or cannot be run
        Server,   // the server itself failed: installing, starting, answering or stopping
    };

    explicit PrivateServerError(const QString &message, Cause cause = Cause::Files);
    QString message() const { return QString::fromUtf8(what()); }
    Cause cause() const { return m_cause; }

private:
    Cause m_cause;
};

// A MariaDB server of one user or one test run: its own data folder (mode
// 0700, created with mariadb-install-db on first use, or copied from a
// prepared folder when there is one), a unix socket, no
// networking unless a TCP port is asked for, socket authentication for the OS user. A server already
// running on the data folder is reused; stale pid and socket files left by a
// crash are removed. The server keeps running after this object is destroyed
// unless stop() is called, so that a crash of the caller loses nothing.
class PrivateServer
{
public:
    struct Options
    {
        // Folder of mariadbd, mariadb-install-db and mariadb-admin. Empty:
        // SPA_MARIADB_BINDIR, else PATH, /usr/sbin, /usr/libexec, /usr/bin.
        QString binDir;
        // Extra server options, e.g. smallFootprintArgs() for tests, or the
        // --ssl-* options of a server that offers TLS.
        QStringList extraArgs;
        int startTimeoutMs = 60000;
        int stopTimeoutMs = 60000;
        // 0: --skip-networking (the unix socket only). Otherwise the server
        // also listens on this port at bindAddress (tests of TCP clients).
        unsigned tcpPort = 0;
        QString bindAddress = QStringLiteral("127.0.0.1");
        // A prepared data folder (see TemplateMarker) that a new data folder
        // is copied from instead of being made by mariadb-install-db, which
        // takes most of a first start. Empty, or not a prepared folder: none.
        QString templateDir = {};
    };

    // The file that makes a folder a prepared data folder. It holds the name
    // of the account that prepared it; in a data folder copied from one it
    // stays until the first start has made the OS user's own account.
    static constexpr const char *TemplateMarker = "spa-data-template";

    // Server options for short-lived servers (tests, benchmarks): a small
    // buffer pool and redo log, no performance schema.
    static QStringList smallFootprintArgs();

    PrivateServer(QString dataDir, QString socketPath, Options options);
    PrivateServer(QString dataDir, QString socketPath);

    // Starts the server (or finds it running) and waits until it answers.
    // Throws PrivateServerError.
    void start();
    // Shuts the server down: a shutdown request, then SIGTERM, then SIGKILL.
    // Does nothing when it is not running. Throws PrivateServerError when the
    // process survives all three.
    void stop();
    // True when the pid file names a live server of this data folder.
    bool isRunning() const;

    QString dataDir() const { return m_dataDir; }
    QString socketPath() const { return m_socketPath; }
    QString pidFilePath() const;
    QString errorLogPath() const;
    // The server's own temporary folder: the data folder's path + ".tmp".
    QString tempDirPath() const;
    // The last lines of the server's error log (at most 20).
    QString errorLogTail() const;

    // The OS user's name, which is also the server account for socket
    // authentication.
    static QString osUserName();

private:
    struct Programs
    {
        QString server;
        QString installDb;
        QString admin;
    };

    Programs findPrograms() const;
    qint64 livePid() const;
    bool isOurServer(qint64 pid) const;
    bool ping(const Programs &programs) const;
    void removeStaleFiles(const Programs &programs) const;
    bool createDataDir() const;
    void prepareTempDir() const;
    void install(const Programs &programs, bool removeOnFailure) const;
    bool copyTemplate() const;
    QString firstStartScript() const;
    qint64 launch(const Programs &programs);
    void waitUntilUp(const Programs &programs, qint64 pid) const;
    [[noreturn]] void failWithLog(const QString &sentence) const;
    bool waitForExit(qint64 pid, int timeoutMs) const;
    void requestShutdown() const;

    QString m_dataDir;
    QString m_socketPath;
    Options m_options;
    qint64 m_logOffset = 0;
};

} // namespace db
