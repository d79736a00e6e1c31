/*
 * Builds the Bulgarian texts for an unusable data file and for three faults in the order of a
 * click's transactions; each fault text has one middle sentence, which programFault wraps.
 */
#include "failuretext.h"

namespace
{
// Every fault text gets the same lead-in naming a program error and the same closing request to
// report it to support.
QString programFault(const QString& what)
{
    return QStringLiteral("Грешка в програмата: ") + what +
           QStringLiteral(" Съобщете за грешката на поддръжката на програмата.");
}
} // namespace

QString missingFileText(const QString& fileName)
{
    return QStringLiteral("Файлът %1 липсва или не може да бъде отворен.").arg(fileName);
}

QString begunInsideText(const QString& in, const QString& openIn)
{
    // The arguments fill %1 and %2 in order: `in` is the newly begun write and `openIn` the one
    // still open.
    return programFault(QStringLiteral("записът %1 е започнат, преди да е приключен записът %2. Записът не е "
                                       "съхранен.")
                            .arg(in, openIn));
}

QString joinedEndedText(const QString& in, const QString& outerIn)
{
    return programFault(QStringLiteral("записът %1 е започнат като част от записа %2, който не е отворен. Записът "
                                       "не е съхранен.")
                            .arg(in, outerIn));
}

QString endedFirstText(const QString& in, const QString& laterIn)
{
    return programFault(QStringLiteral("записът %1 е приключен преди записа %2, започнат след него. Нищо от "
                                       "действието не е съхранено.")
                            .arg(in, laterIn));
}
