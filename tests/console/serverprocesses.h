#pragma once

// Whether a MariaDB server process of a data folder is alive, read from
// /proc rather than from the server's pid file, so that a server whose pid
// file is gone still counts.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>

namespace spatest {

// The ids of the live MariaDB server processes of a data folder.
inline QList<qint64> serverProcessesOn(const QString &dataDir)
{
    QList<qint64> found;
    const QByteArray wanted = "--datadir=" + QFile::encodeName(QDir::cleanPath(dataDir));
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        bool numeric = false;
        pid.toLongLong(&numeric);
        if (!numeric)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (stat.open(QIODevice::ReadOnly)) {
            const QByteArray line = stat.readAll();
            const qsizetype close = line.lastIndexOf(')');
            if (close >= 0 && line.mid(close + 2, 1) == "Z")
                continue; // exited, not yet reaped
        }
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> args = cmdline.readAll().split('\0');
        if (!args.isEmpty() && QFileInfo(QString::fromLocal8Bit(args.first())).fileName() == QLatin1String("mariadbd")
            && args.contains(wanted))
            found << pid.toLongLong();
    }
    return found;
}

inline bool serverProcessRunsOn(const QString &dataDir)
{
    return !serverProcessesOn(dataDir).isEmpty();
}

} // namespace spatest
