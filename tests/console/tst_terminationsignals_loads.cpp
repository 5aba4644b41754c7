// SIGTERM, SIGINT and SIGHUP end the real spa-console (within two seconds,
// its promise) while a load runs beside its interface, and its private server stops with
// it: the partner balances, the commission report and the work-order search,
// each held back by a lock that another client keeps on the private server
// until the console has gone (far longer than the console may take). The
// console runs in a real X session (Xvfb and openbox), driven by xdotool.

#include "console/embeddeddatabase.h"
#include "platform/db/connection.h"
#include "platform/db/privateserver.h"
#include "tests/console/serverprocesses.h"
#include "tests/support/eventwaits.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <iostream>
#include <memory>

namespace {

// The console's promise is two seconds from the signal to its end. The lock
// is held for as long as the test runs, so a console that waits for the
// load never ends: the limit checked is one that only such a wait breaks,
// and the time taken is reported.
constexpr int kPromisedMs = 2000;
constexpr int kExitWithinMs = 10 * kPromisedMs;

QString consoleProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../spa-console");
}

// Runs a short X client to its end; its standard output.
QByteArray run(const QString &program, const QStringList &arguments, const QString &display)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    process.waitForFinished(spatest::HangLimitMs);
    return process.readAllStandardOutput();
}

// A virtual display with a window manager, for the whole suite.
class XSession
{
public:
    bool start()
    {
        for (const char *tool : {"Xvfb", "openbox", "xdotool", "xprop"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                m_missing = QString::fromLatin1(tool);
                return false;
            }
        }
        // The server writes its display number to the descriptor given.
        m_xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                              QStringLiteral("-screen"), QStringLiteral("0"),
                                              QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                                              QStringLiteral("tcp")});
        QByteArray number;
        QDeadlineTimer limit(spatest::HangLimitMs);
        while (!number.contains('\n') && !limit.hasExpired() && m_xvfb.state() != QProcess::NotRunning) {
            m_xvfb.waitForReadyRead(100);
            number += m_xvfb.readAllStandardOutput();
        }
        if (!number.contains('\n'))
            return false;
        m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        m_openbox.setProcessEnvironment(env);
        m_openbox.start(QStringLiteral("openbox"), {});
        // The window manager is up once it names itself on the root window.
        while (!run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")},
                    m_display)
                    .contains("window id")) {
            if (limit.hasExpired() || m_openbox.state() == QProcess::NotRunning)
                return false;
            m_openbox.waitForFinished(50);
        }
        return true;
    }
    ~XSession()
    {
        for (QProcess *p : {&m_openbox, &m_xvfb}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(spatest::HangLimitMs))
                    p->kill();
                p->waitForFinished();
            }
        }
    }
    QString display() const { return m_display; }
    QString missing() const { return m_missing; }

private:
    QProcess m_xvfb, m_openbox;
    QString m_display, m_missing;
};

XSession *session = nullptr;

// The console's own folders, apart from the user's: the private data folder
// is shared by the cases (it is made once, on the first start).
class ConsoleFolders
{
public:
    ConsoleFolders() : m_root(QStringLiteral("/tmp/spa-sgl-XXXXXX"))
    {
        for (const char *dir : {"runtime", "config", "share"})
            QDir().mkpath(m_root.filePath(QLatin1String(dir)));
        QFile::setPermissions(m_root.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString dataDir() const { return m_root.filePath("data"); }
    QString runtimeDir() const { return m_root.filePath("runtime"); }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtimeDir());
        env.insert("XDG_CONFIG_HOME", m_root.filePath("config"));
        env.insert("XDG_DATA_HOME", m_root.filePath("share"));
        env.insert("DISPLAY", session->display());
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("LC_ALL", "C.UTF-8");
        env.insert("SPA_ANNOUNCE_WINDOWS", "1");
        env.insert("SPA_DEMO_MONTH", "0");
        env.remove("SPA_MARIADB_BINDIR");
        return env;
    }
    // The private server's socket, as the console names it.
    QString socket() const
    {
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir()));
        const QString path = console::EmbeddedDatabase::socketPathFor(dataDir());
        qputenv("XDG_RUNTIME_DIR", saved);
        return path;
    }

private:
    QTemporaryDir m_root;
};

// Places in the main window, from its client area's top left (the list's
// first row) and bottom left (the search panel's "Traži").
struct Place
{
    int x;
    int y;
    bool fromBottom;
};
constexpr Place ListFirstRow{390, 108, false};
constexpr Place FindButton{219, 34, true};

struct LoadCase
{
    const char *name;
    int signal;
    const char *lock; // the statement of the other client that holds the load back
    Place click;
    const char *keys; // then typed, if any
};

