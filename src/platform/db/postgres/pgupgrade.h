#pragma once

#include "pgschema.h"

#include <QString>
#include <QStringList>

#include <map>
#include <set>
#include <vector>

// What a server's database lacks of the program's schema scripts, found by
// the same comparison at a workstation's start and in the administrator's
// upgrade (scripts/server-upgrade), which adds it.
namespace pgupgrade
{

// A data file's schema as the server holds it, names in small letters.
struct SchemaOnServer {
    std::map<QString, std::set<QString>> fields; // by table
    std::set<QString> indexes;
    std::set<QString> truncatable; // tables another role than the owner may TRUNCATE
    std::set<QString> currentLogs; // tables whose change log is today's (pgschema::changeLogMark())
};
struct Catalog {
    QString database;
    std::map<QString, SchemaOnServer> schemas; // by schema
};

// The statement that lists the database's schemas, tables, fields and
// indexes, any role may run it: rows of four texts (kind, schema, name,
// field), "d" with the database's name, "s" a schema, "f" a table's field,
// "i" an index, "t" a table another role than its owner may TRUNCATE, "l" a
// table whose change log is today's.
QString catalogQuery();
// The catalog from those rows.
Catalog readCatalog(const std::vector<QStringList>& rows);

// What the schema `schema` on the server lacks of its script, and the
// statements that add it, to be run as the tables' owner in one transaction;
// `role` gets the program's rights on the tables added.
// A workstation works without the rights and change logs of today (it then
// empties a scratch list row by row), so only tables and fields are lacking
// for its start.
struct Gained {
    QStringList tables;  // as the script spells them
    QStringList fields;  // "Table.Field"
    QStringList indexes; // in small letters
    QStringList rights;  // tables of the scratch lists `role` may now empty at once
    QStringList logs;    // tables whose change log is brought up to today's
    QStringList statements;
    bool empty() const
    {
        return tables.isEmpty() && fields.isEmpty() && indexes.isEmpty() && rights.isEmpty() && logs.isEmpty();
    }
};
Gained gained(const QString& schema, const pgschema::Script& script, const SchemaOnServer& have,
              const QString& role);

} // namespace pgupgrade
