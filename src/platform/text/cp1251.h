#pragma once

#include <QByteArray>
#include <QString>

// Windows-1251 at the edge where bytes are written. A character with no
// Windows-1251 code becomes "?".
namespace cp1251
{
QByteArray encode(const QString& text);
QString decode(const QByteArray& bytes);
// The Windows-1251 code of one character, or -1 when it has none.
int codeOf(QChar c);
} // namespace cp1251
