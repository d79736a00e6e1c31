/*
 * Makes fresh data for a test program and describes each engine for tests that run on both. SQLite
 * files are built once per process into a static temporary folder and then copied, while server
 * data comes from PgCluster. The files and server tables hold every engine-dependent text and SQL
 * snippet. description() picks one of them, and makeProgramData, writeAsOutsider and nameOf
 * dispatch through it. runSql goes through the program's own Database class.
 */
#include "support/testbase.h"

#include "platform/db/database.h"
#include "platform/db/postgres/pgschema.h"
#include "platform/db/postgres/pgsession.h"
#include "platform/db/serversettings.h"
#include "support/pgcluster.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

void makeDatabaseFiles(const QString& folder)
{
    const QDir data(QStringLiteral(FZ_DATA_DIR));
    const QStringList schemas = data.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    // An ASSERT in a void function only returns from it, so the caller goes on with no files made.
    ASSERT_FALSE(schemas.isEmpty()) << "no schema in " << FZ_DATA_DIR;
    // Made once per test process from the schemas, then copied: a test that
    // starts many fresh programs does not build every file each time.
    static QTemporaryDir made;
    // ready is set only after every schema has been built, so an ASSERT that fails part way leaves
    // it false and the next call builds again.
    static bool ready = false;
    if (!ready) {
        ASSERT_TRUE(made.isValid());
        for (const QString& schema : schemas) {
            // completeBaseName drops only the last suffix: "sets.sql" gives "sets.db", and
            // "a.b.sql" gives "a.b.db".
            const QString file = QFileInfo(schema).completeBaseName() + QStringLiteral(".db");
            QString error;
            ASSERT_TRUE(Database::createFromSchema(data.filePath(schema), QDir(made.path()).filePath(file), &error))
                << error.toStdString();
        }
        ready = true;
    }
    for (const QString& schema : schemas) {
        const QString file = QFileInfo(schema).completeBaseName() + QStringLiteral(".db");
        const QString target = QDir(folder).filePath(file);
        // A file already in the folder is left as it is; only the missing ones are copied.
        if (!QFileInfo::exists(target)) {
            // EXPECT rather than ASSERT, so that one failed copy does not stop the rest.
            EXPECT_TRUE(QFile::copy(QDir(made.path()).filePath(file), target)) << target.toStdString();
        }
    }
}

QVector<QVector<QVariant>> runSql(const QString& folder, const QString& file, const QString& statement)
{
    // A test's statement leaves no connection of its own behind, as the
    // next turn of a program's event loop would not.
    const auto idle = qScopeGuard([] { PgSession::disconnectIdle(); });
    Database db;
    if (!db.open(folder, file)) {
        ADD_FAILURE() << db.errorText().toStdString();
        return {};
    }
    QString error;
    QVector<QVector<QVariant>> rows;
    const QString head = statement.trimmed().left(6).toLower();
    if (head == QLatin1String("select") || head.startsWith(QLatin1String("pragma")))
        rows = db.query(statement, &error);
    else
        db.exec(statement, &error);
    // error is filled by either path, query or exec.
    if (!error.isEmpty())
        ADD_FAILURE() << "SQL error: " << error.toStdString() << " in " << statement.toStdString();
    return rows;
}

Engine& testEngine()
{
    // The reference lets a caller switch the engine for later tests; Files is used until one does.
    static Engine engine = Engine::Files;
    return engine;
}

