// The rebuild of a scratch table from the rows of another file that a
// caller's rank selects and orders, inside the engine.
#include "dbfixture.h"

#include "support/faults.h"

#include <QFile>

namespace
{

const QStringList kCopied = {QStringLiteral("Number"), QStringLiteral("Data_Fisk"), QStringLiteral("Ime_Firma")};

// Ranks a text that is a whole number by that number; none for any other.
std::optional<qint64> numberRank(QStringView text)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

} // namespace

class RankedCopy : public DbFixture
{
protected:
    // Contracts with these Data_Fisk values (SQL literals) and firms А, Б, ...
    Database contracts(const QStringList& ranks)
    {
        Database kasi = open();
        for (int i = 0; i < ranks.size(); ++i)
            sql(kasi, QStringLiteral("INSERT INTO Kasi_all (Data_Fisk, Ime_Firma) VALUES (%1, ?)").arg(ranks[i]),
                {QString(QChar(u'А' + i))});
        return kasi;
    }

    QVector<QVector<QVariant>> spravka(Database& sets)
    {
        return sets.query("SELECT Number, Data_Fisk, Ime_Firma FROM Spravka ORDER BY " + rowOrder("id"));
    }
};

// Files held, deleted or holding blobs: nothing of a server.
using FileRankedCopy = RankedCopy;

TEST_P(RankedCopy, CopiesTheRowsInRangeHighestFirstEqualRanksInTableOrder)
{
    Database kasi = contracts({"'5'", "'9'", "' 7 '", "NULL", "'5'", "'12'", "'дата'", "'7'", "'0'"});
    auto source = table(kasi);
    // Added by another program after the set was opened: not in the set.
    OtherProgram other(folder());
    sql(other, "INSERT INTO Kasi_all (Data_Fisk, Ime_Firma) VALUES ('8', 'късен')");

    Database sets = open("sets.db");
    sql(sets, "INSERT INTO Spravka (Number, Data_Fisk) VALUES (99, 'стар')");
    auto scratch = table(sets, "Spravka");
    QStringList seen;
    const Recordset::RankedRows which{QStringLiteral("data_fisk"),
                                      [&seen](QStringView text) {
                                          seen << text.toString();
                                          return numberRank(text);
                                      },
                                      1, 10};
    ASSERT_TRUE(scratch->replaceAllRanked(*source, which, kCopied)) << scratch->errorText().toStdString();

    // Stored values are copied as they are.
    EXPECT_EQ(spravka(sets), (QVector<QVector<QVariant>>{{2, "9", "Б"},
                                                         {3, " 7 ", "В"},
                                                         {8, "7", "З"},
                                                         {1, "5", "А"},
                                                         {5, "5", "Д"}}));
    for (const char* text : {"", "7", "дата"})
        EXPECT_TRUE(seen.contains(QString::fromUtf8(text))) << text;
    EXPECT_FALSE(seen.contains("8"));
    // The set is exactly the new rows, the first one current.
    EXPECT_EQ(forward(*scratch), (std::vector<qint64>{2, 3, 8, 1, 5}));
    readOk(scratch->moveLast());
    EXPECT_EQ(backward(*scratch), (std::vector<qint64>{5, 1, 8, 3, 2}));
    EXPECT_EQ(scratch->recordCount().value(), 5);

    // A range that takes nothing leaves the table empty.
    ASSERT_TRUE(scratch->replaceAllRanked(*source, {QStringLiteral("Data_Fisk"), numberRank, 10, 1}, kCopied));
    EXPECT_TRUE(spravka(sets).isEmpty());
    EXPECT_TRUE(scratch->eof());
}

// A blob in a text field of a file (no server field holds one) is ranked
// by its bytes read as text, and copied as it is.
TEST_P(FileRankedCopy, ABlobIsRankedAsTextAndCopiedAsItIs)
{
    Database kasi = contracts({"X'37'", "'5'"});
    auto source = table(kasi);
    Database sets = open("sets.db");
    auto scratch = table(sets, "Spravka");
    ASSERT_TRUE(scratch->replaceAllRanked(*source, {QStringLiteral("Data_Fisk"), numberRank, 1, 10}, kCopied))
        << scratch->errorText().toStdString();
    EXPECT_EQ(spravka(sets), (QVector<QVector<QVariant>>{{1, QByteArray("7"), "А"}, {2, "5", "Б"}}));
}

// A failure leaves the table as it was, and names the file at fault.
TEST_P(FileRankedCopy, AFailureKeepsTheTableAndNamesTheFileAtFault)
{
    Database kasi = contracts({"'1'", "'2'"});
    auto source = table(kasi);
    Database sets = open("sets.db");
    sql(sets, "INSERT INTO Spravka (Number, Data_Fisk) VALUES (99, 'стар')");
    auto scratch = table(sets, "Spravka");
    const QVector<QVector<QVariant>> before = spravka(sets);
    const Recordset::RankedRows all{QStringLiteral("Data_Fisk"), numberRank, 0, 9};
    auto fails = [&](const QString& expected) {
        EXPECT_FALSE(scratch->replaceAllRanked(*source, all, kCopied));
        EXPECT_EQ(scratch->errorText(), expected);
    };

    {
        FileLock lock(QDir(folder()).filePath("base_kasi.db"));
        ASSERT_TRUE(lock.held());
        fails("Файлът base_kasi.db е зает от друга програма и не може да бъде прочетен.");
    }
    {
        FileLock lock(QDir(folder()).filePath("sets.db"));
        ASSERT_TRUE(lock.held());
        fails("Файлът sets.db е зает от друга програма. Записът не е съхранен.");
    }
    EXPECT_EQ(spravka(sets), before);
    EXPECT_FALSE(scratch->replaceAllRanked(*source, {QStringLiteral("Data"), numberRank, 0, 9},
                                           {QStringLiteral("Number"), QStringLiteral("mol")}));
    EXPECT_EQ(scratch->errorText(), "Полето mol липсва в таблицата Spravka (файл sets.db).");

    const QString path = folder() + "/base_kasi.db";
    ASSERT_TRUE(QFile::remove(path));
    fails("Файлът base_kasi.db липсва или не може да бъде отворен.");
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(spravka(sets), before);
}

FZ_ON_BOTH_ENGINES(RankedCopy);
FZ_ON_FILES(FileRankedCopy);
