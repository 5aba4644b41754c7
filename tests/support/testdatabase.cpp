#include "tests/support/testdatabase.h"

#include "platform/db/errors.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <pwd.h>
#include <stdexcept>
#include <unistd.h>

namespace spatest {

namespace {

// Database names are at most 64 characters; keep room for the suffix.
constexpr int TagLength = 36;

QString osUser()
{
    if (const passwd *pw = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

QString currentTestName()
{
    const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
    if (!info)
        return QStringLiteral("suite");
    return QString::fromUtf8(info->test_suite_name()) + QLatin1Char('_')
        + QString::fromUtf8(info->name());
}

// "t_<tag>_<pid>_<n>": only [a-z0-9_], unique within the process and across
// the test binaries that run in parallel.
QString uniqueName(const QString &tag)
{
    static std::atomic<int> counter{0};
    QString clean = tag.toLower();
    clean.replace(QRegularExpression(QStringLiteral("[^a-z0-9_]+")), QStringLiteral("_"));
    clean.truncate(TagLength);
    return QStringLiteral("t_%1_%2_%3").arg(clean).arg(::getpid()).arg(++counter);
}

} // namespace

QString testSocket()
{
    const QString socket = qEnvironmentVariable("SPA_TEST_SOCKET");
    if (socket.isEmpty()) {
        throw std::runtime_error(
            "SPA_TEST_SOCKET is not set: this test needs the test MariaDB server; run it "
            "through ctest (or scripts/test), which starts the server and sets the variable");
    }
    return socket;
}

db::ConnectionParams serverParams()
{
    db::ConnectionParams params;
    params.socket = testSocket();
    params.user = osUser();
    return params;
}

TestDatabase::TestDatabase(const QString &tag)
    : m_params(serverParams())
    , m_connection(std::make_unique<db::Connection>())
{
    const QString name = uniqueName(tag.isEmpty() ? currentTestName() : tag);
    m_connection->open(m_params);
    m_connection->execute(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4 "
                                         "COLLATE utf8mb4_unicode_ci")
                              .arg(name));
    m_params.database = name;
    m_connection->close();
    m_connection->open(m_params);
}

TestDatabase::TestDatabase(const Existing &existing)
    : m_params(serverParams())
    , m_connection(std::make_unique<db::Connection>())
    , m_owned(false)
{
    m_params.database = existing.name;
    m_connection->open(m_params);
}

TestDatabase::~TestDatabase()
{
    if (!m_owned)
        return;
    // A test that broke the connection still gets its database dropped.
    const QString drop = QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(name());
    try {
        if (!m_connection->isConnected())
            m_connection->reconnect();
        // Tried again on a fresh connection until it goes through: the server
        // may have been restarted under an idle connection, and a drop racing
        // the removal of a closed table's files (late on a busy machine) finds
        // the folder not empty yet. The limit only ends a hang.
        QElapsedTimer trying;
        trying.start();
        for (;;) {
            try {
                m_connection->execute(drop);
                break;
            } catch (const db::DatabaseError &) {
                // A trigger file the server began to write and never renamed
                // ("x.TRG-", seen on a busy machine) is not one the drop
                // knows; it belongs to nothing and keeps the folder.
                const QDir data(QFileInfo(m_params.socket).dir().filePath(QStringLiteral("data/") + name()));
                for (const QString &stray : data.entryList({QStringLiteral("*.TRG-"), QStringLiteral("*.TRN-"),
                                                            QStringLiteral("*.TRG~"), QStringLiteral("*.TRN~")},
                                                           QDir::Files | QDir::Hidden))
                    QFile::remove(data.filePath(stray));
                if (trying.elapsed() > 60000) {
                    // What the server could not remove, when its folder is here.
                    const QDir folder(QFileInfo(m_params.socket).dir().filePath(QStringLiteral("data/") + name()));
                    ADD_FAILURE() << "left in " << folder.path().toStdString() << ": "
                                  << folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                                         .join(u' ')
                                         .toStdString();
                    throw;
                }
                QThread::msleep(100);
                m_connection->reconnect();
            }
        }
    } catch (const std::exception &e) {
        ADD_FAILURE() << "cannot drop test database " << name().toStdString() << ": " << e.what();
    }
}

} // namespace spatest
