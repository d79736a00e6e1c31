// Whole-table reads and the rebuild of a scratch table from rows of another file.
#include "dbfixture.h"

#include "platform/db/transaction.h"

#include <QDir>
#include <QFile>

#include <optional>

namespace
{

const QStringList kCopied = {QStringLiteral("Number"), QStringLiteral("Ime_Firma"), QStringLiteral("yn2")};

} // namespace

class ScratchCopy : public DbFixture
{
protected:
    // Contracts А, Б, ... read with their bookmarks, and a scratch table
    // holding one old row.
    void prepare(int count)
    {
        kasi = open();
        for (int i = 0; i < count; ++i)
            addContract(kasi, QString(QChar(u'А' + i)));
        contracts = table(kasi);
        Recordset::Rows rows;
        ASSERT_TRUE(contracts->readRows(kCopied, rows, &marks));
        sets = open("sets.db");
        sql(sets, "INSERT INTO Expired (Number, Ime_Firma) VALUES (7, 'стар')");
        scratch = table(sets, "Expired");
    }

    Database kasi, sets;
    std::unique_ptr<Recordset> contracts, scratch;
    QVector<Recordset::Bookmark> marks;
};
using FileScratchCopy = ScratchCopy;

TEST_P(ScratchCopy, ReadsRowsWithBookmarksThenCopiesTheChosenOnesInTheirOrder)
{
    Database kasi = open();
    for (const char* firm : {"А", "Б", "В", "Г"})
        addContract(kasi, QString::fromUtf8(firm));
    sql(kasi, "UPDATE Kasi_all SET Ime_Firma = NULL, yn2 = 1 WHERE Number = 4");
    auto contracts = table(kasi);

    Recordset::Rows rows;
    QVector<Recordset::Bookmark> marks;
    ASSERT_TRUE(contracts->readRows(kCopied, rows, &marks));
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[3], (QVector<QVariant>{4, QVariant(), 1}));
    ASSERT_EQ(marks.size(), 4);

    Database sets = open("sets.db");
    sql(sets, "INSERT INTO Expired (Number) VALUES (99), (98), (97), (96), (95)");
    auto scratch = table(sets, "Expired");
    ASSERT_TRUE(scratch->replaceAllFrom(*contracts, {marks[3], marks[0]}, kCopied))
        << scratch->errorText().toStdString();

    // Exactly the copies, first one current, as every reader sees them.
    EXPECT_EQ(scratch->recordCount().value(), 2);
    EXPECT_EQ(forward(*scratch), (std::vector<qint64>{4, 1}));
    EXPECT_EQ(sets.query("SELECT Number, Ime_Firma, yn2, Data FROM Expired ORDER BY " + rowOrder()),
              (QVector<QVector<QVariant>>{{4, QVariant(), 1, QVariant()}, {1, "А", 0, QVariant()}}));

    // An empty choice leaves the table empty.
    ASSERT_TRUE(scratch->replaceAllFrom(*contracts, {}, kCopied));
    EXPECT_TRUE(scratch->eof());
    EXPECT_EQ(scratch->recordCount().value(), 0);
}

// Each refill numbers its rows as the file numbers them: a table without a
// key of its own from 1 again, an AUTOINCREMENT one past every key it held.
TEST_P(ScratchCopy, RefilledRowsGetTheKeysAFileGivesThem)
{
    prepare(4);
    sql(sets, "INSERT INTO Spravka (Number) VALUES (8), (9)");
    auto spravka = table(sets, "Spravka");
    const QStringList spravkaFields = {QStringLiteral("Number")};
    for (const QVector<Recordset::Bookmark>& chosen :
         {marks, QVector<Recordset::Bookmark>{marks[2], marks[1]}}) {
        ASSERT_TRUE(scratch->replaceAllFrom(*contracts, chosen, kCopied))
            << scratch->errorText().toStdString();
        ASSERT_TRUE(spravka->replaceAllFrom(*contracts, chosen, spravkaFields))
            << spravka->errorText().toStdString();
    }
    EXPECT_EQ(sets.query("SELECT " + rowOrder() + ", Number FROM Expired ORDER BY " + rowOrder()),
              (QVector<QVector<QVariant>>{{1, 3}, {2, 2}}));
    EXPECT_EQ(sets.query("SELECT id, Number FROM Spravka ORDER BY id"),
              (QVector<QVector<QVariant>>{{7, 3}, {8, 2}}));
    // A row added after a refill follows its rows.
    scratch->addNew();
    ASSERT_TRUE(scratch->setValue("Number", 5) && scratch->update());
    EXPECT_EQ(sets.query("SELECT " + rowOrder() + " FROM Expired WHERE Number = 5"),
              (QVector<QVector<QVariant>>{{3}}));
}

