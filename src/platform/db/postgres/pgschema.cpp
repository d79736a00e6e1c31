/*
 * Turns a data file's schema script into the PostgreSQL statements that build it as a schema on
 * the server, and reads back how a table stands there. translate() calls readScript(), which
 * splits the script with statementsOf() and matches each statement against a few patterns. Each
 * CREATE TABLE collects its table statement, name comments, key-counter triggers from keyCounter()
 * and change-log triggers from changeLog() in a ScriptTable. INSERTs attach to a table made
 * earlier in the script, and indexes are gathered separately. describe() answers from the
 * connection's described() map when it can, otherwise from describeOnServer(), which queries the
 * catalogs and fills the map.
 */
#include "pgschema.h"

#include "pgconnection.h"

#include <QRegularExpression>

#include <algorithm>

namespace pgschema
{

namespace
{

// The name is lowered before quotedName quotes it, so the server keeps the same small-letter
// spelling an unquoted name would fold to; "Sets" and "sets" give one name.
QString quoted(const QString& name)
{
    return quotedName(name.toLower());
}

// The script's statements without comments, split at ";" outside quotes.
QStringList statementsOf(const QByteArray& script)
{
    // Single quotes toggle inQuote, so a doubled quote toggles twice and a ';' or "--" inside a
    // string stays part of the statement. For example, "INSERT INTO a VALUES ('x;y'); -- note"
    // gives one statement, cut before the comment.
    QStringList out;
    QString current;
    bool inQuote = false;
    const QString text = QString::fromUtf8(script);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A "--" comment outside quotes is skipped up to its line end. The '\n' pushed in its
        // place keeps the words on either side of the comment apart.
        if (!inQuote && c == QLatin1Char('-') && i + 1 < text.size() && text[i + 1] == QLatin1Char('-')) {
            while (i < text.size() && text[i] != QLatin1Char('\n'))
                ++i;
            current += QLatin1Char('\n');
            continue;
        }
        if (c == QLatin1Char('\''))
            inQuote = !inQuote;
        // Blank pieces, as from ";;" or a trailing ";", are dropped rather than kept as empty
        // statements.
        if (c == QLatin1Char(';') && !inQuote) {
            if (!current.trimmed().isEmpty())
                out << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    // The last statement needs no closing ';'.
    if (!current.trimmed().isEmpty())
        out << current.trimmed();
    return out;
}

// The text becomes an SQL string literal with its quotes doubled: O'Neil gives 'O''Neil'.
QString literal(const QString& text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

// The trigger that gives a table's key when an add gives none: one past the
// largest key there is, as a file numbers its rows, and for an AUTOINCREMENT
// key never below a key the table once held (the counter remembers the
// largest key a delete or a change took away). The counter's row is taken
// for the add, so two adds wait for each other, and what a rolled-back add
// did to it goes back with it. An add that gives its key (a refill, which
// numbers its rows itself and takes the counter's row once) runs no
// function at all.
QStringList keyCounter(const QString& schema, const QString& table, const QString& key, bool neverReused)
{
    const QString s = quoted(schema);
    const QString t = table.toLower();
    const QString fn = s + QLatin1Char('.') + quotedName(QStringLiteral("fz_key_") + t);
    const QString top = s + QLatin1Char('.') + quotedName(QStringLiteral("fz_top_") + t);
    const QString k = quoted(key);
    const QString name = literal(t);
    // The fz_keys row starts at last = 0, so fz_keys must already exist; translate() makes it with
    // a new schema. With neverReused, keys 1..5 and last 7 give greatest(7, 5) + 1 = 8; otherwise
    // greatest(0, 5) + 1 = 6. An empty table gives 1.
    QStringList out{
        QStringLiteral("INSERT INTO %1.fz_keys (tbl, last) VALUES (%2, 0)").arg(s, name),
        QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $fz$\n"
                       "DECLARE top bigint;\n"
                       "BEGIN\n"
                       "  SELECT last INTO top FROM %3.fz_keys WHERE tbl = %4 FOR UPDATE;\n"
                       "  IF NEW.%2 IS NULL THEN\n"
                       "    SELECT greatest(%6, coalesce(max(%2), 0)) + 1 INTO NEW.%2 FROM %3.%5;\n"
                       "  END IF;\n"
                       "  RETURN NEW;\n"
                       "END\n$fz$")
            .arg(fn, k, s, name, quoted(table), neverReused ? QStringLiteral("top") : QStringLiteral("0")),
        QStringLiteral("CREATE TRIGGER fz_key BEFORE INSERT ON %1.%2 FOR EACH ROW WHEN (NEW.%3 IS NULL) "
                       "EXECUTE FUNCTION %4()")
            .arg(s, quoted(table), k, fn),
    };
    // A plain INTEGER PRIMARY KEY only takes one past the largest key, so nothing needs to move
    // the counter.
    if (!neverReused)
        return out;
    // fz_old holds the rows a statement deleted, or the old images of the rows it updated. The
    // counter is raised only when their largest key is above it, so it never goes down.
    out << QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $fz$\n"
                          "BEGIN\n"
                          "  UPDATE %2.fz_keys SET last = (SELECT max(%3) FROM fz_old) WHERE tbl = %4\n"
                          "    AND last < (SELECT max(%3) FROM fz_old);\n"
                          "  RETURN NULL;\n"
                          "END\n$fz$")
               .arg(top, s, k, name);
    // The delete trigger's name, fz_top_delete, is what describeOnServer() looks for when it sets
    // neverReused.
    for (const char* event : {"DELETE", "UPDATE"})
        out << QStringLiteral("CREATE TRIGGER fz_top_%1 AFTER %2 ON %3.%4 REFERENCING OLD TABLE AS fz_old "
                              "FOR EACH STATEMENT EXECUTE FUNCTION %5()")
                   .arg(QString::fromLatin1(event).toLower(), QLatin1String(event), s, quoted(table), top);
    return out;
}

// The change log: every add, change and removal of a row writes the row's key
// into fz_changes, stamped with the writing transaction, so that a session
// holding a table in memory reads again only what others changed (see
// pgcache.h). A whole-table TRUNCATE, or a statement that changed more than
// a few keys and more than half the table's rows (as the server last counted
// them; never, before it first counted them), writes one row without a key: the sessions read that table whole
// again, as they would for that many keys, and neither the write nor their
// look pays a log row per key; so does such a statement in a transaction that
// already noted the table whole (a TRUNCATE leaves the table's count unknown,
// and the rows that refill it would otherwise be logged one by one). The
// triggers run as the owner: the program's role may only read the log.
QString changeLogFunction(const QString& schema, const QString& table, const QString& key)
{
    // The first arg() fills %1 to %4, then %5 becomes fewChangedKeys and %6 becomes
    // changeLogMark(). The mark ends up inside an SQL comment, so the function's stored source
    // carries it. For example, an UPDATE of 2000 rows in a table the server counted at 3000 gives
    // 2000 > 1024 and 4000 > 3000, so one keyless row is written. A negative reltuples reads as
    // Infinity, and the half test then fails. In the UPDATE branch, UNION writes a key found in
    // both old and new rows once. Pruning runs when the transaction id is a multiple of 256, and
    // any error from it is swallowed.
    const QString s = quoted(schema);
    const QString t = table.toLower();
    const QString fn = s + QLatin1Char('.') + quotedName(QStringLiteral("fz_log_") + t);
    const QString k = quoted(key);
    const QString name = literal(t);
    return QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER "
                       "SET search_path = pg_catalog, pg_temp AS $fz$\n"
                       "DECLARE n bigint;\n"
                       "BEGIN\n"
                       "  IF TG_OP = 'DELETE' THEN\n"
                       "    SELECT count(*) INTO n FROM fz_old;\n"
                       "  ELSIF TG_OP <> 'TRUNCATE' THEN\n"
                       "    SELECT count(*) INTO n FROM fz_new;\n"
                       "  END IF;\n"
                       "  -- %6: many rows of a table this transaction noted whole are one note\n"
                       "  IF TG_OP = 'TRUNCATE' OR (n > %5 AND (n * 2 > (SELECT CASE WHEN c.reltuples < 0 THEN "
                       "'Infinity' ELSE c.reltuples END FROM pg_class c WHERE c.oid = TG_RELID) OR EXISTS "
                       "(SELECT 1 FROM %2.fz_changes WHERE xact = pg_current_xact_id() AND tbl = %3 AND key IS NULL)"
                       ")) THEN\n"
                       "    INSERT INTO %2.fz_changes (tbl, key) VALUES (%3, NULL);\n"
                       "  ELSIF TG_OP = 'INSERT' THEN\n"
                       "    INSERT INTO %2.fz_changes (tbl, key) SELECT %3, %4 FROM fz_new;\n"
                       "  ELSIF TG_OP = 'DELETE' THEN\n"
                       "    INSERT INTO %2.fz_changes (tbl, key) SELECT %3, %4 FROM fz_old;\n"
                       "  ELSE\n"
                       "    INSERT INTO %2.fz_changes (tbl, key)\n"
                       "      SELECT %3, %4 FROM fz_old UNION SELECT %3, %4 FROM fz_new;\n"
                       "  END IF;\n"
                       "  IF pg_current_xact_id()::text::bigint % 256 = 0 THEN\n"
                       "    BEGIN\n"
                       "      PERFORM %2.fz_prune(interval '1 day');\n"
                       "    EXCEPTION WHEN OTHERS THEN\n"
                       "      NULL; -- housekeeping: a save never fails for it, a later one prunes\n"
                       "    END;\n"
                       "  END IF;\n"
                       "  RETURN NULL;\n"
                       "END\n$fz$")
        .arg(fn, s, name, k)
        .arg(fewChangedKeys)
        .arg(changeLogMark());
}

// The TRUNCATE trigger has no transition tables, so its function counts nothing and takes the
// keyless branch. The other three pass their changed rows as fz_old and/or fz_new, statement by
// statement.
QStringList changeLog(const QString& schema, const QString& table, const QString& key)
{
    const QString s = quoted(schema);
    const QString fn = s + QLatin1Char('.') + quotedName(QStringLiteral("fz_log_") + table.toLower());
    QStringList out{
        changeLogFunction(schema, table, key),
        QStringLiteral("CREATE TRIGGER fz_log_insert AFTER INSERT ON %1.%2 REFERENCING NEW TABLE AS fz_new "
                       "FOR EACH STATEMENT EXECUTE FUNCTION %3()")
            .arg(s, quoted(table), fn),
        QStringLiteral("CREATE TRIGGER fz_log_update AFTER UPDATE ON %1.%2 REFERENCING OLD TABLE AS fz_old "
                       "NEW TABLE AS fz_new FOR EACH STATEMENT EXECUTE FUNCTION %3()")
            .arg(s, quoted(table), fn),
        QStringLiteral("CREATE TRIGGER fz_log_delete AFTER DELETE ON %1.%2 REFERENCING OLD TABLE AS fz_old "
                       "FOR EACH STATEMENT EXECUTE FUNCTION %3()")
            .arg(s, quoted(table), fn),
        QStringLiteral("CREATE TRIGGER fz_log_truncate AFTER TRUNCATE ON %1.%2 FOR EACH STATEMENT EXECUTE FUNCTION %3()")
            .arg(s, quoted(table), fn),
    };
    return out;
}

// The log's tables. Rows older than a day go (fz_prune, from the triggers
// now and then); fz_pruned keeps the transaction below which the log may
// be incomplete, so that a session that last looked before it reads its
// tables whole again.
QStringList changeLogTables(const QString& schema)
{
    // fz_changes.xact defaults to the writing transaction and is indexed for reads by transaction.
    // fz_pruned holds one row starting at 0. fz_prune raises it to one past the largest
    // transaction it removed: removing rows up to transaction 900 sets below to 901 unless it was
    // already higher. EXECUTE is revoked from PUBLIC, and the SECURITY DEFINER triggers call it as
    // the owner.
    const QString s = quoted(schema);
    return {
        QStringLiteral("CREATE TABLE %1.fz_changes (xact xid8 NOT NULL DEFAULT pg_current_xact_id(), "
                       "at timestamptz NOT NULL DEFAULT now(), tbl text NOT NULL, key bigint)")
            .arg(s),
        QStringLiteral("CREATE INDEX fz_changes_xact ON %1.fz_changes (xact)").arg(s),
        QStringLiteral("CREATE TABLE %1.fz_pruned (below bigint NOT NULL)").arg(s),
        QStringLiteral("INSERT INTO %1.fz_pruned VALUES (0)").arg(s),
        QStringLiteral("CREATE FUNCTION %1.fz_prune(keep interval) RETURNS void LANGUAGE plpgsql SECURITY DEFINER "
                       "SET search_path = pg_catalog, pg_temp AS $fz$\n"
                       "DECLARE top bigint;\n"
                       "BEGIN\n"
                       "  WITH gone AS (DELETE FROM %1.fz_changes WHERE at < now() - keep RETURNING xact)\n"
                       "    SELECT max(xact::text::bigint) INTO top FROM gone;\n"
                       "  IF top IS NOT NULL THEN\n"
                       "    UPDATE %1.fz_pruned SET below = greatest(below, top + 1);\n"
                       "  END IF;\n"
                       "END\n$fz$")
            .arg(s),
        QStringLiteral("REVOKE EXECUTE ON FUNCTION %1.fz_prune(interval) FROM PUBLIC").arg(s),
    };
}

// The column's comment keeps the script's spelling; describeOnServer() reads it back as the name
// the program shows.
QString fieldComment(const QString& schema, const QString& table, const QString& field)
{
    return QStringLiteral("COMMENT ON COLUMN %1.%2.%3 IS %4")
        .arg(quoted(schema), quoted(table), quoted(field), literal(field));
}

} // namespace

