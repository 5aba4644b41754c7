#include "platform/db/privateserver.h"

#include "platform/db/accounts.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <mysql.h>

#include <cerrno>
#include <fcntl.h>
#include <csignal>
#include <cstring>
#include <vector>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db {

namespace {

// Why a file system call failed, in the user's language: the usual causes
// in words of the program's own, the C library's text for the rest.
QString systemReason(int error)
{
    switch (error) {
    case ENOTDIR:
        return QCoreApplication::translate("PrivateServer", "deo putanje je datoteka, a ne fascikla");
    case EACCES:
    case EPERM:
        return QCoreApplication::translate("PrivateServer", "nema prava pristupa");
    case ENOENT:
        return QCoreApplication::translate("PrivateServer", "fascikla iznad nje ne postoji");
    case EROFS:
        return QCoreApplication::translate("PrivateServer", "sistem datoteka je samo za čitanje");
    case ENOSPC:
        return QCoreApplication::translate("PrivateServer", "na disku nema mesta");
    case ENAMETOOLONG:
        return QCoreApplication::translate("PrivateServer", "putanja je predugačka");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

// sun_path holds 108 bytes on Linux; stay well below it.
constexpr int SocketPathLimit = 100;
constexpr int LogTailLines = 20;
constexpr int PollIntervalMs = 100;
// Spent once after SIGTERM and once more after SIGKILL, so stop() can wait 20 seconds beyond
// stopTimeoutMs.
constexpr int SignalWaitMs = 10000;

// A server that exited but is not reaped yet (a zombie: its parent is init,
// which may reap late) counts as gone.
bool processAlive(qint64 pid)
{
    // Signal 0 delivers nothing and only tests for the process; EPERM means that it exists but
    // belongs to another user. Zero and negative pids would address process groups, so they are
    // turned away first.
    if (pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM))
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // An unreadable file counts as alive. If the process vanished just after the test above, the
    // next poll notices.
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    // "pid (comm) state ...": the state follows the last ')'.
    const QByteArray line = stat.readAll();
    // The name in parentheses may itself contain ')'. In "42 (mariadbd) Z 1" the last one is at
    // index 12, so the state is read at index 14.
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) != "Z";
}

bool isRoot()
{
    return ::geteuid() == 0;
}

QString lastLines(const QByteArray &text, int count)
{
    // Trimmed first, so that a final newline does not use up one of the counted lines. With 25
    // lines and a count of 20, the first 5 are dropped.
    QList<QByteArray> lines = text.trimmed().split('\n');
    if (lines.size() > count)
        lines = lines.mid(lines.size() - count);
    return QString::fromLocal8Bit(lines.join('\n'));
}

// The lines of a server's output that report errors, or its last lines when
// none do (mariadb-install-db ends its failure output with general advice).
QString errorLines(const QByteArray &text, int count)
{
    QList<QByteArray> errors;
    for (const QByteArray &line : text.split('\n')) {
        if (line.contains("[ERROR]") || line.startsWith("ERROR"))
            errors.append(line);
    }
    if (errors.isEmpty())
        return lastLines(text, count);
    return lastLines(errors.join('\n'), count);
}

// Runs a short helper program; true when it exits with code 0.
bool runTool(const QString &program, const QStringList &args, int timeoutMs,
             QByteArray *output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // With an empty input a helper that asks a question reads end of file instead of blocking
    // until the timeout.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, args);
    // Also false when the program could not be started at all. The output is handed back on
    // failure too, since install() quotes it in its error.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        if (output)
            *output = process.readAll();
        return false;
    }
    if (output)
        *output = process.readAll();
    // The exit code means nothing after a crash, so the exit status is tested first.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

PrivateServerError::PrivateServerError(const QString &message, Cause cause)
    : std::runtime_error(message.toStdString())
    , m_cause(cause)
{
}

// Nothing here applies these by itself; they take effect when a caller puts them into
// Options::extraArgs, which launch() appends.
QStringList PrivateServer::smallFootprintArgs()
{
    return {QStringLiteral("--innodb-buffer-pool-size=32M"),
            QStringLiteral("--innodb-log-file-size=16M"),
            QStringLiteral("--performance-schema=OFF")};
}

// Both paths are made absolute and clean once, against the working directory of this moment.
// isOurServer() compares the data folder byte for byte, so "a/../db" and "db" have to end up as
// the same text. Symbolic links are not resolved.
PrivateServer::PrivateServer(QString dataDir, QString socketPath, Options options)
    : m_dataDir(QDir::cleanPath(QDir::current().absoluteFilePath(dataDir)))
    , m_socketPath(QDir::cleanPath(QDir::current().absoluteFilePath(socketPath)))
    , m_options(std::move(options))
{
}

PrivateServer::PrivateServer(QString dataDir, QString socketPath)
    : PrivateServer(std::move(dataDir), std::move(socketPath), Options{})
{
}

QString PrivateServer::pidFilePath() const
{
    return m_dataDir + QStringLiteral("/mariadbd.pid");
}

QString PrivateServer::errorLogPath() const
{
    return m_dataDir + QStringLiteral("/mariadbd.err");
}

QString PrivateServer::tempDirPath() const
{
    return m_dataDir + QStringLiteral(".tmp");
}

// Every starting server deletes the "#sql..." temporary files it finds in its
// temporary folder, so servers sharing /tmp destroy each other's temporary
// tables: each server gets a folder of its own, beside its data folder.
void PrivateServer::prepareTempDir() const
{
    QDir tmp(tempDirPath());
    tmp.removeRecursively(); // leftovers of a crashed server
    if (::mkdir(QFile::encodeName(tempDirPath()).constData(), 0700) != 0)
        throw PrivateServerError(QCoreApplication::translate("PrivateServer", "Privremena fascikla servera %1 ne može da se napravi: %2.")
                                     .arg(tempDirPath(), systemReason(errno)));
}

// The effective user's name is also the database account: install() sets it up, and ping() and
// requestShutdown() log in with it. The environment is asked only when the user id has no passwd
// entry.
QString PrivateServer::osUserName()
{
    if (const passwd *pw = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

void PrivateServer::start()
{
    if (m_socketPath.toLocal8Bit().size() >= SocketPathLimit) {
        throw PrivateServerError(
            QCoreApplication::translate("PrivateServer", "Putanja soketa %1 je predugačka (%2 bajtova; putanja "
                                                            "unix soketa mora biti kraća od %3 bajtova).")
                .arg(m_socketPath)
                .arg(m_socketPath.toLocal8Bit().size())
                .arg(SocketPathLimit));
    }
    const Programs programs = findPrograms();
    if (const qint64 pid = livePid()) {
        waitUntilUp(programs, pid);
        return;
    }

    const bool created = createDataDir();
    ::chmod(QFile::encodeName(m_dataDir).constData(), 0700);
    const QString socketDir = QFileInfo(m_socketPath).absolutePath();
    if (!QDir().mkpath(socketDir))
        throw PrivateServerError(
            QCoreApplication::translate("PrivateServer", "Fascikla soketa %1 ne može da se napravi.").arg(socketDir));
    removeStaleFiles(programs);
    prepareTempDir();
    if (!QFileInfo(m_dataDir + QStringLiteral("/mysql")).isDir() && !copyTemplate())
        install(programs, created);

    const qint64 pid = launch(programs);
    waitUntilUp(programs, pid);
    // The OS user's account is there now: the copy is an ordinary data folder.
    QFile::remove(m_dataDir + QLatin1Char('/') + QLatin1String(TemplateMarker));
}

PrivateServer::Programs PrivateServer::findPrograms() const
{
    QString dir = m_options.binDir;
    if (dir.isEmpty())
        dir = qEnvironmentVariable("SPA_MARIADB_BINDIR");
    const QStringList systemDirs = {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/libexec"),
                                    QStringLiteral("/usr/bin")};
    auto find = [&](const QString &name) {
        if (!dir.isEmpty())
            return QStandardPaths::findExecutable(name, {dir});
        QString path = QStandardPaths::findExecutable(name);
        return path.isEmpty() ? QStandardPaths::findExecutable(name, systemDirs) : path;
    };
    Programs programs{find(QStringLiteral("mariadbd")), find(QStringLiteral("mariadb-install-db")),
                      find(QStringLiteral("mariadb-admin"))};
    QStringList missing;
    if (programs.server.isEmpty())
        missing << QStringLiteral("mariadbd");
    if (programs.installDb.isEmpty())
        missing << QStringLiteral("mariadb-install-db");
    if (programs.admin.isEmpty())
        missing << QStringLiteral("mariadb-admin");
    if (!missing.isEmpty()) {
        // Debian 12 ships mariadbd and mariadb-install-db in mariadb-server-core
        // and mariadb-admin in mariadb-client.
        const QString where = dir.isEmpty()
            ? QCoreApplication::translate("PrivateServer", "u PATH-u ni u fasciklama %1")
                  .arg(systemDirs.join(QStringLiteral(", ")))
            : QCoreApplication::translate("PrivateServer", "u fascikli %1").arg(dir);
        throw PrivateServerError(
            QCoreApplication::translate("PrivateServer",
                                        "Programi MariaDB servera (%1) nisu pronađeni %2; instalirajte "
                                        "pakete mariadb-server-core i mariadb-client ili u promenljivoj "
                                        "SPA_MARIADB_BINDIR navedite fasciklu u kojoj se nalaze.")
                .arg(missing.join(QStringLiteral(", ")), where),
            PrivateServerError::Cause::Programs);
    }
    return programs;
}

qint64 PrivateServer::livePid() const
{
    QFile file(pidFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    // An empty or garbled pid file fails to parse and counts as no server running.
    const qint64 pid = file.readAll().trimmed().toLongLong(&ok);
    return ok && isOurServer(pid) ? pid : 0;
}

// After a crash the pid file may name a pid that now belongs to another
// process: only a mariadbd started on this data folder counts.
bool PrivateServer::isOurServer(qint64 pid) const
{
    if (pid <= 0)
        return false;
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly))
        return false;
    // The kernel separates the arguments with NUL bytes. A zombie's command line is empty, which
    // yields one empty name and so no match.
    const QList<QByteArray> args = cmdline.readAll().split('\0');
    if (args.isEmpty() || QFileInfo(QString::fromLocal8Bit(args.first())).fileName()
                              != QLatin1String("mariadbd"))
        return false;
    // Has to match the argument that launch() writes exactly; change the two together, or running
    // servers are no longer recognised.
    const QByteArray datadirArg = "--datadir=" + QFile::encodeName(m_dataDir);
    return args.contains(datadirArg);
}

bool PrivateServer::ping(const Programs &programs) const
{
    // The admin program's ping succeeds even if the server refuses the login, so true means that a
    // server answers, not that the account works. --no-defaults must come first; it keeps option
    // files from changing the call.
    return runTool(programs.admin,
                   {QStringLiteral("--no-defaults"), QStringLiteral("--socket=") + m_socketPath,
                    QStringLiteral("--user=") + osUserName(),
                    QStringLiteral("--connect-timeout=2"), QStringLiteral("ping")},
                   5000);
}

void PrivateServer::removeStaleFiles(const Programs &programs) const
{
    QFile::remove(pidFilePath());
    if (QFileInfo::exists(m_socketPath)) {
        if (ping(programs))
            throw PrivateServerError(
                QCoreApplication::translate("PrivateServer", "Na %1 već odgovara drugi server; izaberite drugu putanju soketa.")
                    .arg(m_socketPath));
        QFile::remove(m_socketPath);
    }
}

// Creates the data folder and any missing parents; on failure removes the
// parents it created. Returns false when the folder already existed.
bool PrivateServer::createDataDir() const
{
    const QFileInfo info(m_dataDir);
    if (info.isDir())
        return false;
    if (info.exists())
        throw PrivateServerError(
            QCoreApplication::translate("PrivateServer", "Fascikla s podacima %1 ne može da se napravi: postoji datoteka tog imena.")
                .arg(m_dataDir));
    QStringList missing;
    for (QString dir = m_dataDir; !QFileInfo::exists(dir); dir = QFileInfo(dir).path())
        missing.prepend(dir);
    QStringList created;
    for (const QString &dir : std::as_const(missing)) {
        const mode_t mode = dir == m_dataDir ? 0700 : 0755;
        if (::mkdir(QFile::encodeName(dir).constData(), mode) != 0) {
            const QString reason = systemReason(errno);
            for (auto it = created.crbegin(); it != created.crend(); ++it)
                QDir().rmdir(*it);
            throw PrivateServerError(QCoreApplication::translate("PrivateServer", "Fascikla s podacima %1 ne može da se napravi: %2.")
                                         .arg(m_dataDir, reason));
        }
        created.append(dir);
    }
    return true;
}

void PrivateServer::install(const Programs &programs, bool removeOnFailure) const
{
    QStringList args = {QStringLiteral("--no-defaults"),
                        QStringLiteral("--datadir=") + m_dataDir,
                        QStringLiteral("--auth-root-authentication-method=socket"),
                        QStringLiteral("--auth-root-socket-user=") + osUserName(),
                        QStringLiteral("--skip-test-db"), QStringLiteral("--skip-name-resolve"),
                        QStringLiteral("--tmpdir=") + tempDirPath()};
    if (isRoot())
        args << QStringLiteral("--user=") + osUserName();
    QByteArray output;
    if (runTool(programs.installDb, args, m_options.startTimeoutMs, &output))
        return;
    // A half-installed folder would pass for an installed one next time.
    if (removeOnFailure) {
        QDir(m_dataDir).removeRecursively();
        QDir(tempDirPath()).removeRecursively();
    }
    throw PrivateServerError(
        QCoreApplication::translate("PrivateServer", "Program mariadb-install-db nije napravio datoteke baze u fascikli %1.\n%2")
            .arg(m_dataDir, errorLines(output, LogTailLines)),
        PrivateServerError::Cause::Server);
}

namespace {

// Copies a file, owner only, leaving holes where the source has blocks of
// zeros: a prepared data folder is mostly the empty redo log and system
// tablespace, so the copy writes a tenth of its size.
bool copySparse(const QString &from, const QString &to)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        ::close(in);
        return false;
    }
    static constexpr std::size_t Block = 64 * 1024;
    static const std::vector<char> zeros(Block, 0);
    std::vector<char> buffer(Block);
    off_t size = 0;
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), Block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        size += n;
        if (std::memcmp(buffer.data(), zeros.data(), std::size_t(n)) == 0) {
            ok = ::lseek(out, n, SEEK_CUR) >= 0;
        } else {
            for (ssize_t done = 0; ok && done < n;) {
                const ssize_t w = ::write(out, buffer.data() + done, std::size_t(n - done));
                if (w < 0 && errno == EINTR)
                    continue;
                ok = w > 0;
                done += w > 0 ? w : 0;
            }
        }
        if (!ok)
            break;
    }
    // A file that ends in zeros ends in a hole: its length is set here.
    ok = ok && ::ftruncate(out, size) == 0;
    ::close(in);
    return ::close(out) == 0 && ok;
}

} // namespace

