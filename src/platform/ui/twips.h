#pragma once

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

// Window geometry is given in twips; 15 twips make one pixel at 96 dpi.
inline int twips(int t)
{
    return (t + 7) / 15;
}
inline QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twips(left), twips(top), twips(width), twips(height));
}
inline QSize twipsSize(int width, int height)
{
    return QSize(twips(width), twips(height));
}

// A window font in points ("Arial" maps to a metric-compatible face).
QFont windowFont(const QString& family, double points, bool bold = false, bool italic = false,
                 bool underline = false);
