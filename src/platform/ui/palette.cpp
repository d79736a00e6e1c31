/*
 * Turns the shared colours into style sheet text: styleRgb writes one colour, and boxStyleSheet
 * builds the box declarations, wrapped in a rule when a selector is given.
 */
#include "platform/ui/palette.h"

QString styleRgb(const QColor& colour)
{
    return QStringLiteral("rgb(%1, %2, %3)").arg(colour.red()).arg(colour.green()).arg(colour.blue());
}

QString boxStyleSheet(const QString& selector, const QString& more)
{
    QString declarations = QStringLiteral("background-color: %1; color: black;").arg(styleRgb(kBoxColour));
    if (!more.isEmpty())
        declarations += QLatin1Char(' ') + more;
    return selector.isEmpty() ? declarations : QStringLiteral("%1 { %2 }").arg(selector, declarations);
}
