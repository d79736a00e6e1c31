/*
 * Tests how the Database layer opens data and tables and how it builds and updates files from
 * schema scripts. It checks that failures name the missing file or table, that table and field
 * names match in any case, that a schema never overwrites or half-writes a file, that a record set
 * outlives its Database, and that damaged pages give errors rather than crashes. Each test gets a
 * fresh folder from DbFixture, parameterized by Engine. DatabaseFileTest holds the checks that
 * only make sense for a data file.
 */
#include "dbfixture.h"
#include "platform/db/sqlite/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using DatabaseTest = DbFixture;
// What only a data file has: its bytes, its folder, its schema script.
using DatabaseFileTest = DbFixture;

// A failed open leaves the Database closed with its error set. A later openTable returns null and
// leaves that same error text in place, not a new one.
TEST_P(DatabaseTest, DataThatAreNotThereAreAnErrorNamingThem)
{
    Database db;
    EXPECT_FALSE(db.open(folder(), QStringLiteral("nosuch.db")));
    EXPECT_FALSE(db.isOpen());
    // The expected text comes from the engine's description, so the same check holds whichever
    // engine words the missing place.
    const QString missing = description(engine()).missingText(QStringLiteral("nosuch.db"));
    EXPECT_EQ(db.errorText(), missing);
    EXPECT_EQ(db.openTable(QStringLiteral("Kasi_all")), nullptr);
    EXPECT_EQ(db.errorText(), missing);
}

