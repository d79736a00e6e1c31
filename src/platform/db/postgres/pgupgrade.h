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
};
struct Catalog {
    QString database;
    std::map<QString, SchemaOnServer> schemas; // by schema
};

// The statement that lists the database's schemas, tables, fields and
// indexes, any role may run it: rows of four texts (kind, schema, name,
// field), "d" with the database's name, "s" a schema, "f" a table's field,
// "i" an index.
QString catalogQuery();
// The catalog from those rows.
Catalog readCatalog(const std::vector<QStringList>& rows);

// What the schema `schema` on the server lacks of its script, and the
// statements that add it, to be run as the tables' owner in one transaction;
// `role` gets the program's rights on the tables added.
struct Gained {
    QStringList tables;  // as the script spells them
    QStringList fields;  // "Table.Field"
    QStringList indexes; // in small letters
    QStringList statements;
    bool empty() const { return tables.isEmpty() && fields.isEmpty() && indexes.isEmpty(); }
};
Gained gained(const QString& schema, const pgschema::Script& script, const SchemaOnServer& have,
              const QString& role);

} // namespace pgupgrade
