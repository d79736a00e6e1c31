#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

// How values cross into and out of SQLite. Only a value that is no value
// (QVariant()) is NULL: an empty QString is the empty text even when it is a
// null QString, which Qt Sql would otherwise store as NULL.
inline QVariant toStored(const QVariant& v)
{
    if (!v.isValid())
        return QVariant();
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString();
        return s.isNull() ? QVariant(QStringLiteral("")) : v;
    }
    return v.isNull() ? QVariant() : v;
}

// A NULL read from the file is QVariant(), so isNull() and isValid() agree.
inline QVariant fromStored(const QVariant& v)
{
    return v.isNull() ? QVariant() : v;
}
