#pragma once

#include <sqlite3.h>

#include <QString>
#include <QVariant>

// A statement of its own, finalised when it goes.
struct Statement {
    sqlite3_stmt* st = nullptr;
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(st); }
    bool prepare(sqlite3* db, const QString& sql)
    {
        const QByteArray text = sql.toUtf8();
        return sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr) == SQLITE_OK;
    }
};

// Binds one value as the layer stores it: no value is NULL, Yes/No and whole
// numbers are integers.
int bindStored(sqlite3_stmt* st, int index, const QVariant& value);

// The value of a column of the row a statement stands on.
QVariant columnValue(sqlite3_stmt* st, int column);

// Attaches the file at `path` read-only as fz_source (the attach never
// creates the file); on failure SQLite's code stays in the connection.
enum class Attach { Done, NotPrepared, Failed };
Attach attachReadOnly(sqlite3* db, const QString& path);
