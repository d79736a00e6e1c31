#include "failuretext.h"

#include <sqlite3.h>

QString missingFileText(const QString& fileName)
{
    return QStringLiteral("Файлът %1 липсва или не може да бъде отворен.").arg(fileName);
}

QString fileReadFailureText(int code, const QString& fileName)
{
    switch (code < 0 ? -1 : code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("Файлът %1 е зает от друга програма и не може да бъде прочетен.").arg(fileName);
    case SQLITE_CORRUPT:
        return QStringLiteral("Файлът %1 е повреден и не може да бъде прочетен.").arg(fileName);
    case SQLITE_IOERR:
        return QStringLiteral("Грешка при четене на файла %1.").arg(fileName);
    default:
        return QString();
    }
}

QString fileWriteFailureText(int code, const QString& fileName, const QString& outcome)
{
    // The file was deleted or moved away since it was opened.
    if (code == SQLITE_READONLY_DBMOVED || (code & 0xff) == SQLITE_CANTOPEN)
        return missingFileText(fileName) + QLatin1Char(' ') + outcome;
    switch (code < 0 ? -1 : code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("Файлът %1 е зает от друга програма. ").arg(fileName) + outcome;
    case SQLITE_READONLY:
        return QStringLiteral("Файлът %1 е само за четене. ").arg(fileName) + outcome;
    case SQLITE_FULL:
        return QStringLiteral("Няма място на диска за файла %1. ").arg(fileName) + outcome;
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
        return QString();
    default:
        return QStringLiteral("Грешка при запис във файла %1. ").arg(fileName) + outcome;
    }
}
