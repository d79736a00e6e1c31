/*
 * Brings an existing SQLite data file up to a schema script without rewriting anything it already
 * holds. readModel runs the whole script in an in-memory database and reads back the tables,
 * fields and index owners it made. plan compares that model with the file's own tables and either
 * refuses the file or lists the ALTER TABLE statements and script statements still needed. bringUp
 * plans once without a lock and returns if nothing is missing. Otherwise it plans again under
 * BEGIN IMMEDIATE and runs the statements with COMMIT, rolling back on any failure. A refused file
 * whose surplus tables belong to no sibling schema is reported as written by a newer program.
 */
#include "schema.h"

#include "connection.h"
#include "sqlitefailuretext.h"

#include "platform/db/failuretext.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace
{

struct Column {
    QString name, type, defaultValue;
    bool notNull = false;
    int key = 0; // place in the primary key, 0 for none
};

// A table's name as sqlite_schema stores it, with its fields in declaration order.
struct Table {
    QString name;
    QList<Column> columns;
};

// What the schema script makes, read from a scratch database it ran in.
struct Model {
    QList<QByteArray> statements; // in the script's order
    QList<Table> tables;
    QHash<QString, QString> indexTable; // index name -> its table, both lower case
};

// Where the file stands against the model: what must be run to bring it up,
// or why it is refused.
struct Plan {
    // The statements to run, in order: the ALTER TABLE ADD COLUMN statements for missing fields
    // come first, then the script's statements chosen for missing tables and indexes.
    QList<QByteArray> statements;
    // Readable names of what those statements add; bringUp joins them into its messages and hands
    // them to its caller.
    QStringList added;
    // A refused file that holds everything of the schema and more: what
    // more (tables, and fields as Table.Field), as a newer version's file has.
    QStringList newerTables, newerFields;
};

// Owns one connection and closes it on every return path; sqlite3_close does nothing on a null
// handle, so an open that never ran needs no special case.
class Handle
{
public:
    ~Handle() { sqlite3_close(db); }
    sqlite3* db = nullptr;
};

// Sets *error only when the caller passed one, and always returns false, so each failure reads as
// a single return statement.
bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// Normalises a declared type for comparison: whitespace is trimmed and collapsed and case is
// ignored, so " integer " and "INTEGER" compare equal.
QString simplified(const QString& type)
{
    return type.simplified().toUpper();
}

// The rows of `sql`, each a list of texts; false with `code` set on failure.
bool rows(sqlite3* db, const QString& sql, QList<QStringList>* out, int* code)
{
    out->clear();
    sqlite3_stmt* st = nullptr;
    // If prepare fails, rc is not SQLITE_OK, the loop never runs and the error path reports it;
    // finalizing a null statement is harmless.
    int rc = sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        QStringList row;
        // A NULL cell becomes a null QString, so a missing default later reads as isEmpty().
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
        *out << row;
        // Reset after each row so that the loop goes on stepping. The loop ends with SQLITE_DONE
        // on success, or with the code of the failing prepare or step.
        rc = SQLITE_OK;
    }
    sqlite3_finalize(st);
    if (rc == SQLITE_DONE)
        return true;
    *code = sqlite3_extended_errcode(db);
    return false;
}

bool readTables(sqlite3* db, QList<Table>* tables, QHash<QString, QString>* indexTable, int* code)
{
    QList<QStringList> names;
    if (!rows(db,
              QStringLiteral("SELECT type, name, tbl_name FROM sqlite_schema WHERE type IN ('table', 'index') "
                             "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"),
              &names, code))
        return false;
    for (const QStringList& entry : names) {
        if (entry[0] == QLatin1String("index")) {
            // Both names are stored lower case, so plan can look an index up by the lower-cased
            // name it captures from a CREATE INDEX.
            indexTable->insert(entry[1].toLower(), entry[2].toLower());
            continue;
        }
        Table table{entry[1], {}};
        QList<QStringList> fields;
        if (!rows(db, QStringLiteral("PRAGMA table_info(%1)").arg(quotedName(table.name)), &fields, code))
            return false;
        for (const QStringList& f : fields)
            table.columns << Column{f[1], f[2], f[4], f[3] == QLatin1String("1"), f[5].toInt()};
        *tables << table;
    }
    return true;
}

