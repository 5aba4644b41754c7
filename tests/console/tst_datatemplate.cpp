// A first start on the embedded default from the data folder the build
// prepared: the copy works as a folder made by mariadb-install-db (the OS
// user's own administrator account, the preparing account gone, owner-only
// folders, the tables and demo data in place, a second start as usual), and a
// copy cut short by a killed console leaves a data folder that the next start
// fills.

#include "console/embeddeddatabase.h"

#include "platform/db/connection.h"
#include "platform/db/privateserver.h"

#include "tests/console/serverprocesses.h"
#include "tests/support/eventwaits.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Prepared = QStringLiteral(SPA_DATA_TEMPLATE_DIR);
const QString PreparingAccount = QStringLiteral("spa_template_maker");

// SPA_DATA_TEMPLATE for as long as this lives.
class TemplateInPlace
{
public:
    explicit TemplateInPlace(const QString &dir) { qputenv("SPA_DATA_TEMPLATE", QFile::encodeName(dir)); }
    ~TemplateInPlace() { qunsetenv("SPA_DATA_TEMPLATE"); }
};

void copyTree(const QString &from, const QString &to)
{
    ASSERT_TRUE(QDir().mkpath(to));
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(entry.filePath());
        if (entry.isDir())
            ASSERT_TRUE(QDir().mkpath(target)) << target.toStdString();
        else
            ASSERT_TRUE(QFile::copy(entry.filePath(), target)) << target.toStdString();
    }
}

qint64 single(db::Connection &connection, const QString &sql)
{
    return connection.query(sql).rows.at(0).int64(0);
}

// The build's prepared folder, copied, with an administrator account of its
// own named in its marker, as a folder prepared by another OS user is.
QString preparedByAnotherAccount(const QTemporaryDir &dir)
{
    const QString prepared = dir.filePath(QStringLiteral("prepared"));
    copyTree(Prepared, prepared);
    db::PrivateServer server(prepared, dir.filePath(QStringLiteral("prepare.sock")));
    server.start();
    {
        db::Connection admin;
        db::ConnectionParams params;
        params.socket = server.socketPath();
        params.user = db::PrivateServer::osUserName();
        admin.open(params);
        admin.execute(QStringLiteral("CREATE USER '%1'@'localhost' IDENTIFIED VIA unix_socket").arg(PreparingAccount));
        admin.execute(QStringLiteral("GRANT ALL ON *.* TO '%1'@'localhost' WITH GRANT OPTION").arg(PreparingAccount));
    }
    server.stop();
    QFile::remove(server.errorLogPath());
    QFile marker(prepared + QLatin1Char('/') + QLatin1String(db::PrivateServer::TemplateMarker));
    if (!marker.open(QIODevice::WriteOnly | QIODevice::Truncate) || marker.write(PreparingAccount.toUtf8()) < 0)
        ADD_FAILURE() << "cannot write the marker";
    return prepared;
}

TEST(DataTemplate, AFirstStartCopiesThePreparedFolderAsItsOwn)
{
    if (!QFileInfo::exists(Prepared + QLatin1Char('/') + QLatin1String(db::PrivateServer::TemplateMarker)))
        GTEST_SKIP() << "the build made no prepared data folder (no server programs)";
    QTemporaryDir dir;
    const TemplateInPlace inPlace(preparedByAnotherAccount(dir));
    const QString dataDir = dir.filePath(QStringLiteral("data"));
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start == 1 ? "first start" : "second start");
        console::EmbeddedDatabase embedded(dataDir);
        embedded.start();
        db::Connection admin;
        admin.open(embedded.adminParams());
        EXPECT_EQ(admin.query(QStringLiteral("SELECT CURRENT_USER()")).rows.at(0).text(0),
                  db::PrivateServer::osUserName() + QStringLiteral("@localhost"));
        EXPECT_EQ(single(admin, QStringLiteral("SELECT COUNT(*) FROM mysql.global_priv WHERE User = '%1'")
                                    .arg(PreparingAccount)),
                  0)
            << "the preparing account is gone";
        EXPECT_GE(single(admin, QStringLiteral("SELECT COUNT(*) FROM partner")), 10) << "the demo data";
        EXPECT_EQ(single(admin, QStringLiteral("SELECT COUNT(*) FROM spadocument")), 0) << "no month yet";
        EXPECT_GT(single(admin, QStringLiteral("SELECT COUNT(*) FROM schema_version WHERE component = 'spa'")), 0);
        admin.close();
        embedded.stop();
    }
    EXPECT_FALSE(QFileInfo::exists(dataDir + QLatin1Char('/') + QLatin1String(db::PrivateServer::TemplateMarker)));
    EXPECT_FALSE(QFileInfo::exists(dataDir + QStringLiteral(".copy")));
    // The server's own files are its business (0660); no one else may
    // enter the folders.
    QDirIterator it(dataDir, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    QStringList folders{dataDir};
    while (it.hasNext())
        folders << it.next();
    for (const QString &folder : std::as_const(folders)) {
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder.toStdString();
    }
}

// The copy is held on a named pipe in the prepared folder (the console waits
// to read it), the console is killed there, and the next start, with the
// build's prepared folder, makes a whole data folder.
TEST(DataTemplate, ACopyCutShortLeavesTheFolderToTheNextStart)
{
    if (!QFileInfo::exists(Prepared + QLatin1Char('/') + QLatin1String(db::PrivateServer::TemplateMarker)))
        GTEST_SKIP() << "the build made no prepared data folder (no server programs)";
    QTemporaryDir dir;
    const QString held = dir.filePath(QStringLiteral("held"));
    copyTree(Prepared, held);
    const QString pipe = held + QStringLiteral("/mysql/zz-held");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString dataDir = dir.filePath(QStringLiteral("data"));

    QProcess console;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SPA_DATA_TEMPLATE"), held);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    console.setProcessEnvironment(env);
    console.setProgram(QStringLiteral(SPA_CONSOLE_BINARY));
    console.setArguments({QStringLiteral("--datadir"), dataDir});
    console.start();
    ASSERT_TRUE(console.waitForStarted());
    // The copy reads the pipe once it reaches it: a writer can open it then.
    int writer = -1;
    for (QDeadlineTimer limit(spatest::HangLimitMs); !limit.hasExpired() && console.state() == QProcess::Running;
         QThread::msleep(2)) {
        writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            break;
    }
    ASSERT_GE(writer, 0) << "the copy never reached the pipe";
    ASSERT_EQ(::kill(pid_t(console.processId()), SIGKILL), 0);
    console.waitForFinished();
    ::close(writer);
    EXPECT_TRUE(spatest::serverProcessesOn(dataDir).isEmpty()) << "no server was started";
    EXPECT_FALSE(QFileInfo::exists(dataDir + QStringLiteral("/mysql"))) << "no half folder in place";

    const TemplateInPlace inPlace(Prepared);
    console::EmbeddedDatabase embedded(dataDir);
    embedded.start();
    db::Connection admin;
    admin.open(embedded.adminParams());
    EXPECT_GE(single(admin, QStringLiteral("SELECT COUNT(*) FROM partner")), 10);
    admin.close();
    embedded.stop();
    EXPECT_FALSE(QFileInfo::exists(dataDir + QStringLiteral(".copy"))) << "the cut copy is gone";
}

} // namespace