TEST_P(DatabaseFileTest, MissingOrUnreadableFileIsAnErrorNamingItAndNothingIsCreated)
{
    // Three bad names must give one message: nosuch.db does not exist, broken.db is 8192 'x' bytes
    // that are no database, and folder.db is a directory.
    QFile garbage(QDir(folder()).filePath(QStringLiteral("broken.db")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(8192, 'x'));
    garbage.close();
    ASSERT_TRUE(QDir(folder()).mkdir(QStringLiteral("folder.db")));

    for (const QString& name :
         {QStringLiteral("nosuch.db"), QStringLiteral("broken.db"), QStringLiteral("folder.db")}) {
        SCOPED_TRACE(name.toStdString());
        Database db;
        EXPECT_FALSE(db.open(folder(), name));
        EXPECT_FALSE(db.isOpen());
        EXPECT_EQ(db.errorText(), QStringLiteral("Файлът %1 липсва или не може да бъде отворен.").arg(name));
        EXPECT_EQ(db.openTable(QStringLiteral("Kasi_all")), nullptr);
        EXPECT_EQ(db.errorText(), QStringLiteral("Файлът %1 липсва или не може да бъде отворен.").arg(name));
    }
    // Opening a missing name must not create the file, as a plain SQLite open would by default.
    EXPECT_FALSE(QFileInfo::exists(QDir(folder()).filePath(QStringLiteral("nosuch.db"))));
}

TEST_P(DatabaseTest, MissingTableIsAnErrorNamingTableAndFile)
{
    // term.db exists but lacks the table. The error names both the table and the place, in the
    // engine's wording from inPlace, and the Database stays open.
    Database db = open(QStringLiteral("term.db"));
    EXPECT_EQ(db.openTable(QStringLiteral("tdd_spr_old")), nullptr);
    EXPECT_EQ(db.errorText(), QStringLiteral("Таблицата tdd_spr_old липсва %1.").arg(inPlace("term.db")));
    EXPECT_TRUE(db.isOpen());
}

TEST_P(DatabaseTest, TableAndFieldNamesMatchWithoutRegardToCase)
{
    Database db = open();
    addContract(db, QStringLiteral("Фирма"));
    // Lookups accept any case but report names as the file stores them: KASI_ALL gives tableName
    // Kasi_all, and the first field is Number.
    auto set = table(db, QStringLiteral("KASI_ALL"));
    ASSERT_TRUE(set);
    EXPECT_EQ(set->tableName(), QStringLiteral("Kasi_all"));
    EXPECT_EQ(set->fieldNames().first(), QStringLiteral("Number"));
    EXPECT_TRUE(set->fieldNames().contains(QStringLiteral("Number_EKA")));
    EXPECT_TRUE(set->hasField(QStringLiteral("number_eka")));
    // hasField ignores case but still needs the whole name, so Number_EKA2 does not match
    // Number_EKA.
    EXPECT_FALSE(set->hasField(QStringLiteral("Number_EKA2")));
    EXPECT_EQ(set->value(QStringLiteral("ime_firma")).toString(), QStringLiteral("Фирма"));
    // NUMBER in capitals still finds the field; the single contract added holds 1 in it.
    EXPECT_EQ(set->value(QStringLiteral("NUMBER")).toLongLong(), 1);
}

TEST_P(DatabaseFileTest, FolderWithBlanksAndUriCharactersOpens)
{
    // The folder name holds blanks and characters with meaning in a URI (#, ? and %). Opening must
    // still find dann.db inside it.
    const QString odd = QDir(folder()).filePath(QStringLiteral("Папка с #знаци? и 100%"));
    ASSERT_TRUE(QDir().mkpath(odd));
    makeDatabaseFiles(odd);
    Database db;
    ASSERT_TRUE(db.open(odd, QStringLiteral("dann.db"))) << db.errorText().toStdString();
    EXPECT_TRUE(db.openTable(QStringLiteral("serv")));
}

TEST_P(DatabaseFileTest, CreateFromSchemaNeverOverwritesAndLeavesNothingOnFailure)
{
    const QString path = QDir(folder()).filePath(QStringLiteral("base_kasi.db"));
    {
        Database db = open();
        addContract(db, QStringLiteral("Данни на потребителя"));
    }
    QFile schema(QDir(folder()).filePath(QStringLiteral("base_kasi.sql")));
    ASSERT_TRUE(schema.open(QIODevice::WriteOnly));
    schema.write("CREATE TABLE Kasi_all (Number INTEGER PRIMARY KEY AUTOINCREMENT, Ime_Firma TEXT);\n");
    schema.close();
    QString error;
    // The target already exists, holding the one contract added above. createFromSchema still
    // returns true but leaves the file untouched, so recordCount stays 1 rather than the empty
    // table a fresh run of the script would give.
    EXPECT_TRUE(Database::createFromSchema(schema.fileName(), path, &error));
    {
        Database db = open();
        EXPECT_EQ(table(db)->recordCount().value(), 1);
    }

    QFile bad(QDir(folder()).filePath(QStringLiteral("bad.sql")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The second CREATE TABLE a fails after the first has run, so the script fails part-way.
    bad.write("CREATE TABLE a (x TEXT);\nCREATE TABLE a (y TEXT);\n");
    bad.close();
    // The listing includes hidden files, so any journal or temporary file left by the failed run
    // would change it.
    const QStringList before = QDir(folder()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_FALSE(Database::createFromSchema(bad.fileName(), QDir(folder()).filePath(QStringLiteral("bad.db")),
                                            &error));
    EXPECT_TRUE(error.contains(QStringLiteral("bad.sql"))) << error.toStdString();
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden), before);

    // A missing script fails too and creates no target file.
    EXPECT_FALSE(Database::createFromSchema(QDir(folder()).filePath(QStringLiteral("nosuch.sql")),
                                            QDir(folder()).filePath(QStringLiteral("n.db")), &error));
    EXPECT_FALSE(QFileInfo::exists(QDir(folder()).filePath(QStringLiteral("n.db"))));
}

TEST_P(DatabaseFileTest, AnOlderFileGetsTheTablesItsSchemaGainedAndKeepsItsData)
{
    // A file made by an earlier version: one table of the schema, with data.
    const QString path = QDir(folder()).filePath(QStringLiteral("older.db"));
    QFile oldSchema(QDir(folder()).filePath(QStringLiteral("older-1.sql")));
    ASSERT_TRUE(oldSchema.open(QIODevice::WriteOnly));
    oldSchema.write("CREATE TABLE serv (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT);\n"
                    "INSERT INTO serv (name) VALUES ('shipped');\n");
    oldSchema.close();
    QString error;
    // older.db starts with serv and one 'shipped' row. The UPDATE renames that row, so the later
    // check can tell the user's row from a repeat of the schema's INSERT.
    ASSERT_TRUE(Database::createFromSchema(oldSchema.fileName(), path, &error)) << error.toStdString();
    {
        Database db;
        ASSERT_TRUE(db.open(folder(), QStringLiteral("older.db")));
        sql(db, QStringLiteral("UPDATE serv SET name = 'Фирмата на потребителя'"));
    }

    QFile newSchema(QDir(folder()).filePath(QStringLiteral("older-2.sql")));
    ASSERT_TRUE(newSchema.open(QIODevice::WriteOnly));
    newSchema.write("-- serv; and a new table with a shipped row\n"
                    "CREATE TABLE serv (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT);\n"
                    "INSERT INTO serv (name) VALUES ('shipped');\n"
                    "CREATE INDEX serv_name ON serv (name);\n"
                    "CREATE TABLE Path (id INTEGER PRIMARY KEY AUTOINCREMENT, spr1 TEXT);\n"
                    "INSERT INTO Path DEFAULT VALUES;\n"
                    "CREATE INDEX path_spr1 ON Path (spr1);\n");
    newSchema.close();
    // serv already exists, so its CREATE and INSERT must not run again (serv keeps one row), while
    // the new Path gets its INSERT (one row). Both indexes are created. The second run must change
    // none of these counts.
    ASSERT_TRUE(Schema::bringUp(newSchema.fileName(), path, nullptr, &error)) << error.toStdString();
    // Run again: nothing more is added.
    ASSERT_TRUE(Schema::bringUp(newSchema.fileName(), path, nullptr, &error)) << error.toStdString();

    Database db;
    ASSERT_TRUE(db.open(folder(), QStringLiteral("older.db")));
    const auto serv = db.query(QStringLiteral("SELECT name FROM serv"));
    ASSERT_EQ(serv.size(), 1);
    EXPECT_EQ(serv[0][0].toString(), QStringLiteral("Фирмата на потребителя"));
    EXPECT_EQ(db.query(QStringLiteral("SELECT count(*) FROM Path"))[0][0].toInt(), 1);
    // A new table comes with its indexes, and a table that was there gets the index it gained.
    const auto indexes = db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"
                                                 " AND name NOT LIKE 'sqlite%' ORDER BY name"));
    ASSERT_EQ(indexes.size(), 2);
    EXPECT_EQ(indexes[0][0].toString(), QStringLiteral("path_spr1"));
    EXPECT_EQ(indexes[1][0].toString(), QStringLiteral("serv_name"));

    // A schema that fails half-way leaves the file as it was.
    QFile bad(QDir(folder()).filePath(QStringLiteral("older-bad.sql")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The INSERT names a column extra lacks, so the script fails after CREATE TABLE extra has run.
    // The file must not keep that table.
    bad.write("CREATE TABLE extra (x TEXT);\nINSERT INTO extra (nosuch) VALUES (1);\n");
    bad.close();
    EXPECT_FALSE(Schema::bringUp(bad.fileName(), path, nullptr, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("older-bad.sql"))) << error.toStdString();
    // Closing and reopening reads the file as stored rather than through the connection used
    // before the failure.
    db.close();
    ASSERT_TRUE(db.open(folder(), QStringLiteral("older.db")));
    EXPECT_EQ(db.openTable(QStringLiteral("extra")), nullptr);
}

TEST_P(DatabaseFileTest, EveryReadyMadeFileOpensEvenWithoutTables)
{
    // Every ready-made .db file in the fresh folder must open and be non-empty, including those
    // with no tables.
    for (const QString& file : QDir(folder()).entryList({QStringLiteral("*.db")})) {
        Database db;
        EXPECT_TRUE(db.open(folder(), file)) << file.toStdString();
        EXPECT_GT(QFileInfo(QDir(folder()).filePath(file)).size(), 0) << file.toStdString();
    }
}

TEST_P(DatabaseTest, RecordSetKeepsTheFileOpenAfterTheDatabaseCloses)
{
    std::unique_ptr<Recordset> set;
    {
        Database db = open();
        addContract(db, QStringLiteral("Остава"));
        set = table(db);
        // The move leaves db closed and moved open. Closing moved must still keep the file open
        // for set.
        Database moved = std::move(db);
        EXPECT_FALSE(db.isOpen());
        EXPECT_TRUE(moved.isOpen());
        moved.close();
    }
    EXPECT_EQ(set->value(QStringLiteral("Ime_Firma")).toString(), QStringLiteral("Остава"));
    set->addNew();
    EXPECT_TRUE(set->update()) << set->errorText().toStdString();
    // The set still reads the old row and stores a new one: 1 row plus the added one gives 2.
    EXPECT_EQ(set->recordCount().value(), 2);
}

// A file whose table pages are damaged: reading it is an error naming the
// file, never a crash.
TEST_P(DatabaseFileTest, DamagedTablePagesGiveErrorsNotCrashes)
{
    {
        // 300 contracts of 200 characters each, in one transaction, spread the table over many
        // pages.
        Database db = open();
        sql(db, QStringLiteral("BEGIN"));
        for (int i = 0; i < 300; ++i)
            addContract(db, QString(200, QChar(0x0430 + i % 32)));
        sql(db, QStringLiteral("COMMIT"));
    }
    QFile file(QDir(folder()).filePath(QStringLiteral("base_kasi.db")));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const qint64 size = file.size();
    // The schema, the table's first and last pages stay whole, so the table opens.
    for (qint64 at = 6 * 4096; at < size - 2 * 4096; at += 4096) {
        file.seek(at);
        file.write(QByteArray(4096, char(0x5a)));
    }
    file.close();

    Database db = open();
    auto set = table(db);
    ASSERT_TRUE(set);
    // A pass over the table meets the damaged pages: a failure naming the
    // file, never a count, an empty list or "no match".
    const QString damaged = QStringLiteral("Файлът base_kasi.db е повреден и не може да бъде прочетен.");
    const Criteria any = field(QStringLiteral("Ime_Firma")).like(Pattern::contains(QStringLiteral("а")));
    // count gives a result marked failed, not a number that could pass for a real count.
    EXPECT_TRUE(set->count(any).failed());
    EXPECT_EQ(set->errorText(), damaged);
    EXPECT_FALSE(set->findFirst(any));
    EXPECT_TRUE(set->values(any, QStringLiteral("Ime_Firma")).failed());
    EXPECT_TRUE(set->recordCount().failed());
    EXPECT_EQ(set->errorText(), damaged);

    // Walking the rows ends in a failure, never at an end that looks real.
    int seen = 0;
    // The walk stops on a failed move or when readsOk reports that the value just read failed.
    // seen counts only the rows read well, and the damage must stop it short of 300.
    bool read = set->moveFirst();
    for (; read && !set->eof(); read = set->moveNext()) {
        set->value(QStringLiteral("Ime_Firma"));
        if (!set->readsOk())
            break;
        ++seen;
    }
    EXPECT_LT(seen, 300);
    EXPECT_EQ(set->errorText(), damaged);
    set->addNew();
    set->setValue(QStringLiteral("Ime_Firma"), QStringLiteral("x"));
    // The new row may land on a whole page and be stored. Only when update fails must its error
    // name the file.
    if (!set->update()) {
        EXPECT_TRUE(set->errorText().contains(QStringLiteral("base_kasi.db")))
            << set->errorText().toStdString();
    }
}

FZ_ON_BOTH_ENGINES(DatabaseTest);
FZ_ON_FILES(DatabaseFileTest);
