#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

#include <string>

// A table's name and fields as the file declares them.
struct ColumnInfo {
    enum class Kind { Text, Number, Other };
    QString name;   // as spelled in the file
    QString quoted; // ready for SQL
    Kind kind = Kind::Other;
    bool notNull = false;
    bool rowid = false;    // the INTEGER PRIMARY KEY: the row's rowid itself
    QVariant defaultValue; // the declared default when it is a plain literal
};

struct TableInfo {
    QString name;
    QString quoted;
    std::string nameUtf8;
    QVector<ColumnInfo> columns;
    QHash<QString, int> byLowerName;
    // A unique index besides the key: a REPLACE on it deletes rows that no
    // hook reports.
    bool uniqueIndex = false;

    // The column of a field name in any letter case, or -1.
    int find(const QString& field) const { return byLowerName.value(field.toLower(), -1); }
};

inline QString quotedName(const QString& name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}
