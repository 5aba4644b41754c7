// The console's first start on an empty data folder, to its main window with
// the demo month in place, against a later start on the same folder.
//
// The built console runs on an offscreen display, on the embedded default,
// each time on a new temporary data folder; the time runs from starting the
// process to its "main window up" line (SPA_ANNOUNCE_WINDOWS), after which it
// is ended with SIGTERM (it stops its server). The project: the first start,
// which copies the build's prepared data folder and writes the month. The
// floor: the next start on the same folder, which has nothing to make (no
// first start can be faster). For reference, a first start without the
// prepared folder, which makes its files with mariadb-install-db. Each best
// of five, in turns.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <array>
#include <cstdio>
#include <limits>
#include <optional>

#include <signal.h>

namespace {

constexpr int Runs = 5;
constexpr int StartLimitMs = 120000;

// One start of the console on `dataDir`, in milliseconds to its main window;
// nothing when it did not come up.
std::optional<double> timedStart(const QString &dataDir, const QString &configDir, bool prepared)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SPA_ANNOUNCE_WINDOWS"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configDir);
    if (prepared)
        env.remove(QStringLiteral("SPA_DATA_TEMPLATE"));
    else
        env.insert(QStringLiteral("SPA_DATA_TEMPLATE"), QString());
    QProcess console;
    console.setProcessEnvironment(env);
    console.setProgram(QStringLiteral(SPA_CONSOLE_BINARY));
    console.setArguments({QStringLiteral("--datadir"), dataDir});
    console.setStandardInputFile(QProcess::nullDevice());
    console.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    console.start();
    // Its announcement comes on the standard error: the channel waited on.
    console.setReadChannel(QProcess::StandardError);
    QByteArray said;
    std::optional<double> ms;
    for (QDeadlineTimer limit(StartLimitMs); !limit.hasExpired();) {
        if (!console.waitForReadyRead(100) && console.state() != QProcess::Running)
            break;
        said += console.readAllStandardError();
        if (said.contains("main window up")) {
            ms = timer.nsecsElapsed() / 1e6;
            break;
        }
    }
    if (!ms)
        std::fprintf(stderr, "the console did not come up:\n%s\n", said.right(2000).constData());
    if (console.state() == QProcess::Running) {
        ::kill(pid_t(console.processId()), SIGTERM);
        if (!console.waitForFinished(StartLimitMs))
            console.kill();
    }
    console.waitForFinished();
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    double best[3];
    best[0] = best[1] = best[2] = std::numeric_limits<double>::max();
    for (int run = 0; run < Runs; ++run) {
        QTemporaryDir dir(QStringLiteral("/tmp/spa-bench-start-XXXXXX"));
        const QString config = dir.filePath(QStringLiteral("config"));
        const std::optional<double> first = timedStart(dir.filePath(QStringLiteral("data")), config, true);
        const std::optional<double> later = timedStart(dir.filePath(QStringLiteral("data")), config, true);
        const std::optional<double> unprepared = timedStart(dir.filePath(QStringLiteral("fresh")), config, false);
        if (!first || !later || !unprepared)
            return 1;
        best[0] = std::min(best[0], *first);
        best[1] = std::min(best[1], *later);
        best[2] = std::min(best[2], *unprepared);
    }
    std::printf("project   (first start on an empty data folder, the prepared folder copied): %7.1f ms (best of %d, "
                "goal <= 500 ms)\n",
                best[0], Runs);
    std::printf("baseline  (a later start on the same folder, nothing to make):               %7.1f ms (best of %d)\n",
                best[1], Runs);
    std::printf("reference (first start making its files with mariadb-install-db):           %7.1f ms (best of %d)\n",
                best[2], Runs);
    std::printf("ratio project/floor: %.2f (goal: the first start <= 500 ms)\n", best[0] / best[1]);
    return 0;
}