// Gets the table shapes from SQLite itself, by running the script in a scratch database, instead
// of parsing the CREATE statements.
bool readModel(const QString& schemaPath, Model* model, QString* error)
{
    QFile file(schemaPath);
    if (!file.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("Схемата %1 не може да бъде прочетена.").arg(schemaPath));
    const QByteArray script = file.readAll();
    QByteArray current;
    // Bytes accumulate until a ';' completes a statement by sqlite3_complete's rules, so a ';'
    // inside a string literal or a trigger body does not split it. Text after the last complete
    // statement is not kept. Comment lines before a statement become part of it.
    for (char c : script) {
        current += c;
        if (c == ';' && sqlite3_complete(current.constData())) {
            model->statements += current;
            current.clear();
        }
    }
    Handle scratch;
    char* message = nullptr;
    // A failure of the open, the exec or the read-back leaves rc non-zero. The detail prefers
    // exec's message, and otherwise uses the scratch handle's last error.
    int rc = sqlite3_open(":memory:", &scratch.db);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(scratch.db, script.constData(), nullptr, nullptr, &message);
    int code = 0;
    if (rc == SQLITE_OK && !readTables(scratch.db, &model->tables, &model->indexTable, &code))
        rc = code;
    const QString detail = message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errmsg(scratch.db));
    // Freed before the handle closes; the detail has already been copied into a QString.
    sqlite3_free(message);
    if (rc != SQLITE_OK)
        return fail(error, QStringLiteral("Схемата %1 не може да бъде изпълнена: %2").arg(schemaPath, detail));
    return true;
}

