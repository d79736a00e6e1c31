#pragma once

#include "platform/db/tableinfo.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class PgConnection;

// A table of a data file's schema on the server, as the record sets use it.
struct PgTable {
    TableInfo info;     // the fields the program sees, in declared order
    QString schema;     // the data file's schema
    QString qualified;  // "schema"."table", ready for SQL
    QString key;        // the field that orders the rows, ready for SQL
    // The session's role may empty it at once (TRUNCATE), which leaves no
    // dead rows behind as a DELETE of every row does.
    bool truncatable = false;
    // Its key counter remembers the largest key removed (AUTOINCREMENT).
    bool neverReused = false;
};

namespace pgschema
{

// A table of a data file's schema script as the server makes it.
struct ScriptTable {
    QString name;        // as the script spells it
    QStringList fields;  // as the script spells them, the autonumber key left out
    QStringList columns; // those fields' columns as the server declares them
    QStringList make;    // the statements that make it, its key counter and change log
    QString log;         // the statement that makes its change log's function, or makes it anew
    QStringList rows;    // its shipped rows
};
struct ScriptIndex {
    QString name;  // in small letters, as the server keeps it
    QString table; // as the script spells it
    QString make;
};
struct Script {
    std::vector<ScriptTable> tables;
    std::vector<ScriptIndex> indexes;
};
// Reads a data file's schema script (data/<file>.sql) for the server's
// schema `schema`; false with `error` as translate() fails.
bool readScript(const QString& schema, const QByteArray& script, Script* out, QString* error);

// The statements that make a data file's schema on the server from the
// file's schema script (data/<file>.sql): names in small letters, texts as
// text, numbers as bigint, and every table ordered by a key given in the
// order rows are added, as a file gives its rowid: an AUTOINCREMENT key from
// a counter within the adding transaction (never reused; a rolled-back add
// uses no number), any other one past the largest key. A table without an
// integer key gets a hidden one, fz_rowid. False with `error` when the
// script holds something the translation does not know. With `newSchema`
// false, only the tables of the script, added to the schema that is there.
bool translate(const QString& schema, const QByteArray& script, QStringList* statements, QString* error,
               bool newSchema = true);

// The table by name in any letter case; nullptr with `error` set (or empty
// when the schema has no such table, which the caller words).
std::shared_ptr<const PgTable> describe(PgConnection& conn, const QString& table, QString* error);
// The same asked of the server now, replacing the session's kept one: an
// administrator may have altered the table since.
std::shared_ptr<const PgTable> describeAgain(PgConnection& conn, const QString& table, QString* error);

// A text that the function of each table's change log holds in its version
// of today (pgupgrade brings an older one up to it).
inline QString changeLogMark()
{
    return QStringLiteral("fz-log 2");
}

// The scratch tables that the programs rebuild whole (the contract lists),
// by schema: the program's role may empty them with TRUNCATE.
const std::vector<std::pair<QString, QString>>& wholeRebuiltTables();
// Whether `table` of `schema` (any letter case) is one of them.
bool isWholeRebuilt(const QString& schema, const QString& table);

// The statement that gives `role` the right to empty the scratch tables of
// `schema` at once; empty when it has none.
QString truncateGrant(const QString& schema, const QString& role);

// Up to this many changed rows of a table are logged and read again by their
// keys, however small the table; past it and past half the table, it is read
// whole.
constexpr int fewChangedKeys = 1024;

// The hidden key of a table without an autonumber key.
inline QString hiddenKey()
{
    return QStringLiteral("fz_rowid");
}

} // namespace pgschema