// Copies the prepared data folder into the data folder, which must be empty
// (new, or left empty by a first start cut short), owner only. The copy is
// made beside it and then renamed into its place, so that a copy cut short
// leaves the data folder empty for the next start. False when there is no
// prepared folder or the data folder is not empty; a failed copy removes
// what it wrote and throws.
bool PrivateServer::copyTemplate() const
{
    if (m_options.templateDir.isEmpty())
        return false;
    const QDir source(m_options.templateDir);
    if (!QFileInfo(source.filePath(QLatin1String(TemplateMarker))).isFile()
        || !QFileInfo(source.filePath(QStringLiteral("mysql"))).isDir())
        return false;
    const QDir::Filters everything = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    if (!QDir(m_dataDir).isEmpty(everything))
        return false;
    const QString staging = m_dataDir + QStringLiteral(".copy");
    QDir(staging).removeRecursively(); // a copy cut short
    if (::mkdir(QFile::encodeName(staging).constData(), 0700) != 0)
        throw PrivateServerError(QCoreApplication::translate("PrivateServer", "Fascikla %1 ne može da se napravi: %2.")
                                     .arg(staging, systemReason(errno)));
    QDirIterator it(source.path(), everything, QDirIterator::Subdirectories);
    QString failed;
    while (failed.isEmpty() && it.hasNext()) {
        const QFileInfo entry(it.next());
        const QString target = staging + QLatin1Char('/') + source.relativeFilePath(entry.filePath());
        if (entry.isDir()) {
            if (::mkdir(QFile::encodeName(target).constData(), 0700) != 0)
                failed = target;
        } else if (!copySparse(entry.filePath(), target)) {
            failed = target;
        }
    }
    // Over the empty data folder in one step.
    if (failed.isEmpty()
        && ::rename(QFile::encodeName(staging).constData(), QFile::encodeName(m_dataDir).constData()) != 0)
        failed = m_dataDir;
    if (failed.isEmpty())
        return true;
    QDir(staging).removeRecursively();
    throw PrivateServerError(QCoreApplication::translate("PrivateServer",
                                                         "Pripremljena fascikla s podacima %1 ne može da se kopira u %2 (%3).")
                                 .arg(m_options.templateDir, m_dataDir, failed));
}