namespace
{

// The schema of a data file on the server ("sets.db": "sets").
QString schemaOf(const QString& file)
{
    return QFileInfo(file).completeBaseName();
}

QString serverData(const QString& file)
{
    // The cluster's socket folder stands as the host in the server texts, followed by the fixed
    // port 5432.
    return QStringLiteral("данните %1 на сървъра %2:5432").arg(schemaOf(file), PgCluster::instance().socketFolder());
}

const EngineDescription files{
    .name = "Files",
    .inFiles = true,
    .makeData = [](const QString& folder, QString*) { makeDatabaseFiles(folder); },
    .dataName = [](const QString& file) -> QString { return file; },
    .placeName = [](const QString& file) -> QString { return QStringLiteral("файл ") + file; },
    .whereName = [](const QString& file) -> QString { return QStringLiteral("във файла ") + file; },
    .ofName = [](const QString& file) -> QString { return QStringLiteral("на файла ") + file; },
    .missingText = [](const QString& file) -> QString
    { return QStringLiteral("Файлът %1 липсва или не може да бъде отворен.").arg(file); },
    .busyNotStoredText = [](const QString& file) -> QString
    { return QStringLiteral("Файлът %1 е зает от друга програма. Записът не е съхранен.").arg(file); },
    .lacksRowText = [](const QString& file, const QString& table, const QString& row) -> QString
    { return QStringLiteral("Файлът %1, таблица %2: липсва записът %3.").arg(file, table, row); },
    .rowOrder = [](const QString&) -> QString { return QStringLiteral("rowid"); },
    .schemaStatements = [](const QString&, const QString& statement) -> QStringList { return {statement}; },
    .lastKeySql = [](const QString& table, int last) -> QString
    { return QStringLiteral("UPDATE sqlite_sequence SET seq = %1 WHERE name = '%2'").arg(last).arg(table); },
    .refusingRuleSql = [](const QString& table, const QString& event) -> QStringList
    {
        // RAISE(ABORT) fails the statement that fired the trigger. The trigger always has the same
        // name, which is the one endRefusingRuleSql drops.
        return {QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                    .arg(event, table)};
    },
    .endRefusingRuleSql = [](const QString&) -> QString { return QStringLiteral("DROP TRIGGER refuse"); },
    .fieldListSql = [](const QString&, const QString& table, const QString& skipped) -> QString
    {
        return QStringLiteral("SELECT group_concat(name) FROM pragma_table_info('%1') WHERE name <> '%2'")
            .arg(table, skipped);
    },
    .outsiderWrites = [](const QString& folder, const QString& file, const QString& statement) -> QString
    {
        QString error;
        sqlite3* db = nullptr;
        const QByteArray path = QFile::encodeName(QDir(folder).filePath(file));
        // The || chain stops at the first step that fails, and the message of that failure is read
        // from the handle. Without SQLITE_OPEN_CREATE a missing file fails rather than being made.
        // The busy timeout is given in milliseconds.
        if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
            sqlite3_busy_timeout(db, Database::busyWait()) != SQLITE_OK ||
            sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            error = QString::fromUtf8(sqlite3_errmsg(db));
        // Closed in every case, since a failed sqlite3_open_v2 can still hand back a handle that
        // needs closing.
        sqlite3_close(db);
        return error;
    },
};

const EngineDescription server{
    .name = "Server",
    .inFiles = false,
    .makeData = [](const QString& folder, QString* database)
    {
        QString error;
        // makeServerFolder puts the new database's name into *database, which dropServerDatabase
        // later uses.
        ASSERT_TRUE(PgCluster::instance().makeServerFolder(folder, &error, database)) << error.toStdString();
    },
    .dataName = serverData,
    .placeName = serverData,
    .whereName = [](const QString& file) -> QString { return QStringLiteral("в ") + serverData(file); },
    .ofName = [](const QString& file) -> QString { return QStringLiteral("в ") + serverData(file); },
    .missingText = [](const QString& file) -> QString
    {
        return QStringLiteral("Данните %1 липсват на сървъра %2:5432.")
            .arg(schemaOf(file), PgCluster::instance().socketFolder());
    },
    .busyNotStoredText = [](const QString& file) -> QString
    {
        return QStringLiteral("Данните %1 на сървъра %2:5432 са заети от друга програма. Записът не е съхранен.")
            .arg(schemaOf(file), PgCluster::instance().socketFolder());
    },
    .lacksRowText = [](const QString& file, const QString& table, const QString& row) -> QString
    { return QStringLiteral("Таблицата %1 в %2 няма запис %3.").arg(table, serverData(file), row); },
    .rowOrder = [](const QString& key) -> QString { return key.isEmpty() ? QStringLiteral("fz_rowid") : key; },
    .schemaStatements = [](const QString& file, const QString& statement) -> QStringList
    {
        QStringList statements;
        QString error;
        // Translates one SQLite schema statement into the server's statements for the file's
        // schema. EXPECT lets the test go on with whatever list came back.
        EXPECT_TRUE(pgschema::translate(schemaOf(file), statement.toUtf8(), &statements, &error, false))
            << error.toStdString();
        return statements;
    },
    .lastKeySql = [](const QString& table, int last) -> QString
    { return QStringLiteral("UPDATE fz_keys SET last = %1 WHERE tbl = '%2'").arg(last).arg(table.toLower()); },
    .refusingRuleSql = [](const QString& table, const QString& event) -> QStringList
    {
        // CREATE OR REPLACE lets repeated calls reuse the one function. Dropping the trigger
        // leaves the function in place.
        return {QStringLiteral("CREATE OR REPLACE FUNCTION test_refuse() RETURNS trigger LANGUAGE plpgsql"
                               " AS $f$BEGIN RAISE EXCEPTION 'refused'; END$f$"),
                QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON %2 FOR EACH ROW EXECUTE FUNCTION test_refuse()")
                    .arg(event, table)};
    },
    .endRefusingRuleSql = [](const QString& table) -> QString
    { return QStringLiteral("DROP TRIGGER refuse ON %1").arg(table); },
    .fieldListSql = [](const QString& file, const QString& table, const QString& skipped) -> QString
    {
        // Names are compared in lowercase. In LIKE, "\_" matches only a literal underscore, so
        // just the columns beginning "fz_" are left out; a plain "fz_%" would also drop a name
        // such as "fzx".
        return QStringLiteral("SELECT string_agg(column_name, ',' ORDER BY ordinal_position) FROM "
                              "information_schema.columns WHERE table_schema = '%1' AND table_name = '%2' "
                              "AND column_name <> '%3' AND column_name NOT LIKE 'fz\\_%'")
            .arg(schemaOf(file).toLower(), table.toLower(), skipped);
    },
    // The server's administrator, waiting for a hold as the program does.
    .outsiderWrites = [](const QString& folder, const QString& file, const QString& statement) -> QString
    {
        QString error;
        ServerSettings settings;
        // The database name comes from the folder's settings file; when it can't be read, nothing
        // runs and the read's error is returned. lock_timeout is in milliseconds, and search_path
        // lets the statement's unqualified table names resolve in the file's schema.
        if (settings.read(folder, &error))
            PgCluster::instance().adminExec(settings.value(QStringLiteral("dbname")),
                                            QStringLiteral("SET lock_timeout = %1; SET search_path TO %2; ")
                                                    .arg(Database::busyWait())
                                                    .arg(schemaOf(file).toLower()) +
                                                statement,
                                            &error);
        return error;
    },
};

} // namespace

const EngineDescription& description(Engine engine)
{
    switch (engine) {
    case Engine::Files:
        return files;
    case Engine::Server:
        return server;
    }
    // Reached only for a value outside the enum's two cases.
    return files;
}

void makeProgramData(const QString& folder, Engine engine, QString* database)
{
    // Cleared first, so an engine whose makeData leaves it untouched yields an empty name that
    // dropServerDatabase skips.
    database->clear();
    description(engine).makeData(folder, database);
}

std::string nameOf(Engine engine)
{
    // The description's name, "Files" or "Server".
    return description(engine).name;
}

void writeAsOutsider(const QString& folder, const QString& file, const QString& statement, Engine engine)
{
    const QString error = description(engine).outsiderWrites(folder, file, statement);
    // The failure shows the statement next to the engine's error text.
    EXPECT_TRUE(error.isEmpty()) << statement.toStdString() << ": " << error.toStdString();
}

void dropServerDatabase(const QString& database)
{
    if (database.isEmpty())
        return;
    QString error;
    // A failed drop is a non-fatal failure; the test still ends normally.
    EXPECT_TRUE(PgCluster::instance().dropDatabase(database, &error)) << error.toStdString();
}
