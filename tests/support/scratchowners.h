#pragma once

// What a test of scripts/backup and scripts/restore waits on: a condition
// (never a time), a process, and the processes a script's scratch folder
// names as using it (its file "owner": the script first, then a put-back
// that outlives it).

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QThread>

#include <functional>

// Waits for `done`, generously; false when it never came.
inline bool waitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 24000; ++i) {
        if (done())
            return true;
        QThread::msleep(5);
    }
    return done();
}

// Whether process `pid` runs (one that has ended but is not reaped does not).
inline bool processRunning(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    return stat.open(QIODevice::ReadOnly) && !stat.readAll().contains(") Z ");
}

inline QList<qint64> scratchOwners(const QString& scratchFolder)
{
    QList<qint64> pids;
    QFile owner(QDir(scratchFolder).filePath(QStringLiteral("owner")));
    if (owner.open(QIODevice::ReadOnly))
        for (const QByteArray& line : owner.readAll().split('\n'))
            if (!line.isEmpty())
                pids << line.split(' ').value(0).toLongLong();
    return pids;
}

// Whether every process the scratch folder names has ended.
inline bool scratchOwnersEnded(const QString& scratchFolder)
{
    for (qint64 pid : scratchOwners(scratchFolder))
        if (processRunning(pid))
            return false;
    return true;
}
