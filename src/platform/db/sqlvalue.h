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

// Only a value that is no value is null; an empty text, null QString or not,
// is a text. Criteria and the server's parameters go by it, as toStored does.
inline bool isNullValue(const QVariant& v)
{
    return !v.isValid() || (v.isNull() && v.typeId() != QMetaType::QString);
}

// A NULL read from the file is QVariant(), so isNull() and isValid() agree.
inline QVariant fromStored(const QVariant& v)
{
    return v.isNull() ? QVariant() : v;
}
