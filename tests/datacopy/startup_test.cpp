// A data file against its schema, as the build, the restore and both
// programs at start bring it up: what an older file gains, and which files
// are refused unchanged; then the programs themselves started on such files.
#include "datacopy/copycheck.h"
#include "datacopy/scripttree.h"
#include "support/testbase.h"

#include "platform/db/sqlite/schema.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

QString schemaOf(const QString& name)
{
    return QStringLiteral(FZ_SOURCE_DIR "/data/%1.sql").arg(name);
}

struct SchemaCase {
    const char* name;
    const char* file;   // the data file, made from its schema
    const char* change; // SQL run on it first
    const char* added;  // what bringing it up adds, joined by "; "; empty when refused
    const char* refusal; // a text of the refusal
};

const SchemaCase kSchemaCases[] = {
    {"UpToItsSchema", "base_kasi", "", "", ""},
    {"ATableAndAFieldMissing", "base_kasi", "DROP TABLE facturi; ALTER TABLE Kasi_all DROP COLUMN tx5",
     "поле Kasi_all.tx5; таблица facturi", ""},
    {"AnIndexMissing", "maint", "DROP INDEX facturi_nar1", "индекс facturi_nar1", ""},
    {"ATableOfTheSameNameWithOtherFields", "term",
     "DROP TABLE tdd_spr; CREATE TABLE tdd_spr (tdd_id INTEGER PRIMARY KEY AUTOINCREMENT, id1 TEXT, id13 TEXT)", "",
     "Таблицата tdd_spr във файла term.db има поле id13, каквото тя няма. Файлът не е променен."},
    {"AFieldOfAnotherType", "list", "ALTER TABLE models DROP COLUMN svid_data; ALTER TABLE models ADD COLUMN svid_data INTEGER",
     "", "Полето svid_data на таблицата models във файла list.db е от друг вид (INTEGER, а трябва да е TEXT)."},
    {"ATableNotOfItsSchema", "dann", "CREATE TABLE Kasi_all (Number INTEGER)", "",
     "Файлът dann.db съдържа таблицата Kasi_all, която не е от неговите таблици (models, serv)."},
    {"NoTableAtAll", "list", "DROP TABLE models", "",
     "Файлът list.db не съдържа нито една от своите таблици (models)."},
    // A newer version's file: all of its schema and more (a downgrade).
    {"ANewerVersionsFile", "base_kasi", "CREATE TABLE Garancii (Number INTEGER); ALTER TABLE Kasi_all ADD COLUMN tx99 TEXT",
     "", "Файлът base_kasi.db е записан от по-нова версия на програмата (в него има таблица Garancii, поле "
         "Kasi_all.tx99, каквито тази версия не познава): програмата е по-стара от данните си. Инсталирайте "
         "версията на програмата, с която са записани данните, или по-нова и стартирайте програмата отново. "
         "Файлът не е променен."},
};

void PrintTo(const SchemaCase& c, std::ostream* os)
{
    *os << c.name;
}

using SchemaBringUp = testing::TestWithParam<SchemaCase>;

} // namespace

TEST_P(SchemaBringUp, AddsWhatAnOlderFileLacksOrRefusesAnotherFileUnchanged)
{
    const SchemaCase& c = GetParam();
    QTemporaryDir folder;
    ASSERT_NO_FATAL_FAILURE(makeDatabaseFiles(folder.path()));
    const QString path = folder.filePath(QString::fromLatin1(c.file) + QStringLiteral(".db"));
    ASSERT_NO_FATAL_FAILURE(fillTables(path, 2));
    if (*c.change) {
        SqliteFile file(path);
        ASSERT_TRUE(file.exec(QString::fromUtf8(c.change) + QStringLiteral("; VACUUM"))) << file.error().toStdString();
    }
    const QByteArray before = bytesOf(path);
    // The rows of every table, counted.
    auto rowsOf = [&path] {
        SqliteFile file(path);
        QStringList tables, counted;
        EXPECT_TRUE(file.rows(QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT "
                                             "LIKE 'sqlite%' ORDER BY name"),
                              &tables));
        for (const QString& table : tables) {
            QStringList n;
            EXPECT_TRUE(file.rows(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table), &n));
            counted << table + QLatin1Char(':') + n.value(0);
        }
        return counted;
    };
    const QStringList rowsBefore = rowsOf();
    QString error;

    QStringList added;
    const bool ok = Schema::bringUp(schemaOf(QString::fromLatin1(c.file)), path, &added, &error);
    if (*c.refusal) {
        EXPECT_FALSE(ok);
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.refusal))) << error.toStdString();
        EXPECT_TRUE(bytesOf(path) == before) << "a refused file changed";
        return;
    }
    ASSERT_TRUE(ok) << error.toStdString();
    EXPECT_EQ(added.join(QStringLiteral("; ")), QString::fromUtf8(c.added));
    if (!*c.added) {
        EXPECT_TRUE(bytesOf(path) == before) << "a file up to its schema was written";
    }
    // Every row it held is kept; it now has every table and field of a new file.
    const QStringList rowsAfter = rowsOf();
    for (const QString& row : rowsBefore)
        EXPECT_TRUE(rowsAfter.contains(row)) << row.toStdString();
    SqliteFile file(path);
    QStringList fields, expected;
    const QString query = QStringLiteral(
        "SELECT m.name || '.' || p.name FROM sqlite_schema m, pragma_table_info(m.name) p "
        "WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite%' ORDER BY 1");
    ASSERT_TRUE(file.rows(query, &fields));
    QTemporaryDir fresh;
    ASSERT_NO_FATAL_FAILURE(makeDatabaseFiles(fresh.path()));
    SqliteFile model(fresh.filePath(QString::fromLatin1(c.file) + QStringLiteral(".db")));
    ASSERT_TRUE(model.rows(query, &expected));
    EXPECT_EQ(fields, expected);
    // Brought up once, it is up to its schema.
    ASSERT_TRUE(Schema::bringUp(schemaOf(QString::fromLatin1(c.file)), path, &added, &error));
    EXPECT_EQ(added, QStringList());
}