const Table* find(const QList<Table>& tables, const QString& name)
{
    // Case-insensitive, as SQLite matches table names. The pointer is into the list that was
    // passed in, or null when the name is absent.
    for (const Table& t : tables)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

const Column* find(const QList<Column>& columns, const QString& name)
{
    for (const Column& c : columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// The statement without its comment lines.
QString withoutComments(const QByteArray& statement)
{
    QString text;
    for (const QString& line : QString::fromUtf8(statement).split(QLatin1Char('\n')))
        if (!line.trimmed().startsWith(QLatin1String("--")))
            text += line + QLatin1Char('\n');
    return text;
}

// Fills out with what the file needs, or returns false with the refusal in error. The newer lists
// are filled before any refusal, so bringUp can still tell a newer file from a foreign one.
bool plan(sqlite3* db, const Model& model, const QString& fileName, Plan* out, QString* error)
{
    const QString unchanged = QStringLiteral(" Файлът не е променен.");
    QList<Table> tables;
    QHash<QString, QString> indexTable;
    int code = 0;
    if (!readTables(db, &tables, &indexTable, &code)) {
        const QString text = fileReadFailureText(code, fileName);
        return fail(error, !text.isEmpty() ? text
                                           : QStringLiteral("Файлът %1 не може да бъде прочетен: %2")
                                                 .arg(fileName, QString::fromUtf8(sqlite3_errstr(code))));
    }
    QStringList own;
    for (const Table& t : model.tables)
        own << t.name;
    // True when any table or field of the model is missing from the file. A newer file must hold
    // all of the schema, so in that case the surplus lists are cleared at 197.
    bool lacks = false;
    for (const Table& e : model.tables) {
        const Table* t = find(tables, e.name);
        lacks = lacks || !t;
        for (const Column& c : e.columns)
            lacks = lacks || !t || !find(t->columns, c.name);
    }
    for (const Table& t : tables) {
        const Table* expected = find(model.tables, t.name);
        if (!expected)
            out->newerTables << t.name;
        for (const Column& c : t.columns)
            if (expected && !find(expected->columns, c.name))
                out->newerFields << t.name + QLatin1Char('.') + c.name;
    }
    if (lacks) {
        out->newerTables.clear();
        out->newerFields.clear();
    }
    bool anyOwn = false;
    // The first table of the file that the model lacks refuses the whole file.
    for (const Table& t : tables) {
        const Table* expected = find(model.tables, t.name);
        if (!expected)
            return fail(error, QStringLiteral("Файлът %1 съдържа таблицата %2, която не е от неговите таблици (%3).")
                                       .arg(fileName, t.name, own.join(QStringLiteral(", "))) +
                                   unchanged);
        anyOwn = true;
        for (const Column& c : t.columns) {
            const Column* e = find(expected->columns, c.name);
            if (!e)
                return fail(error, QStringLiteral("Таблицата %1 във файла %2 има поле %3, каквото тя няма.")
                                           .arg(t.name, fileName, c.name) +
                                       unchanged);
            // Types are compared after normalising, and keys only by whether the field is in the
            // primary key at all. File "text" against schema "TEXT" passes; "TEXT" against
            // "INTEGER" refuses.
            if (simplified(c.type) != simplified(e->type) || (c.key != 0) != (e->key != 0))
                return fail(error, QStringLiteral("Полето %1 на таблицата %2 във файла %3 е от друг вид (%4%5, а "
                                                  "трябва да е %6%7).")
                                           .arg(c.name, t.name, fileName, c.type,
                                                c.key ? QStringLiteral(", ключ") : QString(), e->type,
                                                e->key ? QStringLiteral(", ключ") : QString()) +
                                       unchanged);
        }
        for (const Column& e : expected->columns) {
            if (find(t.columns, e.name))
                continue;
            // SQLite adds a field only at the end, never as a key, and a
            // NOT NULL field only with a default for the rows there.
            if (e.key != 0 || (e.notNull && e.defaultValue.isEmpty()))
                return fail(error, QStringLiteral("Полето %1 на таблицата %2 липсва във файла %3 и не може да "
                                                  "бъде добавено.")
                                           .arg(e.name, t.name, fileName) +
                                       unchanged);
            QString definition = quotedName(e.name) + QLatin1Char(' ') + e.type;
            if (e.notNull)
                definition += QStringLiteral(" NOT NULL");
            if (!e.defaultValue.isEmpty())
                definition += QStringLiteral(" DEFAULT ") + e.defaultValue;
            out->statements << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2;")
                                   .arg(quotedName(t.name), definition)
                                   .toUtf8();
            out->added << QStringLiteral("поле %1.%2").arg(t.name, e.name);
        }
    }
    // A file that holds none of its tables is another file, or one that
    // lost its data: bringing it up would hide that.
    if (!anyOwn)
        return fail(error, QStringLiteral("Файлът %1 не съдържа нито една от своите таблици (%2).")
                                   .arg(fileName, own.join(QStringLiteral(", "))) +
                               unchanged);

    static const QRegularExpression createTable(
        QStringLiteral("^\\s*CREATE\\s+TABLE\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?[\"\\[`]?(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression insertInto(QStringLiteral("^\\s*INSERT\\s+INTO\\s+[\"\\[`]?(\\w+)"),
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression createIndex(
        QStringLiteral("^\\s*CREATE\\s+(?:UNIQUE\\s+)?INDEX\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?[\"\\[`]?(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    // Lower-cased names of the tables this plan creates, so that their INSERT and CREATE INDEX
    // statements run too.
    QSet<QString> created;
    for (const QByteArray& statement : model.statements) {
        const QString text = withoutComments(statement);
        bool run = false;
        if (const auto m = createTable.match(text); m.hasMatch()) {
            if (!find(tables, m.captured(1))) {
                created.insert(m.captured(1).toLower());
                out->added << QStringLiteral("таблица %1").arg(m.captured(1));
                run = true;
            }
        } else if (const auto m = insertInto.match(text); m.hasMatch()) {
            // Shipped rows go only into a table made now.
            run = created.contains(m.captured(1).toLower());
        } else if (const auto m = createIndex.match(text); m.hasMatch()) {
            const QString index = m.captured(1).toLower();
            // An index runs only when the file has none of that name. It is listed in added only
            // when its table is not new, because a new table's indexes come with it.
            run = !indexTable.contains(index);
            if (run && !created.contains(model.indexTable.value(index)))
                out->added << QStringLiteral("индекс %1").arg(m.captured(1));
        }
        if (run)
            out->statements << statement;
    }
    return true;
}

// Runs the statements in order and stops at the first failure, with detail set to exec's message
// or to the connection's last error.
bool execAll(sqlite3* db, const QList<QByteArray>& statements, QString* detail)
{
    for (const QByteArray& statement : statements) {
        char* message = nullptr;
        if (sqlite3_exec(db, statement.constData(), nullptr, nullptr, &message) != SQLITE_OK) {
            *detail = message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_free(message);
            return false;
        }
    }
    return true;
}

// A refused file whose tables and fields beyond its schema are none of
// another data file's (a file of another program or of another name is
// not a newer one).
bool isNewer(const Plan& refused, const QString& schemaPath)
{
    // With no surplus the file is not newer. Otherwise every other schema in the same folder is
    // loaded, and unreadable ones are skipped; if any of them defines a surplus table, the file
    // belongs to that schema instead. Surplus fields alone always count as newer.
    if (refused.newerTables.isEmpty() && refused.newerFields.isEmpty())
        return false;
    const QDir schemas = QFileInfo(schemaPath).absoluteDir();
    for (const QString& name : schemas.entryList({QStringLiteral("*.sql")}, QDir::Files)) {
        Model other;
        if (schemas.filePath(name) == QFileInfo(schemaPath).absoluteFilePath() ||
            !readModel(schemas.filePath(name), &other, nullptr))
            continue;
        for (const QString& table : refused.newerTables)
            if (find(other.tables, table))
                return false;
    }
    return true;
}

// Lists the surplus tables first, then the surplus fields as Table.Field.
QString newerFileText(const Plan& refused, const QString& fileName)
{
    QStringList more;
    for (const QString& table : refused.newerTables)
        more << QStringLiteral("таблица %1").arg(table);
    for (const QString& field : refused.newerFields)
        more << QStringLiteral("поле %1").arg(field);
    return QStringLiteral("Файлът %1 е записан от по-нова версия на програмата (в него има %2, каквито тази "
                          "версия не познава): програмата е по-стара от данните си. Инсталирайте версията на "
                          "програмата, с която са записани данните, или по-нова и стартирайте програмата "
                          "отново. Файлът не е променен.")
        .arg(fileName, more.join(QStringLiteral(", ")));
}

} // namespace

bool Schema::bringUp(const QString& schemaPath, const QString& dbPath, QStringList* added, QString* error)
{
    if (added)
        added->clear();
    // Only the file name, not the full path, goes into the user-facing messages.
    const QString fileName = QFileInfo(dbPath).fileName();
    Model model;
    if (!readModel(schemaPath, &model, error))
        return false;
    // Checked first because the open below has no create flag; this also turns away a folder that
    // has the file's name.
    if (!QFileInfo(dbPath).isFile())
        return fail(error, missingFileText(fileName));
    Handle file;
    const QByteArray name = QFile::encodeName(dbPath);
    if (sqlite3_open_v2(name.constData(), &file.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return fail(error, missingFileText(fileName));
    // A file that another connection holds is waited on for Connection::busyWait() rather than
    // failing at once.
    sqlite3_busy_timeout(file.db, Connection::busyWait());

    // Read first: a file that is up to its schema is never written.
    Plan first;
    if (!plan(file.db, model, fileName, &first, error)) {
        if (isNewer(first, schemaPath))
            return fail(error, newerFileText(first, fileName));
        return false;
    }
    // Nothing to add: the file is never locked or written.
    if (first.statements.isEmpty())
        return true;

    QString detail;
    // Told in the user's words where the cause is the file's (this user may
    // not write it or its folder, it is busy, the disk is full), else with SQLite's.
    const QString path = QFileInfo(dbPath).absoluteFilePath();
    const QString outcome =
        QStringLiteral("Тази версия на програмата трябва да го допълни (%1), а файлът не е променен.")
            .arg(first.added.join(QStringLiteral(", ")));
    // Reads the extended error code when it is called. That is why, at 384, it runs before
    // ROLLBACK can replace the code.
    const auto notBroughtUp = [&] {
        const QString text = fileWriteFailureText(sqlite3_extended_errcode(file.db), fileName, outcome, path);
        return fail(error, !text.isEmpty() ? text
                                           : QStringLiteral("Файлът %1 не може да бъде допълнен по схемата %2: %3. "
                                                            "Файлът не е променен.")
                                                 .arg(fileName, schemaPath, detail));
    };
    // SQLite opens a file this user may not write for reading only.
    if (sqlite3_db_readonly(file.db, "main") == 1)
        return fail(error, notWritableText(path, outcome));
    Plan now; // again under the write lock, in case another program changed it meanwhile
    // BEGIN IMMEDIATE takes the write lock at once, so no other writer can change the file between
    // the second plan and COMMIT.
    if (!execAll(file.db, {QByteArrayLiteral("BEGIN IMMEDIATE")}, &detail))
        return notBroughtUp();
    // The second plan can refuse too, if another program changed the file in the meantime. The
    // rollback ends the transaction and plan's error stands, with no newer-version check.
    if (!plan(file.db, model, fileName, &now, error)) {
        sqlite3_exec(file.db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    // COMMIT is appended to the same list, so a failing commit takes the same path as a failing
    // statement.
    if (!execAll(file.db, now.statements + QList<QByteArray>{QByteArrayLiteral("COMMIT")}, &detail)) {
        const bool failed = notBroughtUp();
        sqlite3_exec(file.db, "ROLLBACK", nullptr, nullptr, nullptr);
        return failed;
    }
    // Reports what the second plan added, the one that actually ran.
    if (added)
        *added = now.added;
    return true;
}

// Pairs each NAME.sql, in name order, with NAME.db in folder. completeBaseName keeps everything
// before the last dot, so "a.b.sql" maps to "a.b.db". A file that does not exist is skipped.
bool Schema::bringUpFolder(const QString& schemaDir, const QString& folder, QString* error)
{
    const QDir schemas(schemaDir);
    const QStringList names = schemas.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    if (names.isEmpty())
        return fail(error, QStringLiteral("Схемите на файловете с данни липсват в %1.").arg(schemaDir));
    for (const QString& name : names) {
        const QString file = QDir(folder).filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".db"));
        if (QFileInfo::exists(file) && !bringUp(schemas.filePath(name), file, nullptr, error))
            return false;
    }
    return true;
}
