#include "failuretext.h"

QString missingFileText(const QString& fileName)
{
    return QStringLiteral("Файлът %1 липсва или не може да бъде отворен.").arg(fileName);
}