// The statements of a first start on a copied data folder, run by the server
// itself before it takes connections (--init-file): the OS user's account by
// socket authentication with every right, as mariadb-install-db makes it (but
// for the proxy right, which the server's own start-up session may not give;
// nothing here uses it), and the preparing account gone. A statement that
// fails ends the script, so every one here is one that cannot. Empty when the
// folder is not such a copy.
QString PrivateServer::firstStartScript() const
{
    QFile marker(m_dataDir + QLatin1Char('/') + QLatin1String(TemplateMarker));
    if (!marker.open(QIODevice::ReadOnly))
        return {};
    const QString preparedBy = QString::fromUtf8(marker.readAll()).trimmed();
    const QString me = quotedAccount(osUserName(), QStringLiteral("localhost"));
    QStringList lines = {
        QStringLiteral("CREATE USER IF NOT EXISTS %1 IDENTIFIED VIA mysql_native_password USING 'invalid' OR unix_socket;").arg(me),
        QStringLiteral("GRANT ALL PRIVILEGES ON *.* TO %1 WITH GRANT OPTION;").arg(me)};
    // root@localhost is in every data folder (socket authentication: the OS
    // root only), as mariadb-install-db leaves it.
    if (!preparedBy.isEmpty() && preparedBy != osUserName() && preparedBy != QLatin1String("root")
        && preparedBy != QLatin1String("mariadb.sys"))
        lines << QStringLiteral("DROP USER IF EXISTS %1;").arg(quotedAccount(preparedBy, QStringLiteral("localhost")));
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

qint64 PrivateServer::launch(const Programs &programs)
{
    QStringList args = {QStringLiteral("--no-defaults"),
                        QStringLiteral("--datadir=") + m_dataDir,
                        QStringLiteral("--socket=") + m_socketPath,
                        QStringLiteral("--pid-file=") + pidFilePath(),
                        QStringLiteral("--log-error=") + errorLogPath(),
                        QStringLiteral("--tmpdir=") + tempDirPath(),
                        QStringLiteral("--innodb-flush-log-at-trx-commit=1")};
    if (m_options.tcpPort == 0)
        args << QStringLiteral("--skip-networking");
    else
        args << QStringLiteral("--port=%1").arg(m_options.tcpPort)
             << QStringLiteral("--bind-address=") + m_options.bindAddress;
    if (isRoot())
        args << QStringLiteral("--user=") + osUserName();
    const QString firstStart = firstStartScript();
    if (!firstStart.isEmpty()) {
        // In the server's own temporary folder (0700), made anew at every start.
        const QString script = tempDirPath() + QStringLiteral("/first-start.sql");
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(firstStart.toUtf8()) < 0
            || !file.flush())
            throw PrivateServerError(QCoreApplication::translate("PrivateServer", "Datoteka %1 ne može da se upiše.").arg(script));
        args << QStringLiteral("--init-file=") + script;
    }
    args << m_options.extraArgs;

    m_logOffset = QFileInfo(errorLogPath()).size();
    // Detached, and with no standard streams of ours, so that the server
    // outlives a crash of this process and nobody waits on its output.
    QProcess process;
    process.setProgram(programs.server);
    process.setArguments(args);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    qint64 pid = 0;
    if (!process.startDetached(&pid))
        throw PrivateServerError(
            QCoreApplication::translate("PrivateServer", "Program %1 ne može da se pokrene: %2.")
                .arg(programs.server, process.errorString()),
            PrivateServerError::Cause::Programs);
    return pid;
}