INSTANTIATE_TEST_SUITE_P(Cases, SchemaBringUp, testing::ValuesIn(kSchemaCases),
                         [](const testing::TestParamInfo<SchemaCase>& info) {
                             return std::string(info.param.name);
                         });

namespace
{

// The program's executable copied into a folder of its own files, as the
// build lays it out.
struct ProgramFolder {
    QTemporaryDir dir;
    QString exe;
    ProgramFolder(const QString& program, const QString& built)
    {
        exe = dir.filePath(program);
        makeDatabaseFiles(dir.path());
        EXPECT_TRUE(QFile::copy(built, exe));
    }
    QString file(const QString& name) const { return dir.filePath(name + QStringLiteral(".db")); }
};

} // namespace

TEST(ProgramStart, BringsAnOlderDataFileUpToItsSchemaBeforeAnyWindowReadsIt)
{
    ProgramFolder fiscora(QStringLiteral("fiscora"), QStringLiteral(FZ_FISCORA));
    {
        SqliteFile contracts(fiscora.file(QStringLiteral("base_kasi")));
        ASSERT_TRUE(contracts.exec(QStringLiteral("DROP TABLE facturi; ALTER TABLE Kasi_all DROP COLUMN tx5")));
    }
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FISCORA_EXIT_WHEN_SHOWN"), QStringLiteral("1"));
    program.setProcessEnvironment(environment);
    program.start(fiscora.exe, {});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_EQ(program.readAllStandardOutput(), QByteArray("shown\n"));
    SqliteFile contracts(fiscora.file(QStringLiteral("base_kasi")));
    QStringList found;
    ASSERT_TRUE(contracts.rows(QStringLiteral("SELECT count(*) FROM facturi, pragma_table_info('Kasi_all') p "
                                              "WHERE p.name = 'tx5'"),
                               &found));
    EXPECT_EQ(found, QStringList{QStringLiteral("0")});
}

TEST(ProgramStart, RefusesADataFileNotOfItsSchemaNamingItAndChangesNothing)
{
    // Each program given the other's file of that table's name.
    const struct {
        const char* program;
        const char* built;
        const char* file;
        const char* from;
        const char* says;
    } cases[] = {
        {"fiscora", FZ_FISCORA, "term", "free",
         "Файлът term.db съдържа таблицата serv, която не е от неговите таблици (tdd_spr). Файлът не е променен."},
        {"tedora", FZ_TEDORA, "free", "term",
         "Таблицата tdd_spr във файла free.db има поле dan_nmb, каквото тя няма. Файлът не е променен."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        ProgramFolder folder(QString::fromLatin1(c.program), QString::fromLatin1(c.built));
        const QString file = folder.file(QString::fromLatin1(c.file));
        QTemporaryDir other;
        ASSERT_NO_FATAL_FAILURE(makeDatabaseFiles(other.path()));
        ASSERT_TRUE(QFile::remove(file));
        ASSERT_TRUE(QFile::copy(other.filePath(QString::fromLatin1(c.from) + QStringLiteral(".db")), file));
        const QHash<QString, QByteArray> before = bytesUnder(folder.dir.path());
        QProcess program;
        program.setReadChannel(QProcess::StandardError);
        program.start(folder.exe, {});
        // Said on the terminal, then in a message box that waits for the user.
        QString said;
        while (!said.contains(QStringLiteral("Файлът не е променен.")) && program.waitForReadyRead(60000))
            said += QString::fromUtf8(program.readAllStandardError());
        program.kill();
        program.waitForFinished();
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.says))) << said.toStdString();
        EXPECT_TRUE(bytesUnder(folder.dir.path()) == before) << "a file changed";
    }
}

// A start that exits once the main window is shown (the start-up benchmark,
// the package's test) is not held by the offer to bring the old program's
// data over, which empty data would otherwise get: it asks nothing and
// writes nothing.
TEST(ProgramStart, ThatExitsOnceShownIsNotHeldByTheOfferOnEmptyData)
{
    for (const auto& [name, built] : {std::pair{"fiscora", FZ_FISCORA}, {"tedora", FZ_TEDORA}}) {
        SCOPED_TRACE(name);
        ProgramFolder folder(QString::fromLatin1(name), QString::fromLatin1(built));
        const QHash<QString, QByteArray> before = bytesUnder(folder.dir.path());
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("FISCORA_EXIT_WHEN_SHOWN"), QStringLiteral("1"));
        program.setProcessEnvironment(environment);
        program.start(folder.exe, {});
        ASSERT_TRUE(program.waitForFinished(60000)) << "held";
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
        EXPECT_EQ(program.readAllStandardOutput(), QByteArray("shown\n"));
        EXPECT_TRUE(bytesUnder(folder.dir.path()) == before) << "a file changed";
    }
}