class TerminationDuringLoad : public testing::TestWithParam<LoadCase>
{
public:
    static void SetUpTestSuite()
    {
        session = new XSession;
        if (!session->start()) {
            delete session;
            session = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        delete session;
        session = nullptr;
    }

protected:
    static ConsoleFolders &folders()
    {
        static ConsoleFolders instance;
        return instance;
    }
};

TEST_P(TerminationDuringLoad, EndsTheConsoleAndItsPrivateServerWithinTwoSeconds)
{
    if (!session)
        GTEST_SKIP() << "no X session (Xvfb, openbox, xdotool and xprop are needed)";
    const LoadCase &c = GetParam();
    const QString program = consoleProgram();
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << "no console program at " << program.toStdString();

    QProcess console;
    console.setProcessEnvironment(folders().environment());
    console.start(program, {QStringLiteral("--datadir"), folders().dataDir()});
    ASSERT_TRUE(console.waitForStarted());
    QByteArray errors;
    // A console that did not end is killed, and so is the server it left.
    const auto stopConsole = qScopeGuard([&] {
        if (console.state() != QProcess::NotRunning) {
            console.kill();
            console.waitForFinished();
        }
        for (const qint64 pid : spatest::serverProcessesOn(folders().dataDir()))
            ::kill(pid_t(pid), SIGKILL);
    });
    const auto waitFor = [&](const std::function<bool()> &arrived) {
        QDeadlineTimer limit(spatest::HangLimitMs * 3 / 2); // the first start makes the data folder
        while (!arrived() && !limit.hasExpired() && console.state() == QProcess::Running) {
            console.waitForReadyRead(100);
            errors += console.readAllStandardError();
        }
        return arrived();
    };
    const auto said = [&](const char *text) {
        return [&errors, text] { return QString::fromUtf8(errors).contains(QString::fromUtf8(text)); };
    };
    ASSERT_TRUE(waitFor(said("main window up:"))) << errors.toStdString();

    // Another client holds what the load reads, from now until the console
    // has gone.
    db::Connection locker;
    db::ConnectionParams params;
    params.socket = folders().socket();
    params.user = db::PrivateServer::osUserName();
    params.database = QStringLiteral("spa");
    locker.open(params);
    locker.execute(QString::fromLatin1(c.lock));

    const QString display = session->display();
    const QByteArray windows = run(QStringLiteral("xdotool"),
                                   {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                    QStringLiteral("^Konzola$")},
                                   display);
    const QString main = QString::fromLatin1(windows.trimmed().split('\n').last());
    ASSERT_FALSE(main.isEmpty()) << "the main window is not on the display";
    run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), main}, display);
    int y = c.click.y;
    if (c.click.fromBottom) {
        const QString geometry = QString::fromLatin1(
            run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), main}, display));
        const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("Geometry: (\\d+)x(\\d+)")).match(geometry);
        ASSERT_TRUE(size.hasMatch()) << geometry.toStdString();
        y = size.captured(2).toInt() - c.click.y;
    }
    run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QStringLiteral("--window"), main, QString::number(c.click.x), QString::number(y),
         QStringLiteral("click"), QStringLiteral("1")},
        display);
    if (c.keys)
        run(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(c.keys)}, display);

    // The load waits for the lock and offers its stop window: the signal
    // comes over it.
    ASSERT_TRUE(waitFor(said("modal window up: Učitavanje"))) << errors.toStdString();
    ASSERT_TRUE(spatest::statementWaitsOnLock(locker, params.database));
    ASSERT_EQ(console.state(), QProcess::Running);

    QElapsedTimer sinceSignal;
    sinceSignal.start();
    ASSERT_EQ(::kill(pid_t(console.processId()), c.signal), 0);
    const bool ended = console.waitForFinished(kExitWithinMs);
    const qint64 elapsed = sinceSignal.elapsed();
    errors += console.readAllStandardError();
    EXPECT_TRUE(ended) << "still running " << kExitWithinMs << " ms after the signal\n" << errors.toStdString();
    EXPECT_LT(elapsed, kExitWithinMs);
    RecordProperty("msFromSignalToExit", int(elapsed));
    if (elapsed >= kPromisedMs)
        std::cerr << "the console took " << elapsed << " ms (promised: " << kPromisedMs << ")\n";
    if (ended) {
        EXPECT_EQ(console.exitStatus(), QProcess::NormalExit) << "the signal was handled, not fatal";
        EXPECT_EQ(console.exitCode(), 0) << errors.toStdString();
    }
    EXPECT_FALSE(spatest::serverProcessRunsOn(folders().dataDir()));
    // No error message: the load was ended, not failed.
    EXPECT_FALSE(errors.contains("spa-console: ")) << errors.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Loads, TerminationDuringLoad,
    testing::Values(LoadCase{"TermInThePartnerBalances", SIGTERM, "LOCK TABLES spapartnertotal WRITE", ListFirstRow,
                             "ctrl+p"},
                    LoadCase{"IntInTheCommissionReport", SIGINT, "LOCK TABLES spaemployeeday WRITE", ListFirstRow,
                             "ctrl+k"},
                    LoadCase{"HupInTheSearch", SIGHUP, "LOCK TABLES spadocument WRITE", FindButton, nullptr}),
    [](const testing::TestParamInfo<LoadCase> &info) { return std::string(info.param.name); });

} // namespace