void PrivateServer::waitUntilUp(const Programs &programs, qint64 pid) const
{
    QDeadlineTimer deadline(m_options.startTimeoutMs);
    while (!ping(programs)) {
        if (!processAlive(pid))
            failWithLog(QCoreApplication::translate("PrivateServer", "MariaDB server se zaustavio tokom pokretanja."));
        if (deadline.hasExpired()) {
            ::kill(static_cast<pid_t>(pid), SIGTERM);
            failWithLog(QCoreApplication::translate("PrivateServer", "MariaDB server nije odgovorio u roku od %1 s.")
                            .arg(m_options.startTimeoutMs / 1000));
        }
        QThread::msleep(PollIntervalMs);
    }
}

// Always throws, so the callers need no return after it.
void PrivateServer::failWithLog(const QString &sentence) const
{
    const QString tail = errorLogTail();
    throw PrivateServerError(tail.isEmpty() ? sentence : sentence + QLatin1Char('\n') + tail,
                             PrivateServerError::Cause::Server);
}

QString PrivateServer::errorLogTail() const
{
    QFile log(errorLogPath());
    if (!log.open(QIODevice::ReadOnly))
        return {};
    // Only what this start wrote, and never more than the end of a big log.
    const qint64 from = std::max(m_logOffset, log.size() - 64 * 1024);
    // For a log of 200000 bytes the 64 KiB limit starts at 134464: an offset of 150000 is used as
    // it is, while an offset of 1000 moves up to 134464. The first line read may therefore be cut.
    // The lower bound of 0 covers logs shorter than 64 KiB.
    log.seek(std::max<qint64>(from, 0));
    return lastLines(log.readAll(), LogTailLines);
}

