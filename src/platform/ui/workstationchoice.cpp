/*
 * Reads and writes one "key = value" setting in a small text file of a folder: read scans every
 * line, write replaces the whole file through QSaveFile.
 */
#include "platform/ui/workstationchoice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

QString WorkstationChoice::path(const QString& folder, const QString& fileName)
{
    return QDir::toNativeSeparators(QDir(folder).filePath(fileName));
}

bool WorkstationChoice::read(const QString& folder, const QString& fileName, const QString& key,
                             QString* value, QString* reason)
{
    value->clear();
    const QString file = path(folder, fileName);
    // A missing file is no error: value stays empty and true is returned.
    if (!QFileInfo::exists(file))
        return true;
    QFile in(file);
    QByteArray bytes;
    if (in.open(QIODevice::ReadOnly))
        bytes = in.readAll();
    if (!in.isOpen() || in.error() != QFileDevice::NoError) {
        if (reason)
            *reason = in.errorString();
        return false;
    }
    for (const QString& line : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Lines with no "=" or starting with it are skipped; the key is compared with letter case,
        // and the last match wins, so "printer = A" then "printer = B" gives "B".
        if (equals > 0 && line.left(equals).trimmed() == key)
            *value = line.mid(equals + 1).trimmed();
    }
    return true;
}

bool WorkstationChoice::write(const QString& folder, const QString& fileName, const QString& key,
                              const QString& value, QString* reason)
{
    // Only this line is written, so any other keys the file held are dropped.
    const QByteArray bytes = (key + QStringLiteral(" = ") + value.trimmed() + QLatin1Char('\n')).toUtf8();
    QSaveFile out(path(folder, fileName));
    // QSaveFile replaces the file only on commit, so a failed write leaves the old file as it was.
    if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit())
        return true;
    if (reason)
        *reason = out.errorString();
    return false;
}
