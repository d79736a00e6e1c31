/*
 * Finds what a server's database lacks of the program's schema scripts. The caller runs
 * catalogQuery() and hands its rows to readCatalog(), which sorts them into one SchemaOnServer per
 * schema. gained() then compares one schema's script with that entry. It returns the names of the
 * missing tables, fields, indexes, TRUNCATE rights and change-log triggers, each with the
 * statements that add them, in the order they must run. Nothing here talks to the server itself:
 * the query is text and the inputs are rows already read.
 */
#include "pgupgrade.h"

#include "platform/db/tableinfo.h"

namespace pgupgrade
{

// The schema filter %1 is repeated in every branch that names a schema. The escaped underscore
// makes LIKE match a literal "pg_", so a schema such as "pgdata" is still counted as the
// program's.
QString catalogQuery()
{
    // The program's schemas are all of the database's own.
    const QString own = QStringLiteral("n.nspname NOT LIKE 'pg\\_%' AND n.nspname <> 'information_schema'");
    // Each branch yields four text columns, so readCatalog can split them alike. "f" rows cover
    // live columns of ordinary and partitioned tables. "t" rows cover ordinary tables where a
    // grantee other than the owner holds TRUNCATE. "l" rows cover tables whose fz_log_insert
    // trigger function contains the change-log mark, which is inserted inside a quoted literal.
    return QStringLiteral("SELECT 'd', '', current_database(), '' "
                          "UNION ALL SELECT 's', n.nspname, '', '' FROM pg_catalog.pg_namespace n WHERE %1 "
                          "UNION ALL SELECT 'f', n.nspname, c.relname, a.attname FROM pg_catalog.pg_class c "
                          "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                          "JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
                          "WHERE c.relkind IN ('r', 'p') AND %1 "
                          "UNION ALL SELECT 'i', n.nspname, c.relname, '' FROM pg_catalog.pg_class c "
                          "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace WHERE c.relkind = 'i' AND %1 "
                          "UNION ALL SELECT 't', n.nspname, c.relname, '' FROM pg_catalog.pg_class c "
                          "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace WHERE c.relkind = 'r' AND %1 "
                          "AND EXISTS (SELECT 1 FROM pg_catalog.aclexplode(c.relacl) a "
                          "WHERE a.privilege_type = 'TRUNCATE' AND a.grantee <> c.relowner) "
                          "UNION ALL SELECT 'l', n.nspname, c.relname, '' FROM pg_catalog.pg_trigger g "
                          "JOIN pg_catalog.pg_class c ON c.oid = g.tgrelid "
                          "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                          "JOIN pg_catalog.pg_proc p ON p.oid = g.tgfoid WHERE g.tgname = 'fz_log_insert' AND %1 "
                          "AND position('%2' in p.prosrc) > 0")
        .arg(own, pgschema::changeLogMark());
}

Catalog readCatalog(const std::vector<QStringList>& rows)
{
    Catalog catalog;
    for (const QStringList& row : rows) {
        // A row of any other width is skipped rather than read out of range.
        if (row.size() != 4)
            continue;
        const QString& kind = row[0];
        // The "d" row only names the database; it creates no schema entry.
        if (kind == QLatin1String("d")) {
            catalog.database = row[2];
            continue;
        }
        // operator[] creates the schema entry, so an "s" row, which matches none of the kinds
        // below, still records a schema that has no tables.
        SchemaOnServer& schema = catalog.schemas[row[1]];
        if (kind == QLatin1String("f"))
            schema.fields[row[2]].insert(row[3]);
        else if (kind == QLatin1String("i"))
            schema.indexes.insert(row[2]);
        else if (kind == QLatin1String("t"))
            schema.truncatable.insert(row[2]);
        else if (kind == QLatin1String("l"))
            schema.currentLogs.insert(row[2]);
    }
    return catalog;
}

// Names are compared in lower case. Tables missing on the server get their make and rows
// statements and, when a role is given, its grants, and nothing else. Tables already there are
// checked for the change log, the TRUNCATE right and each field. Indexes come last, so they follow
// the tables they need.
Gained gained(const QString& schema, const pgschema::Script& script, const SchemaOnServer& have,
              const QString& role)
{
    Gained out;
    const QString s = quotedName(schema.toLower());
    std::set<QString> tables; // in small letters, there or added
    for (const pgschema::ScriptTable& t : script.tables) {
        const QString name = t.name.toLower();
        const QString table = s + QLatin1Char('.') + quotedName(name);
        tables.insert(name);
        const auto there = have.fields.find(name);
        // isWholeRebuilt marks the scratch tables, which also get TRUNCATE for the role.
        const bool scratch = pgschema::isWholeRebuilt(schema, name);
        if (there == have.fields.end()) {
            out.tables << t.name;
            out.statements << t.make << t.rows;
            // An empty role adds no GRANT at all, neither here nor for TRUNCATE below.
            if (!role.isEmpty())
                out.statements << QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE%1 ON %2 TO %3")
                                      .arg(scratch ? QStringLiteral(", TRUNCATE") : QString(), table, quotedName(role));
            continue;
        }
        // A table without a "l" row, meaning its trigger is missing or older than the mark, gets
        // its log statement again.
        if (!have.currentLogs.count(name)) {
            out.logs << t.name;
            out.statements << t.log;
        }
        if (scratch && !have.truncatable.count(name) && !role.isEmpty()) {
            out.rights << t.name;
            out.statements << QStringLiteral("GRANT TRUNCATE ON %1 TO %2").arg(table, quotedName(role));
        }
        // For example, if the script has fields A and B and the server has only "a", one ALTER
        // TABLE adds columns[1]. A COMMENT then keeps the script's spelling "B" on the lower-case
        // column.
        for (int i = 0; i < t.fields.size(); ++i) {
            if (there->second.count(t.fields[i].toLower()))
                continue;
            out.fields << t.name + QLatin1Char('.') + t.fields[i];
            out.statements << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table, t.columns[i])
                           << QStringLiteral("COMMENT ON COLUMN %1.%2 IS '%3'")
                                  .arg(table, quotedName(t.fields[i].toLower()), t.fields[i]);
        }
    }
    for (const pgschema::ScriptIndex& i : script.indexes) {
        // An index whose table is in no script table is left out, even when it is missing.
        if (have.indexes.count(i.name) || !tables.count(i.table.toLower()))
            continue;
        out.indexes << i.name;
        out.statements << i.make;
    }
    return out;
}

} // namespace pgupgrade