bool PrivateServer::isRunning() const
{
    return livePid() != 0;
}

bool PrivateServer::waitForExit(qint64 pid, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    // The pid alone is not enough: after the exit the system may give it to another process, which
    // isOurServer() tells apart.
    while (processAlive(pid) && isOurServer(pid)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(PollIntervalMs);
    }
    return true;
}

// The SHUTDOWN statement over the socket, as the server's socket-authenticated
// account. (mariadb-admin shutdown would do the same but then polls once a
// second for the server to go away; we poll faster ourselves.)
void PrivateServer::requestShutdown() const
{
    // Failures are not reported from here; stop() notices them when the process does not exit in
    // time, and goes on to signals.
    MYSQL *mysql = mysql_init(nullptr);
    if (!mysql)
        return;
    const unsigned timeoutSeconds = 5;
    mysql_options(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &timeoutSeconds);
    const QByteArray user = osUserName().toLocal8Bit();
    const QByteArray socket = QFile::encodeName(m_socketPath);
    // A null host makes the client library use the unix socket.
    if (mysql_real_connect(mysql, nullptr, user.constData(), nullptr, nullptr, 0,
                           socket.constData(), 0))
        mysql_query(mysql, "SHUTDOWN");
    // Frees the handle from mysql_init(), which is also due after a failed connection.
    mysql_close(mysql);
}

void PrivateServer::stop()
{
    const qint64 pid = livePid();
    if (!pid) {
        QFile::remove(pidFilePath());
        if (QFileInfo::exists(m_socketPath) && !ping(findPrograms()))
            QFile::remove(m_socketPath);
        return;
    }
    requestShutdown();
    if (!waitForExit(pid, m_options.stopTimeoutMs)) {
        ::kill(static_cast<pid_t>(pid), SIGTERM);
        if (!waitForExit(pid, SignalWaitMs)) {
            ::kill(static_cast<pid_t>(pid), SIGKILL);
            if (!waitForExit(pid, SignalWaitMs))
                throw PrivateServerError(
                    QCoreApplication::translate("PrivateServer", "MariaDB server (pid %1) ne može da se zaustavi.").arg(pid),
                    PrivateServerError::Cause::Server);
        }
    }
    QFile::remove(pidFilePath());
    QFile::remove(m_socketPath);
    QDir(tempDirPath()).removeRecursively();
}

} // namespace db
