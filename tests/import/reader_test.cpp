// The reader of the old files: an Access 97 file's text in Windows-1251,
// a Jet 4 table's last AutoNumber past its rows, deleted rows left out.
#include "oldprogram.h"

#include "import/accessfile.h"

#include <gtest/gtest.h>

namespace
{

TEST(AccessFileReader, TakesAnAccess97FilesTextAsWindows1251)
{
    oldimport::AccessFile file;
    ASSERT_TRUE(file.open(QStringLiteral(FZ_OLD_PROGRAM "/jet3/jet3-cyrillic.mdb")));
    EXPECT_TRUE(file.isJet3());
    auto table = file.openTable(QStringLiteral("table1")); // in another letter case
    ASSERT_TRUE(table);
    QVector<QVariant> row;
    QStringList a, b;
    while (table->next(&row)) {
        a << row[0].toString();
        b << row[1].toString();
    }
    EXPECT_FALSE(table->failed());
    EXPECT_EQ(a, (QStringList{QStringLiteral("a"), QStringLiteral("Фискора")}));
    EXPECT_EQ(b, (QStringList{QStringLiteral("b"), QStringLiteral("Стойности")}));
}

TEST(AccessFileReader, KnowsTheLastAutoNumberOfATableWhoseNewestRowsWereDeleted)
{
    oldimport::AccessFile file;
    ASSERT_TRUE(file.open(oldFolder(QStringLiteral("plain"), QStringLiteral("fiscora")) +
                          QStringLiteral("/base_kasi.mdb")));
    auto table = file.openTable(QStringLiteral("Kasi_all"));
    ASSERT_TRUE(table);
    qint64 rows = 0, highest = 0;
    QVector<QVariant> row;
    while (table->next(&row)) {
        ++rows;
        highest = std::max(highest, row[0].toLongLong());
    }
    EXPECT_EQ(rows, table->rowCount());
    EXPECT_LT(highest, 300);
    EXPECT_EQ(table->lastAutoNumber(), 300);
}

} // namespace
