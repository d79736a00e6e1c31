/*
 * Builds window fonts in points, swapping Arial or Times New Roman (matched without letter case)
 * for the Liberation face of the same widths when that face is installed.
 */
#include "platform/ui/twips.h"

#include <QFontDatabase>
#include <QStringList>

namespace
{

// The metric-compatible face when it is installed, so texts keep their widths.
QString installedFace(const QString& family)
{
    // Read once, on the first call, and kept for the program's life, so a face installed later is
    // not seen.
    static const QStringList installed = QFontDatabase::families();
    struct Stand {
        const char* family;
        const char* face;
    };
    static const Stand stands[] = {
        {"Arial", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
    };
    for (const Stand& s : stands) {
        if (family.compare(QLatin1String(s.family), Qt::CaseInsensitive) == 0) {
            const QString face = QLatin1String(s.face);
            // Without the replacement the family is kept as asked, so "arial" stays "arial" when
            // Liberation Sans is missing.
            return installed.contains(face, Qt::CaseInsensitive) ? face : family;
        }
    }
    return family;
}

} // namespace

QFont windowFont(const QString& family, double points, bool bold, bool italic, bool underline)
{
    QFont font(installedFace(family));
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    return font;
}
