// The move of a folder's data files onto an empty server database, and the
// checks and the server's lock that move, backup and restore share.

#include "transfer.h"

#include "platform/db/database.h"
#include "platform/db/postgres/pgschema.h"
#include "platform/db/tableinfo.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>

namespace pgtool
{

// Turns each KEYWORD=VALUE into a "keyword = value" line, writes the text under the settings
// file's name into a temporary folder, and has ServerSettings read it from there. For example, "
// host = db1 " becomes "host = db1\n".
bool Transfer::readSettings(const QStringList& keywords)
{
    // The keywords go through the same reading as the file they become, so
    // the move refuses what the program would refuse.
    QString text;
    for (const QString& k : keywords) {
        const qsizetype eq = k.indexOf(QLatin1Char('='));
        // eq is -1 when there is no '=' and 0 for "=value" with an empty keyword; a line break
        // would split one setting into two lines.
        if (eq <= 0 || k.contains(QLatin1Char('\n')) || k.contains(QLatin1Char('\r'))) {
            error_ = QStringLiteral("\"%1\" is not one setting KEYWORD=VALUE.").arg(k);
            return false;
        }
        text += k.left(eq).trimmed() + QStringLiteral(" = ") + k.mid(eq + 1).trimmed() + QLatin1Char('\n');
    }
    // Kept so that writeSettings can later write exactly the text that was checked.
    settingsText_ = text.toUtf8();
    // The temporary folder and the file in it are removed when this method returns.
    QTemporaryDir scratch;
    QFile file(scratch.filePath(ServerSettings::fileName()));
    // Comparing the written size with the text's size catches a short write.
    if (!scratch.isValid() || !file.open(QIODevice::WriteOnly) || file.write(settingsText_) != settingsText_.size() ||
        !file.flush()) {
        error_ = QStringLiteral("The settings cannot be checked: no room in the temporary folder.");
        return false;
    }
    // Closed before reading, so the reader sees the whole file.
    file.close();
    if (!settings_.read(scratch.path(), &error_)) {
        // The text names the scratch file: the user gave arguments.
        error_.replace(file.fileName(), QStringLiteral("(the settings given)"));
        return false;
    }
    return true;
}

// The file's tables beside the server's: the same tables and fields, each
// field of a kind the server's field takes.
bool Transfer::describe(const QString& file, DataFile& data, std::vector<Table>& tables)
{
    PgResult r;
    // The server's fields of the schema, in declared order, with each table's key.
    if (!conn_->exec(QStringLiteral(
                         "SELECT c.relname, a.attname, format_type(a.atttypid, a.atttypmod), "
                         "coalesce(i.indisprimary, false) "
                         "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                         "JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
                         "LEFT JOIN pg_index i ON i.indrelid = c.oid AND i.indisprimary AND i.indkey[0] = a.attnum "
                         "WHERE n.nspname = $1 AND c.relkind = 'r' AND c.relname NOT LIKE 'fz\\_%' "
                         "ORDER BY c.relname, a.attnum"),
                     {file}, &r)) {
        error_ = conn_->readFailureText();
        return false;
    }
    std::map<QString, Table> server;
    for (int i = 0; i < r.rows(); ++i) {
        // operator[] creates the table on its first field; qualified is set again on every row,
        // always to the same value.
        Table& t = server[r.text(i, 0)];
        t.qualified = quotedName(file) + QLatin1Char('.') + quotedName(r.text(i, 0));
        Column c;
        c.server = quotedName(r.text(i, 1));
        c.name = r.text(i, 1);
        // Only a field whose type is exactly "text" counts as text; copy and same treat every
        // other field as a whole number.
        c.text = r.text(i, 2) == QLatin1String("text");
        // The server returns a boolean true as "t".
        if (r.text(i, 3) == QLatin1String("t")) {
            t.key = c.server;
            // The hidden key is kept out of columns; fieldsOf puts it first and fills it from the
            // file's rowid.
            if (c.name == pgschema::hiddenKey()) {
                t.hiddenKey = true;
                continue;
            }
        }
        t.columns << c;
    }
    // No rows means that the schema is missing or holds no tables apart from the fz_ ones.
    if (server.empty()) {
        error_ = QStringLiteral("The database has no schema %1 on the server %2: make it with %3.")
                     .arg(file, settings_.serverName(), command("server-create"));
        return false;
    }
    QStringList names;
    bool sequences = false;
    // sqlite_sequence is only noted, for the counters read at the end; the other sqlite_ internal
    // tables are ignored.
    if (!data.each(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
                   [&](sqlite3_stmt* st) {
                       const QString n = fileValue(st, 0).toString();
                       if (n == QLatin1String("sqlite_sequence"))
                           sequences = true;
                       else if (!n.startsWith(QLatin1String("sqlite_")))
                           names << n;
                       return true;
                   },
                   &error_))
        return false;
    for (const QString& name : std::as_const(names)) {
        // The file's name is lowercased before the lookup, so a file table "Books" matches the
        // server table "books".
        auto it = server.find(name.toLower());
        if (it == server.end()) {
            error_ = QStringLiteral("%1 holds the table %2, which the server's schema %3 does not have.")
                         .arg(data.path(), name, file);
            return false;
        }
        Table t = it->second;
        // Erasing marks the server table as matched; any table left in the map afterwards is one
        // the file lacks, which is refused further down.
        server.erase(it);
        t.name = name;
        QStringList fileColumns;
        if (!data.each(QStringLiteral("PRAGMA table_info(%1)").arg(quotedSqlite(name)),
                       [&](sqlite3_stmt* st) {
                           fileColumns << fileValue(st, 1).toString();
                           return true;
                       },
                       &error_))
            return false;
        // Fields by name: a field an update added stands last in a file or
        // on the server, wherever the schema puts it.
        QStringList lacking, extra;
        // A server field takes the file's spelling when a file field matches it
        // case-insensitively, so the server's "title" becomes the file's "Title". It counts as
        // lacking only when nothing matched and the file has no field of exactly that name.
        for (Column& c : t.columns) {
            const QString server = c.name;
            for (const QString& f : std::as_const(fileColumns))
                if (f.toLower() == server)
                    c.name = f;
            if (c.name == server && !fileColumns.contains(server))
                lacking << server;
        }
        // A file field is extra when no server field, after the renaming above, carries exactly
        // its name.
        for (const QString& f : std::as_const(fileColumns))
            if (std::none_of(t.columns.begin(), t.columns.end(),
                             [&](const Column& c) { return c.name == f; }))
                extra << f;
        if (!extra.isEmpty()) {
            error_ = QStringLiteral(
                         "The table %1 of %2 has the fields %3, which the server's table has not: it is "
                         "not the program's.")
                         .arg(name, data.path(), extra.join(QStringLiteral(", ")));
            return false;
        }
        if (!lacking.isEmpty()) {
            error_ = QStringLiteral(
                         "The table %1 of %2 lacks the fields %3 of the server's: start the program once on "
                         "the folder, so that it adds them to its files, then move them.")
                         .arg(name, data.path(), lacking.join(QStringLiteral(", ")));
            return false;
        }
        tables.push_back(t);
    }
    // The rows a new schema holds: a database made by scripts/server-create
    // has them, and the file's own rows take their place.
    QFile script(QDir(dataDir_).filePath(file + QStringLiteral(".sql")));
    QStringList statements;
    // When the script cannot be opened, error_ is still empty, so the check below fills it with
    // the file error.
    if (!script.open(QIODevice::ReadOnly) || !pgschema::translate(file, script.readAll(), &statements, &error_)) {
        if (error_.isEmpty())
            error_ = QStringLiteral("The schema %1 cannot be read: %2").arg(script.fileName(), script.errorString());
        return false;
    }
    for (Table& t : tables)
        t.shipped = statements.filter(QStringLiteral("INSERT INTO %1 ").arg(t.qualified));
    // Only the first leftover table, in the map's alphabetical order, is named.
    if (!server.empty()) {
        error_ = QStringLiteral("%1 lacks the table %2: start the program once on the folder, so that it brings its "
                                "files up to date, then move them.")
                     .arg(data.path(), server.begin()->first);
        return false;
    }
    // Only tables that have a row in sqlite_sequence get a counter; names are matched
    // case-insensitively.
    if (sequences &&
        !data.each(QStringLiteral("SELECT name, seq FROM sqlite_sequence"),
                   [&](sqlite3_stmt* st) {
                       const QString n = fileValue(st, 0).toString();
                       for (Table& t : tables)
                           if (t.name.compare(n, Qt::CaseInsensitive) == 0)
                               t.sequence = sqlite3_column_int64(st, 1);
                       return true;
                   },
                   &error_))
        return false;
    return true;
}

// Checks each described table with the lock already held.
bool Transfer::serverEmpty()
{
    for (const auto& [file, tables] : tables_)
        for (const Table& t : tables) {
            PgResult r;
            // The test is rows > number of shipped INSERT statements. With 3 shipped statements, a
            // table of 3 rows passes here, because replaceShipped compares their contents later,
            // while a table of 4 rows is refused.
            if (!conn_->exec(QStringLiteral("SELECT count(*) > $1 FROM %1").arg(t.qualified), {int(t.shipped.size())}, &r)) {
                error_ = conn_->readFailureText();
                // Falls back to the connection's detail when no read-failure text is available.
                if (error_.isEmpty())
                    error_ = conn_->detail();
                return false;
            }
            if (r.text(0, 0) == QLatin1String("t")) {
                error_ = QStringLiteral("The database %1 on the server %2 is not empty (the table %3.%4 has rows): "
                                        "a move goes only into an empty database, so that nothing there is "
                                        "written over.")
                             .arg(settings_.value(QStringLiteral("dbname")), settings_.serverName(), file, t.name);
                return false;
            }
        }
    return true;
}

// Who holds the workstations' lock beside this session, as the server sees
// them: workstations by their computers, and a restore, move or backup by
// what it is, its start and its process, which its session's name gives
// ("restore 1234@computer"). `alone`: a hold of its own is wanted, so
// workstations count; else only a restore or a move does.
QString Transfer::holders(bool alone)
{
    PgResult r;
    const QString key = QString::number(PgConnection::workstationsLockKey);
    // Groups the granted advisory holds that other sessions have on the workstations' key in this
    // database by name, address and whether the hold is exclusive, counting sessions and taking
    // the earliest session start.
    if (!conn_->exec(QStringLiteral(
                         "SELECT coalesce(nullif(a.application_name, ''), a.usename::text, 'a program'), "
                         "coalesce(' ' || host(a.client_addr), ''), count(*), l.mode = 'ExclusiveLock', "
                         "min(extract(epoch FROM a.backend_start))::bigint "
                         "FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
                         "WHERE l.locktype = 'advisory' AND l.granted AND l.pid <> pg_backend_pid() "
                         "AND l.database = (SELECT oid FROM pg_database WHERE datname = current_database()) "
                         "AND l.classid = %1 AND l.objid = 0 AND l.objsubid = 2 "
                         "GROUP BY 1, 2, 4 ORDER BY 1, 2")
                         .arg(key),
                     {}, &r)) {
        error_ = conn_->readFailureText();
        if (error_.isEmpty())
            error_ = conn_->detail();
        // When the query fails, its failure text is itself returned as the reason.
        return error_;
    }
    // Without a dbname, for example when only a service is given, the server's name stands in the
    // messages.
    const QString database = settings_.value(QStringLiteral("dbname")).isEmpty()
                                 ? settings_.serverName()
                                 : settings_.value(QStringLiteral("dbname"));
    // Captures what the tool is, its process and its computer from a session name such as "backup
    // 1234@pc1".
    static const QRegularExpression tool(QStringLiteral("^(restore|server-move|backup) ([0-9]+)@(.*)$"));
    QStringList who;
    for (int i = 0; i < r.rows(); ++i) {
        const QRegularExpressionMatch m = tool.match(r.text(i, 0));
        if (m.hasMatch()) {
            // When a shared hold is wanted, a tool's shared hold does not stand in the way, so
            // only an exclusive one is reported.
            if (!alone && r.text(i, 3) != QLatin1String("t"))
                continue;
            const QString what =
                m.captured(1) == QLatin1String("server-move") ? QStringLiteral("move") : m.captured(1);
            // Rows come ordered by name, and the first tool that matches is the one reported.
            return QStringLiteral(
                       "The database %1 on the server %2: a %3 started at %4 (process %5) is still under "
                       "way on the computer %6%7. Run this again once it has ended.")
                .arg(database, settings_.serverName(), what,
                     QDateTime::fromSecsSinceEpoch(r.number(i, 4))
                         .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                     m.captured(2), m.captured(3), r.text(i, 1));
        }
        if (alone)
            who << r.text(i, 0) + r.text(i, 1) +
                       (r.number(i, 2) > 1 ? QStringLiteral(" (%1 sessions)").arg(r.number(i, 2))
                                           : QString());
    }
    if (!who.isEmpty())
        return QStringLiteral(
                   "The database %1 on the server %2 is in use by: %3. Close the program on each of "
                   "these computers first, then run this again.")
            .arg(database, settings_.serverName(), who.join(QStringLiteral(", ")));
    // Reached when no row was reported: the blocking hold was released between the failed try and
    // this query, or no matching holder was found.
    return QStringLiteral("Another restore or move of the database %1 on the server %2 is under way, or a "
                          "workstation was just closing. Run this again once it has ended.")
        .arg(database, settings_.serverName());
}

// Takes the workstations' lock for the rest of the session: `alone` (a
// restore or a move), so that no workstation starts meanwhile, or beside
// the workstations (a backup), so that no restore or move changes the
// data under it; else false with error_ naming who holds it.
bool Transfer::hold(bool alone)
{
    PgResult held;
    // The pg_try_ functions answer at once instead of waiting. A session-level advisory hold lasts
    // until it is released or the session ends; an exclusive hold excludes every other hold, while
    // shared holds coexist with one another.
    if (!conn_->exec(QStringLiteral("SELECT %1(%2, 0)")
                         .arg(alone ? QStringLiteral("pg_try_advisory_lock")
                                    : QStringLiteral("pg_try_advisory_lock_shared"))
                         .arg(PgConnection::workstationsLockKey),
                     {}, &held)) {
        error_ = conn_->readFailureText();
        if (error_.isEmpty())
            error_ = conn_->detail();
        return false;
    }
    if (held.text(0, 0) == QLatin1String("t"))
        return true;
    error_ = holders(alone);
    return false;
}

// A scratch list that a workstation empties at once (TRUNCATE) would read
// as empty in a moment taken before: the lists there are held (ACCESS SHARE)
// from the start of the moment, before it is taken, and a workstation that
// lists meanwhile empties its list row by row. `locking` gets the statement,
// empty when the database has none of them.
bool Transfer::holdScratchLists(QString* locking)
{
    QStringList pairs;
    // Only whole-rebuilt tables whose schema belongs to this program are considered.
    for (const auto& [schema, table] : pgschema::wholeRebuiltTables())
        if (filesOf(program_).contains(schema))
            pairs << QStringLiteral("('%1','%2')").arg(schema, table);
    PgResult there;
    // With no candidate tables the method returns true and leaves `locking` as it was; a failed
    // query returns false.
    if (pairs.isEmpty() ||
        !conn_->exec(QStringLiteral("SELECT coalesce(string_agg(format('%I.%I', n.nspname, c.relname), ', '), '') "
                                    "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                    "WHERE (n.nspname, c.relname) IN (%1)")
                         .arg(pairs.join(QLatin1Char(','))),
                     {}, &there))
        return pairs.isEmpty();
    const QString tables = there.text(0, 0);
    *locking = tables.isEmpty() ? QString() : QStringLiteral("LOCK TABLE %1 IN ACCESS SHARE MODE").arg(tables);
    return true;
}

// A table that a new schema gives rows takes the file's rows in their
// place, but only while it holds just those rows as they were made: rows
// that were changed on the server are not written over.
bool Transfer::replaceShipped(const Table& t)
{
    QStringList fields; // all but the key, which the new rows take anew
    for (const Column& c : t.columns)
        if (c.server != t.key)
            fields << c.server;
    // Rows are read in key order and without the key, because the re-inserted rows receive new
    // keys and would otherwise never compare equal.
    const QString read = QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(fields.join(QLatin1Char(',')), t.qualified, t.key);
    const QString empty = QStringLiteral("DELETE FROM %1").arg(t.qualified);
    PgResult there, fresh;
    // The steps are: read the rows, empty the table, run the shipped INSERTs, read again, and
    // empty again. The && chain stops at the first failure, and in run all of this happens inside
    // the move's transaction.
    bool ok = conn_->exec(read, {}, &there) && conn_->exec(empty, {});
    for (const QString& statement : t.shipped)
        ok = ok && conn_->exec(statement, {});
    ok = ok && conn_->exec(read, {}, &fresh) && conn_->exec(empty, {});
    if (!ok) {
        error_ = QStringLiteral("The table %1 cannot be emptied on the server: %2").arg(t.name, conn_->detail());
        return false;
    }
    // Equal reads mean the server held exactly the shipped rows as made. A changed text in any
    // shipped row makes them differ, and the move is refused; otherwise the table is left empty
    // for the file's rows.
    if (there.allRows() != fresh.allRows()) {
        error_ = QStringLiteral("The database %1 on the server %2 is not empty (the table %3 holds rows of its "
                                "own): a move goes only into an empty database, so that nothing there is "
                                "written over.")
                     .arg(settings_.value(QStringLiteral("dbname")), settings_.serverName(), t.qualified);
        return false;
    }
    return true;
}

// Fills the two lists in step, so that index i names the same field on both sides. A table with a
// hidden key and fields a and b gives [key, a, b] on the server and [rowid, "a", "b"] in the file.
void fieldsOf(const Table& t, QStringList* server, QStringList* file)
{
    if (t.hiddenKey) {
        *server << t.key;
        *file << QStringLiteral("rowid");
    }
    for (const Column& c : t.columns) {
        *server << c.server;
        *file << quotedSqlite(c.name);
    }
}

// The rows of a table, in the file's order, many to a statement.
bool Transfer::copy(DataFile& data, const Table& t)
{
    QStringList fields, select;
    fieldsOf(t, &fields, &select);
    // Only for a move, and only for tables that a new schema fills with rows.
    if (!replacing_ && !t.shipped.isEmpty() && !replaceShipped(t))
        return false;
    const int width = int(fields.size());
    // Keeps each statement near 2000 parameters: with width 7, a batch holds 285 rows (1995
    // parameters); a width above 2000 still gives batches of one row.
    const int batch = qMax(1, 2000 / width);
    QVariantList values;
    int rows = 0;
    qint64 done = 0;
    // Numbers the placeholders across all rows in the batch, so width 2 with two rows gives
    // ($1,$2),($3,$4), matching the flat values list.
    const auto flush = [&] {
        if (rows == 0)
            return true;
        QStringList tuples;
        int n = 0;
        for (int i = 0; i < rows; ++i) {
            QStringList one;
            for (int c = 0; c < width; ++c)
                one << QStringLiteral("$%1").arg(++n);
            tuples << QLatin1Char('(') + one.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        const bool ok = conn_->exec(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                                        .arg(t.qualified, fields.join(QLatin1Char(',')), tuples.join(QLatin1Char(','))),
                                    values);
        if (!ok) {
            error_ = QStringLiteral("The rows %1-%2 of the table %3 of %4 cannot be stored on the server: %5")
                         .arg(done + 1)
                         .arg(done + rows)
                         .arg(t.name, data.path(), conn_->detail());
            return false;
        }
        // done counts the rows already stored, so an error can name the range of the failed batch.
        done += rows;
        rows = 0;
        values.clear();
        return true;
    };
    qint64 row = 0;
    const bool ok = data.each(
        QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(select.join(QLatin1Char(',')), quotedSqlite(t.name)),
        [&](sqlite3_stmt* st) {
            ++row;
            for (int c = 0; c < width; ++c) {
                const int type = sqlite3_column_type(st, c);
                // With a hidden key, column 0 is the rowid, a whole number, so column c belongs to
                // columns[c - 1].
                const bool text = t.hiddenKey ? (c > 0 && t.columns[c - 1].text) : t.columns[c].text;
                // A value the server's field cannot hold unchanged is refused,
                // not turned into another.
                if (type == SQLITE_FLOAT || type == SQLITE_BLOB || (type == SQLITE_TEXT && !text)) {
                    error_ = QStringLiteral("Row %1 of the table %2 of %3 holds in the field %4 a value that is not "
                                            "%5: \"%6\". Correct it in the program, then move the files.")
                                 .arg(row)
                                 .arg(t.name, data.path(), t.hiddenKey && c == 0 ? QStringLiteral("rowid") : select[c],
                                      text ? QStringLiteral("a text") : QStringLiteral("a whole number"),
                                      fileValue(st, c).toString());
                    return false;
                }
                values << fileValue(st, c);
            }
            // Sends the batch once it is full; a false from flush stops the walk through the file.
            return ++rows < batch || flush();
        },
        &error_);
    // The final flush stores the last, partly filled batch.
    if (!ok || !flush())
        return false;
    if (t.sequence >= 0 || replacing_) {
        // A number the file once gave is never given again on the server; a
        // restore gives the counter back as the copy had it, as a file's.
        if (!conn_->exec(QString::fromLatin1(replacing_ ? "UPDATE %1.fz_keys SET last = $1 WHERE tbl = $2"
                                                       : "UPDATE %1.fz_keys SET last = greatest(last, $1) WHERE tbl = $2")
                             .arg(t.qualified.left(t.qualified.indexOf(QLatin1Char('.')))),
                         {qlonglong(qMax<qint64>(t.sequence, 0)), t.name.toLower()})) {
            error_ = QStringLiteral("The key counter of the table %1 cannot be stored on the server: %2")
                         .arg(t.name, conn_->detail());
            return false;
        }
    }
    return true;
}

// Every row of the table on the server equals its row in the file: every
// value, a text byte for byte, no value apart from an empty text.
bool Transfer::same(PgConnection& conn, DataFile& data, const Table& t, qint64* rows)
{
    // The hidden key is not compared, only the declared fields.
    QStringList fields, select;
    for (const Column& c : t.columns) {
        fields << c.server;
        select << quotedSqlite(c.name);
    }
    PgResult r;
    // The server's rows come in key order and the file's in rowid order, and row i of one is
    // compared with row i of the other, so the two orders have to agree.
    if (!conn.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(fields.join(QLatin1Char(',')), t.qualified, t.key),
                   {}, &r)) {
        error_ = conn.readFailureText();
        return false;
    }
    int row = 0;
    const auto differs = [&](int at, const QString& what) {
        error_ = QStringLiteral("CHECK FAILED: the table %1 on the server differs from %2 at row %3 (%4).")
                     .arg(t.name, data.path())
                     .arg(at)
                     .arg(what);
        return false;
    };
    if (!data.each(
            QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(select.join(QLatin1Char(',')), quotedSqlite(t.name)),
            [&](sqlite3_stmt* st) {
                // The file has more rows than the server.
                if (row >= r.rows())
                    return differs(row + 1, QStringLiteral("missing on the server"));
                for (int c = 0; c < int(fields.size()); ++c) {
                    const QVariant file = fileValue(st, c);
                    // A null equals only a null; a text field is compared as a string, and any
                    // other field as a 64-bit whole number.
                    const bool equal = r.isNull(row, c)
                                           ? file.isNull()
                                           : !file.isNull() && (t.columns[c].text ? file.toString() == r.text(row, c)
                                                                                 : file.toLongLong() == r.number(row, c));
                    if (!equal)
                        return differs(row + 1, QStringLiteral("field %1").arg(t.columns[c].name));
                }
                ++row;
                return true;
            },
            &error_))
        return false;
    // The server has rows beyond the file's last one.
    if (row != r.rows())
        return differs(row + 1, QStringLiteral("not in the file"));
    // rows may be null when no count is wanted.
    if (rows)
        *rows += r.rows();
    return true;
}

bool Transfer::writeSettings()
{
    const QString path = QDir(folder_).filePath(ServerSettings::fileName());
    // Refuses a file that has appeared since run's first check, including a symlink whose target
    // is missing, which exists() does not see.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        error_ = QStringLiteral("%1 was made meanwhile by something else: it is left as it is.").arg(path);
        return false;
    }
    QSaveFile file(path);
    // Two comment lines come before the checked settings text.
    const QByteArray text =
        QStringLiteral("# The data of this folder are on a PostgreSQL server (%1).\n"
                       "# The data files beside it are as they were at the move, and unused.\n")
            .arg(command("server-move"))
            .toUtf8() +
        settingsText_;
    // QSaveFile makes the file appear only once commit() succeeds.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        error_ = QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

int Transfer::run(const QStringList& keywords)
{
    // Each check runs before anything on the server is touched; the folder's settings file is
    // written only at the very end, after the data have been stored and checked twice.
    if (filesOf(program_).isEmpty())
        return refuse(notAProgramText(program_));
    if (ServerSettings::present(folder_))
        return refuse(QStringLiteral("%1 names a server already (it holds %2).")
                          .arg(folder_, ServerSettings::fileName()));
    if (!readSettings(keywords))
        return refuse(error_);
    if (settings_.value(QStringLiteral("service")).isEmpty() && settings_.value(QStringLiteral("dbname")).isEmpty())
        return refuse(QStringLiteral("The settings name no database: give dbname=NAME (or service=NAME)."));

    std::map<QString, std::unique_ptr<DataFile>> files;
    // The order matters: hold needs the session that openBoth opens, and serverEmpty needs the
    // tables that openBoth describes.
    if (!openBoth(folder_, &files) || !hold(true) || !serverEmpty())
        return refuse(error_);

    say(QStringLiteral("Moving %1's data files from %2 to the server %3 ...").arg(program_, folder_, settings_.serverName()));
    if (!conn_->begin()) {
        error_ = conn_->detail();
        return refuse(error_);
    }
    // Each table is copied and then compared within the same transaction.
    for (const QString& file : filesOf(program_))
        for (const Table& t : tables_[file])
            if (!copy(*files[file], t) || !same(*conn_, *files[file], t)) {
                conn_->rollback();
                return refuse(error_);
            }
    if (!conn_->commit()) {
        error_ = conn_->writeFailureText(QString());
        // Asked before the rollback, which may reset what the connection knows.
        const bool unknown = conn_->commitUnknown();
        conn_->rollback();
        if (unknown) {
            complain(QStringLiteral("The server did not answer the move's commit: %1 Whether it stored the rows is "
                                    "not known. %2 was not written, so the program still uses the files; look at "
                                    "the database, and empty it before a new move if it holds them.")
                         .arg(error_.trimmed(), ServerSettings::fileName()));
            return 1;
        }
        return refuse(QStringLiteral("The move could not be stored on the server: %1").arg(error_));
    }
    // The check again, as a program would read the data: a session of its own.
    auto fresh = PgConnection::openOwn(settings_, filesOf(program_).first(), &error_);
    qint64 count = 0;
    // A failed session open and a failed comparison both leave the folder still using its files.
    if (!fresh || !sameAll(*fresh, files, &count)) {
        complain(error_);
        complain(QStringLiteral("The rows were stored on the server, but the check that reads them back failed: %1 "
                                "was not written, so the program still uses the files. Empty the database before "
                                "a new move.")
                     .arg(ServerSettings::fileName()));
        return 1;
    }
    // Reached only after the data have been stored and checked, so a failure here leaves the rows
    // on the server but the folder unchanged.
    if (!writeSettings()) {
        complain(error_);
        complain(QStringLiteral("The rows are on the server and checked, but the folder does not name it yet."));
        return 1;
    }
    say(QStringLiteral("Moved and checked %1 rows of %2 tables: every value equals its file's.")
            .arg(count)
            .arg(tableCount()));
    say(QStringLiteral("%1 now names the server; the data files beside it are kept as they were and are no longer "
                       "used.")
            .arg(QDir(folder_).filePath(ServerSettings::fileName())));
    return 0;
}

// The program's data files in `folder`, each open in a read transaction,
// the session with the server, and each file's tables beside the server's.
bool Transfer::openBoth(const QString& folder, std::map<QString, std::unique_ptr<DataFile>>* files)
{
    for (const QString& file : filesOf(program_)) {
        const QString path = QDir(folder).filePath(file + QStringLiteral(".db"));
        // isFile is false both for a missing path and for a folder.
        if (!QFileInfo(path).isFile()) {
            error_ = QStringLiteral("%1 is not there: all of the program's data files are needed.").arg(path);
            return false;
        }
        auto data = std::make_unique<DataFile>();
        // A file that fails to open stops the method, leaving the files opened so far in `files`.
        if (!data->open(path, &error_))
            return false;
        (*files)[file] = std::move(data);
    }
    // The session opens only after every file has opened.
    conn_ = PgConnection::openOwn(settings_, filesOf(program_).first(), &error_);
    if (!conn_)
        return false;
    // Describing fills tables_, which serverEmpty, run and sameAll use later.
    for (const QString& file : filesOf(program_))
        if (!describe(file, *(*files)[file], tables_[file]))
            return false;
    return true;
}

// Every table of every file equals the server's, as `conn` reads it;
// `rows` counts the rows compared.
bool Transfer::sameAll(PgConnection& conn, std::map<QString, std::unique_ptr<DataFile>>& files, qint64* rows)
{
    // Stops at the first table that differs, with error_ naming it.
    for (const QString& file : filesOf(program_))
        for (const Table& t : tables_[file])
            if (!same(conn, *files[file], t, rows))
                return false;
    return true;
}

// Requires a known program and a folder that names a server, then reads that folder's settings
// into settings_.
bool Transfer::readFolderSettings()
{
    if (filesOf(program_).isEmpty()) {
        error_ = notAProgramText(program_);
        return false;
    }
    if (!ServerSettings::present(folder_)) {
        error_ = QStringLiteral("%1 names no server (it holds no %2).").arg(folder_, ServerSettings::fileName());
        return false;
    }
    return settings_.read(folder_, &error_);
}

} // namespace pgtool
