// Whole-table reads and the rebuild of a scratch table from rows of another file.
#include "dbfixture.h"

#include <QFile>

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

FZ_ON_BOTH_ENGINES(ScratchCopy);
FZ_ON_FILES(FileScratchCopy);
