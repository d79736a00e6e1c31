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