TEST_P(ScratchCopy, AFailedCopyLeavesTheTableAsItWasAndNamesTheFile)
{
    prepare(3);
    // A row that has gone since it was read.
    sql(kasi, "DELETE FROM Kasi_all WHERE Number = 3");
    EXPECT_FALSE(scratch->replaceAllFrom(*contracts, marks, kCopied));
    EXPECT_EQ(scratch->errorText(),
              QStringLiteral("Записът вече не съществува в таблицата Kasi_all (%1).").arg(place()));
    EXPECT_EQ(sets.query("SELECT Number, Ime_Firma FROM Expired"), (QVector<QVector<QVariant>>{{7, "стар"}}));
}

// The source file has gone: nothing is made in its place.
TEST_P(FileScratchCopy, ASourceFileThatHasGoneIsNamedAndNotMadeAgain)
{
    prepare(1);
    const QString path = folder() + "/base_kasi.db";
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_FALSE(scratch->replaceAllFrom(*contracts, {marks[0]}, kCopied));
    EXPECT_TRUE(scratch->errorText().contains("base_kasi.db"));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(sets.query("SELECT Number FROM Expired"), (QVector<QVector<QVariant>>{{7}}));
}

// On a server the scratch tables are emptied at once (TRUNCATE), which
// leaves the server's vacuum no dead rows, and where that cannot be done now
// (the role lacks the right, another session reads the table) row by row.
class ServerScratchCopy : public ScratchCopy
{
protected:
    QString database() const
    {
        ServerSettings settings;
        QString error;
        EXPECT_TRUE(settings.read(folder(), &error)) << error.toStdString();
        return settings.value(QStringLiteral("dbname"));
    }
    QString admin(const QString& sql, const QString& db = QString())
    {
        QString value, error;
        EXPECT_TRUE(PgCluster::instance().adminValue(db.isEmpty() ? database() : db, sql, &value, &error))
            << sql.toStdString() << ": " << error.toStdString();
        return value;
    }
    void run(const QString& sql)
    {
        QString error;
        EXPECT_TRUE(PgCluster::instance().adminExec(database(), sql, &error)) << sql.toStdString() << ": "
                                                                              << error.toStdString();
    }
    // Dead rows of a table, counted by reading it (not the server's statistics).
    int deadRows(const char* table)
    {
        run(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pgstattuple"));
        return admin(QStringLiteral("SELECT dead_tuple_count FROM pgstattuple('sets.%1')").arg(QLatin1String(table)))
            .toInt();
    }
    // Contracts 1..n, more than the change log notes key by key.
    void manyContracts(int n)
    {
        run(QStringLiteral("INSERT INTO base_kasi.kasi_all (ime_firma) SELECT 'F' || g FROM generate_series(1, %1) g")
                .arg(n));
    }
    // Lists the contracts of `folder` (all, or the first three in reverse)
    // into Expired and Spravka, each by itself or in a click's transaction.
    static void list(const QString& folder, bool all, bool inClick = false)
    {
        Database kasi, sets;
        ASSERT_TRUE(kasi.open(folder, QStringLiteral("base_kasi.db")) && sets.open(folder, QStringLiteral("sets.db")))
            << kasi.errorText().toStdString() << sets.errorText().toStdString();
        auto contracts = table(kasi);
        Recordset::Rows rows;
        QVector<Recordset::Bookmark> marks;
        ASSERT_TRUE(contracts->readRows({QStringLiteral("Number")}, rows, &marks));
        const QVector<Recordset::Bookmark> chosen = all ? marks : QVector<Recordset::Bookmark>{marks[2], marks[1], marks[0]};
        for (const char* name : {"Expired", "Spravka"}) {
            auto scratch = table(sets, QString::fromLatin1(name));
            std::optional<Transaction> click;
            if (inClick) {
                ASSERT_TRUE(click.emplace(*scratch, *contracts).begun()) << click->errorText().toStdString();
            }
            ASSERT_TRUE(scratch->replaceAllFrom(*contracts, chosen, {QStringLiteral("Number")}))
                << scratch->errorText().toStdString();
            if (click) {
                ASSERT_TRUE(click->commit()) << click->errorText().toStdString();
            }
        }
    }
};

TEST_P(ServerScratchCopy, RefillsLeaveNoDeadRowsAndOneNoteOfTheWholeTable)
{
    const int n = pgschema::fewChangedKeys + 100;
    manyContracts(n);
    for (int i = 0; i < 3; ++i)
        ASSERT_NO_FATAL_FAILURE(list(folder(), true));
    EXPECT_EQ(deadRows("expired"), 0);
    EXPECT_EQ(deadRows("spravka"), 0);
    // Each refill is noted as the whole table, never key by key.
    EXPECT_EQ(admin("SELECT count(*) FROM sets.fz_changes WHERE tbl IN ('expired', 'spravka') AND key IS NOT NULL"),
              "0");
    // The keys as the files give them: Expired from 1 again, Spravka past every key it held.
    EXPECT_EQ(admin("SELECT min(fz_rowid) || '-' || max(fz_rowid) || ':' || count(*) FROM sets.expired"),
              QStringLiteral("1-%1:%1").arg(n));
    EXPECT_EQ(admin("SELECT min(id) || '-' || max(id) FROM sets.spravka"), QStringLiteral("%1-%2").arg(2 * n + 1).arg(3 * n));
}

TEST_P(ServerScratchCopy, WhereItCannotBeEmptiedAtOnceItIsEmptiedRowByRow)
{
    manyContracts(5);
    ASSERT_NO_FATAL_FAILURE(list(folder(), true));
    // A role with the rights of an older server-create: rows only.
    QTemporaryDir rowsOnly;
    QString error;
    ASSERT_TRUE(PgCluster::instance().adminExec(QStringLiteral("postgres"), QStringLiteral("CREATE ROLE fz_rows LOGIN"),
                                                &error) ||
                error.contains(QStringLiteral("already exists")))
        << error.toStdString();
    run(QStringLiteral("GRANT USAGE ON SCHEMA base_kasi, sets TO fz_rows; "
                       "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA base_kasi, sets TO fz_rows"));
    QFile settings(QDir(rowsOnly.path()).filePath(ServerSettings::fileName()));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(QStringLiteral("host = %1\nport = 5432\ndbname = %2\nuser = fz_rows\n")
                       .arg(PgCluster::instance().socketFolder(), database())
                       .toUtf8());
    settings.close();

    OtherProgram reader(folder(), QStringLiteral("sets.db"));
    const struct {
        const char* name;
        QString folder;
        bool reading, inClick;
    } cases[] = {{"the role may not empty it at once", rowsOnly.path(), false, false},
                 {"another session reads it", folder(), true, false},
                 {"another session reads it, in a click's transaction", folder(), true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.reading) {
            sql(reader, QStringLiteral("BEGIN"));
            sql(reader, QStringLiteral("SELECT count(*) FROM sets.expired"));
        }
        const int deadBefore = deadRows("expired");
        ASSERT_NO_FATAL_FAILURE(list(c.folder, false, c.inClick));
        if (c.reading)
            sql(reader, QStringLiteral("COMMIT"));
        EXPECT_EQ(admin("SELECT string_agg(number || ':' || fz_rowid, ' ' ORDER BY fz_rowid) FROM sets.expired"),
                  "3:1 2:2 1:3");
        EXPECT_EQ(admin("SELECT string_agg(number::text, ' ' ORDER BY id) FROM sets.spravka"), "3 2 1");
        EXPECT_GT(deadRows("expired"), deadBefore);
        ASSERT_NO_FATAL_FAILURE(list(folder(), true)); // emptied at once again
    }
}

FZ_ON_BOTH_ENGINES(ScratchCopy);
FZ_ON_FILES(FileScratchCopy);
FZ_ON_SERVER(ServerScratchCopy);
