/*
 * Support for the benchmarks: generated data sets kept for the whole run, one per size and copy,
 * plus fresh phone and search texts built on nextStamp(), the or-ed contains search over
 * kSearchedFields, and peak memory read from Linux's /proc/self files. For a peak reading, call
 * resetPeakMemory() first and take statusKb("VmHWM:") as `beforeKb`, then pass it to
 * peakGrowthMiB() after the work.
 */
#include "benchdata.h"

#include "contracttwins.h"
#include "largestdataset.h"

#include "platform/db/criteria.h"
#include "platform/db/recordset.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include <malloc.h>

QString dataSet(int contracts, int copy)
{
    // Keyed by size and copy; operator[] makes an empty slot on the first request for a pair, so
    // only that request generates.
    static std::map<std::pair<int, int>, std::unique_ptr<QTemporaryDir>> made;
    auto& dir = made[{contracts, copy}];
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        if (!dir->isValid() || !generateDataSet(dir->path(), contracts)) {
            std::fprintf(stderr, "cannot generate the data set of %d contracts\n", contracts);
            std::exit(1);
        }
    }
    return dir->path();
}

QString absentText()
{
    return QStringLiteral("няма такъв текст %1").arg(nextStamp());
}

bool saveChangedPhone(Recordset& contracts)
{
    return contracts.edit() &&
           contracts.setValue(QStringLiteral("Phone"), QStringLiteral("0888 %1").arg(nextStamp())) &&
           contracts.update();
}

void mustRead(bool read)
{
    if (!read) {
        std::fprintf(stderr, "a read of the data set failed\n");
        std::abort();
    }
}

Criteria twelveFields(const QString& text)
{
    const Pattern p = Pattern::contains(text);
    Criteria c = field(QString::fromLatin1(kSearchedFields[0])).like(p);
    for (std::size_t i = 1; i < std::size(kSearchedFields); ++i)
        c = c || field(QString::fromLatin1(kSearchedFields[i])).like(p);
    return c;
}

double statusKb(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // With key "VmHWM:" and the line "VmHWM:    2048 kB", the text after the key is trimmed and
    // its first word, 2048, returned.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key) + 1).trimmed().split(' ').first().toDouble();
    return 0;
}

void resetPeakMemory()
{
    // What earlier work freed goes back to the system first, so the peak
    // that follows is the work's own.
    malloc_trim(0);
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    // Writing 5 makes the kernel reset VmHWM to the current resident size.
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

double peakGrowthMiB(double beforeKb)
{
    return (statusKb("VmHWM:") - beforeKb) / 1024;
}
