// SIGTERM and SIGINT end the real spa-console within two seconds while a
// modal window is open, and its private server is stopped with it: with an
// error message over the start on the private server, with the message of a
// private server that did not start, and with the login window of a
// configured server.

#include "tests/console/serverprocesses.h"
#include "tests/support/testdatabase.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

constexpr int kExitWithinMs = 2000;

QString consoleProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../spa-console");
}

// Folders of the console's own: a private data folder shared by the cases
// (it is made once, on the first start), and runtime, settings and data
// folders apart from the user's.
class ConsoleFolders
{
public:
    ConsoleFolders()
        : m_root(QStringLiteral("/tmp/spa-sig-XXXXXX")) // short: the socket lives below it
    {
        for (const char *dir : {"runtime", "config", "share"})
            QDir().mkpath(m_root.filePath(QLatin1String(dir)));
        QFile::setPermissions(m_root.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile plain(m_root.filePath("file"));
        plain.open(QIODevice::WriteOnly);
    }
    QString dataDir() const { return m_root.filePath("data"); }
    // A data folder that cannot be made: its parent is a plain file.
    QString blockedDataDir() const { return m_root.filePath("file/data"); }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", m_root.filePath("runtime"));
        env.insert("XDG_CONFIG_HOME", m_root.filePath("config"));
        env.insert("XDG_DATA_HOME", m_root.filePath("share"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("LC_ALL", "C.UTF-8");
        env.insert("SPA_ANNOUNCE_WINDOWS", "1");
        env.remove("SPA_MARIADB_BINDIR");
        return env;
    }

private:
    QTemporaryDir m_root;
};

ConsoleFolders &folders()
{
    static ConsoleFolders instance;
    return instance;
}

struct SignalCase
{
    const char *name;
    int signal;
    std::function<QStringList()> arguments;
    // What the console's error output says before its modal window is up
    // (the login window comes up without a word: empty).
    const char *shownWhen;
    bool privateServer; // runs while the window is open
};

class TerminationSignal : public testing::TestWithParam<SignalCase>
{
};

TEST_P(TerminationSignal, EndsTheConsoleAndItsPrivateServerWithinTwoSeconds)
{
    const SignalCase &c = GetParam();
    const QString program = consoleProgram();
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << "no console program at " << program.toStdString();

    QProcess console;
    console.setProcessEnvironment(folders().environment());
    console.setProcessChannelMode(QProcess::SeparateChannels);
    console.start(program, c.arguments());
    ASSERT_TRUE(console.waitForStarted());

    // The console announces its modal window once the window is up and its
    // event loop turns (SPA_ANNOUNCE_WINDOWS): the signal comes over it.
    QByteArray errors;
    const auto arrived = [&] {
        return errors.contains("modal window up:") && errors.contains(c.shownWhen);
    };
    QDeadlineTimer deadline(90000); // the first start makes the data folder
    while (!arrived() && !deadline.hasExpired() && console.state() == QProcess::Running) {
        console.waitForReadyRead(100);
        errors += console.readAllStandardError();
    }
    ASSERT_TRUE(arrived()) << errors.toStdString();
    ASSERT_EQ(console.state(), QProcess::Running) << errors.toStdString();
    if (c.privateServer) {
        ASSERT_TRUE(spatest::serverProcessRunsOn(folders().dataDir()));
    }

    QElapsedTimer sinceSignal;
    sinceSignal.start();
    ASSERT_EQ(::kill(pid_t(console.processId()), c.signal), 0);
    const bool ended = console.waitForFinished(kExitWithinMs);
    const qint64 elapsed = sinceSignal.elapsed();
    if (!ended) {
        console.kill();
        console.waitForFinished();
    }
    errors += console.readAllStandardError();
    EXPECT_TRUE(ended) << "still running " << kExitWithinMs << " ms after the signal\n" << errors.toStdString();
    EXPECT_LT(elapsed, kExitWithinMs);
    EXPECT_EQ(console.exitStatus(), QProcess::NormalExit) << "the signal was handled, not fatal";
    EXPECT_EQ(console.exitCode(), 0) << "ended as on a normal exit";
    EXPECT_FALSE(spatest::serverProcessRunsOn(folders().dataDir()));
    // One message at most: no second one follows the start's.
    EXPECT_LE(errors.count("spa-console: "), 1) << errors.toStdString();
}

QStringList withModuleError()
{
    return {"--datadir", folders().dataDir(), "--module", "/nonexistent/libnothing.so"};
}

QStringList withFailedStart()
{
    return {"--datadir", folders().blockedDataDir()};
}

// A configured server: the console asks the password before connecting.
QStringList withLoginWindow()
{
    return {"--socket", spatest::testSocket(), "--user", "spa_nobody", "--database", "spa_nothing"};
}

INSTANTIATE_TEST_SUITE_P(
    ModalWindows, TerminationSignal,
    testing::Values(
        SignalCase{"TermOverAMessage", SIGTERM, withModuleError, "libnothing.so", true},
        SignalCase{"IntOverAMessage", SIGINT, withModuleError, "libnothing.so", true},
        SignalCase{"TermOverAFailedStart", SIGTERM, withFailedStart, "nije pokrenut", false},
        SignalCase{"IntOverAFailedStart", SIGINT, withFailedStart, "nije pokrenut", false},
        SignalCase{"TermOverTheLogin", SIGTERM, withLoginWindow, "", false},
        SignalCase{"IntOverTheLogin", SIGINT, withLoginWindow, "", false}),
    [](const testing::TestParamInfo<SignalCase> &info) { return std::string(info.param.name); });

} // namespace