bool readScript(const QString& schema, const QByteArray& script, Script* out, QString* error)
{
    // The table name may be bare, in double quotes or in brackets, and the body between the outer
    // parentheses may span lines.
    static const QRegularExpression createTable(
        QStringLiteral("^CREATE\\s+TABLE\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?[\"\\[]?(\\w+)[\"\\]]?\\s*\\((.*)\\)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // Captures a column's name, its type word and everything after them (constraints, default).
    static const QRegularExpression column(QStringLiteral("^[\"\\[]?(\\w+)[\"\\]]?\\s+(\\w+)(.*)$"),
                                           QRegularExpression::DotMatchesEverythingOption);
    // Matches only when PRIMARY KEY, optionally followed by AUTOINCREMENT, is all that follows the
    // type.
    static const QRegularExpression autoKey(
        QStringLiteral("^\\s*PRIMARY\\s+KEY(\\s+AUTOINCREMENT)?\\s*$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression insertInto(QStringLiteral("^INSERT\\s+INTO\\s+[\"\\[]?(\\w+)[\"\\]]?\\s*(.*)$"),
                                               QRegularExpression::CaseInsensitiveOption |
                                                   QRegularExpression::DotMatchesEverythingOption);
    // Index names and tables must be bare words, with one parenthesised field list.
    static const QRegularExpression createIndex(
        QStringLiteral("^CREATE\\s+(UNIQUE\\s+)?INDEX\\s+(\\w+)\\s+ON\\s+(\\w+)\\s*\\(([^)]*)\\)$"),
        QRegularExpression::CaseInsensitiveOption);

    const QString s = quoted(schema);
    *out = Script();
    // Finds only tables already read, so an INSERT must come after its table's CREATE TABLE in the
    // script.
    const auto tableNamed = [out](const QString& name) -> ScriptTable* {
        for (ScriptTable& t : out->tables)
            if (t.name.compare(name, Qt::CaseInsensitive) == 0)
                return &t;
        return nullptr;
    };
    for (const QString& statement : statementsOf(script)) {
        if (const auto m = createTable.match(statement); m.hasMatch()) {
            ScriptTable t;
            t.name = m.captured(1);
            QString key;
            bool neverReused = false;
            // Columns are separated by commas outside parentheses.
            QStringList parts;
            // Nesting depth keeps a comma inside parentheses, as in CHECK (x IN (1, 2)), from
            // splitting a column.
            int depth = 0;
            QString part;
            for (const QChar c : m.captured(2)) {
                if (c == QLatin1Char('('))
                    ++depth;
                else if (c == QLatin1Char(')'))
                    --depth;
                if (c == QLatin1Char(',') && depth == 0) {
                    parts << part.trimmed();
                    part.clear();
                } else {
                    part += c;
                }
            }
            parts << part.trimmed();
            QStringList columns;
            for (const QString& p : std::as_const(parts)) {
                const auto c = column.match(p);
                // Only TEXT and INTEGER columns are accepted, in any letter case. A table
                // constraint such as "PRIMARY KEY (a, b)" reads as a column typed KEY and fails
                // the whole script.
                const QString type = c.captured(2).toUpper();
                if (!c.hasMatch() || (type != QLatin1String("TEXT") && type != QLatin1String("INTEGER"))) {
                    *error = QStringLiteral("Полето „%1“ на таблицата %2 не може да бъде пренесено на сървъра.")
                                 .arg(p, t.name);
                    return false;
                }
                QString rest = c.captured(3);
                // "id INTEGER PRIMARY KEY AUTOINCREMENT" makes id the key with neverReused true;
                // without AUTOINCREMENT it is false. The key column stays out of fields and
                // columns.
                if (const auto k = autoKey.match(rest); type == QLatin1String("INTEGER") && k.hasMatch()) {
                    key = c.captured(1);
                    neverReused = !k.captured(1).isEmpty();
                    columns << quoted(key) + QStringLiteral(" bigint PRIMARY KEY");
                    continue;
                }
                t.fields << c.captured(1);
                // The rest goes through unchanged: "name TEXT NOT NULL DEFAULT ''" keeps " NOT
                // NULL DEFAULT ''" after the quoted name and " text".
                t.columns << quoted(c.captured(1)) +
                                 (type == QLatin1String("TEXT") ? QStringLiteral(" text") : QStringLiteral(" bigint")) +
                                 rest;
                columns << t.columns.last();
            }
            // Without an integer key, the hidden key comes first and orders rows as a file's rowid
            // would.
            if (key.isEmpty()) {
                key = hiddenKey();
                columns.prepend(quoted(key) + QStringLiteral(" bigint PRIMARY KEY"));
            }
            t.make << QStringLiteral("CREATE TABLE %1.%2 (%3)").arg(s, quoted(t.name), columns.join(QStringLiteral(", ")));
            // The names as the schema spells them, for the program's texts.
            t.make << QStringLiteral("COMMENT ON TABLE %1.%2 IS %3").arg(s, quoted(t.name), literal(t.name));
            // Every part matched the column pattern above, so captured(1) here is that column's
            // name, the key's included.
            for (const QString& p : std::as_const(parts))
                t.make << fieldComment(schema, t.name, column.match(p).captured(1));
            // The order matters: the table must exist before its comments, and the triggers are
            // made before any shipped rows, so those rows get keys from the counter and are
            // logged.
            t.make << keyCounter(schema, t.name, key, neverReused) << changeLog(schema, t.name, key);
            // Kept apart from make so the change-log function alone can be made anew.
            t.log = changeLogFunction(schema, t.name, key);
            out->tables.push_back(std::move(t));
        } else if (const auto m = insertInto.match(statement); m.hasMatch()) {
            ScriptTable* t = tableNamed(m.captured(1));
            if (!t) {
                *error = QStringLiteral("Изразът „%1“ на схемата не може да бъде пренесен на сървъра.").arg(statement);
                return false;
            }
            // Shipped rows: field names become small letters as the server folds them.
            t->rows << QStringLiteral("INSERT INTO %1.%2 %3").arg(s, quoted(m.captured(1)), m.captured(2));
        } else if (const auto m = createIndex.match(statement); m.hasMatch()) {
            // Each listed field is trimmed, lowered and quoted on its own.
            QStringList fields;
            for (const QString& f : m.captured(4).split(QLatin1Char(',')))
                fields << quoted(f.trimmed());
            out->indexes.push_back(
                {m.captured(2).toLower(), m.captured(3),
                 QStringLiteral("CREATE %1INDEX %2 ON %3.%4 (%5)")
                     .arg(m.captured(1).isEmpty() ? QString() : QStringLiteral("UNIQUE "), quoted(m.captured(2)), s,
                          quoted(m.captured(3)), fields.join(QLatin1Char(',')))});
        } else {
            *error = QStringLiteral("Изразът „%1“ на схемата не може да бъде пренесен на сървъра.").arg(statement);
            return false;
        }
    }
    return true;
}

const std::vector<std::pair<QString, QString>>& wholeRebuiltTables()
{
    // Pairs of schema and table in small letters, the form lookups compare against.
    static const std::vector<std::pair<QString, QString>> tables = {
        {QStringLiteral("sets"), QStringLiteral("expired")}, {QStringLiteral("sets"), QStringLiteral("spravka")}};
    return tables;
}

bool isWholeRebuilt(const QString& schema, const QString& table)
{
    const auto& all = wholeRebuiltTables();
    // Both names are lowered before the search, so the letter case of the call does not matter.
    return std::find(all.begin(), all.end(), std::make_pair(schema.toLower(), table.toLower())) != all.end();
}

QString truncateGrant(const QString& schema, const QString& role)
{
    QStringList tables;
    for (const auto& [s, t] : wholeRebuiltTables())
        if (s == schema.toLower())
            tables << quoted(s) + QLatin1Char('.') + quoted(t);
    // One GRANT names every listed table of the schema. The role is quoted as given, without
    // lowering.
    return tables.isEmpty() ? QString()
                            : QStringLiteral("GRANT TRUNCATE ON %1 TO %2").arg(tables.join(QStringLiteral(", ")),
                                                                                 quotedName(role));
}

bool translate(const QString& schema, const QByteArray& script, QStringList* statements, QString* error,
               bool newSchema)
{
    Script read;
    if (!readScript(schema, script, &read, error))
        return false;
    const QString s = quoted(schema);
    statements->clear();
    // fz_keys and the log's tables come before any table because each table's first key-counter
    // statement inserts into fz_keys.
    if (newSchema)
        *statements << QStringLiteral("CREATE SCHEMA %1").arg(s)
                    << QStringLiteral("CREATE TABLE %1.fz_keys (tbl text PRIMARY KEY, last bigint NOT NULL)").arg(s)
                    << changeLogTables(schema);
    // All tables and their rows are made before any index.
    for (const ScriptTable& t : read.tables)
        *statements << t.make << t.rows;
    for (const ScriptIndex& i : read.indexes)
        *statements << i.make;
    return true;
}

namespace
{

// Each result row is one live column: 0 relname, 1 field, 2 type, 3 not null, 4 default, 5
// single-field primary key, 6 table comment or name, 7 column comment or name, 8 TRUNCATE right, 9
// fz_top_delete present. Booleans arrive as "t" or "f".
std::shared_ptr<const PgTable> describeOnServer(PgConnection& conn, const QString& table, QString* error)
{
    PgResult r;
    // Fields in declared order, each with whether it is the key and its default.
    const QString sql = QStringLiteral(
        "SELECT c.relname, a.attname, format_type(a.atttypid, a.atttypmod), a.attnotnull, "
        "pg_get_expr(d.adbin, d.adrelid), coalesce(i.indisprimary, false), "
        "coalesce(obj_description(c.oid, 'pg_class'), c.relname), coalesce(col_description(c.oid, a.attnum), a.attname), "
        "has_table_privilege(c.oid, 'TRUNCATE'), "
        "EXISTS (SELECT 1 FROM pg_trigger g WHERE g.tgrelid = c.oid AND g.tgname = 'fz_top_delete') "
        "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        "JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
        "LEFT JOIN pg_attrdef d ON d.adrelid = c.oid AND d.adnum = a.attnum "
        "LEFT JOIN pg_index i ON i.indrelid = c.oid AND i.indisprimary AND i.indkey[0] = a.attnum "
        "AND i.indnatts = 1 "
        "WHERE n.nspname = $1 AND lower(c.relname) = lower($2) AND c.relkind IN ('r', 'p') "
        "ORDER BY a.attnum");
    if (!conn.exec(sql, {conn.schema(), table}, &r)) {
        *error = conn.readFailureText();
        if (error->isEmpty())
            *error = QStringLiteral("Таблицата %1 в %2 не може да бъде прочетена.").arg(table, conn.place());
        return nullptr;
    }
    // No such table is reported as nullptr with error left empty, for the caller to word.
    if (r.rows() == 0)
        return nullptr;
    auto t = std::make_shared<PgTable>();
    const QString name = r.text(0, 0);
    t->info.name = r.text(0, 6);
    t->info.quoted = conn.qualified(name);
    t->info.nameUtf8 = name.toStdString();
    t->schema = conn.schema();
    t->qualified = t->info.quoted;
    t->truncatable = r.text(0, 8) == QLatin1String("t");
    t->neverReused = r.text(0, 9) == QLatin1String("t");
    // A default such as 'it''s'::text gives it's. Defaults that are neither an integer nor a
    // quoted literal, such as function calls, leave defaultValue unset.
    static const QRegularExpression literalText(QStringLiteral("^'((?:[^']|'')*)'(?:::[\\w ]+)?$"));
    for (int i = 0; i < r.rows(); ++i) {
        const QString field = r.text(i, 1);
        const bool primary = r.text(i, 5) == QLatin1String("t");
        // The key is taken before the hidden key is skipped, so fz_rowid still orders the rows
        // while staying out of the visible columns.
        if (primary)
            t->key = quotedName(field);
        if (field == hiddenKey())
            continue;
        ColumnInfo c;
        c.name = r.text(i, 7);
        c.quoted = quotedName(field);
        const QString type = r.text(i, 2);
        // Text and character types are Text, and every other type is Number.
        c.kind = type == QLatin1String("text") || type.startsWith(QLatin1String("character"))
                     ? ColumnInfo::Kind::Text
                     : ColumnInfo::Kind::Number;
        c.notNull = r.text(i, 3) == QLatin1String("t");
        c.rowid = primary;
        if (!r.isNull(i, 4)) {
            const QString def = r.text(i, 4);
            bool isInt = false;
            const qlonglong n = def.toLongLong(&isInt);
            if (isInt)
                c.defaultValue = n;
            else if (const auto m = literalText.match(def); m.hasMatch())
                c.defaultValue = m.captured(1).replace(QLatin1String("''"), QLatin1String("'"));
        }
        // Maps the lowered server name to the column's index in columns.
        t->info.byLowerName.insert(field.toLower(), int(t->info.columns.size()));
        t->info.columns.append(c);
    }
    // Only a single-field primary key counts; without one the table is refused.
    if (t->key.isEmpty()) {
        *error = QStringLiteral("Таблицата %1 в %2 няма ключ.").arg(table, conn.place());
        return nullptr;
    }
    return t;
}

} // namespace

std::shared_ptr<const PgTable> describe(PgConnection& conn, const QString& table, QString* error)
{
    // Cleared first, so nullptr with an empty error means only that the table does not exist.
    error->clear();
    const QString key = table.toLower();
    if (const auto it = conn.described().find(key); it != conn.described().end())
        return it->second;
    // Kept only once described: asking may reconnect, which empties the map.
    std::shared_ptr<const PgTable> t = describeOnServer(conn, table, error);
    // Failures are not kept, so the next call asks the server again.
    if (t)
        conn.described()[key] = t;
    return t;
}

std::shared_ptr<const PgTable> describeAgain(PgConnection& conn, const QString& table, QString* error)
{
    // The kept entry goes first; if the new description fails, the session keeps none.
    conn.described().erase(table.toLower());
    return describe(conn, table, error);
}

} // namespace pgschema
