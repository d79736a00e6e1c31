#include "dbfixture.h"

using ReadRows = DbFixture;

TEST_P(ReadRows, GivesTheSetsRowsInTableOrder)
{
    Database db = open("sets.db");
    sql(db, "INSERT INTO Spravka (Number, Data_Fisk, Model) VALUES (7, '01.01.2020', NULL), (3, '', 'Т')");
    auto set = table(db, "Spravka");
    // Rows others add after the set was opened are not its rows.
    runSql(folder(), "sets.db", "INSERT INTO Spravka (Number) VALUES (99)");

    QVector<QVariantList> rows;
    ASSERT_TRUE(set->readRows({"model", "Number"}, rows)) << set->errorText().toStdString();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0][0].isNull());
    EXPECT_EQ(rows[0][1].toInt(), 7);
    EXPECT_EQ(rows[1][0].toString(), "Т");
    EXPECT_EQ(rows[1][1].toInt(), 3);

    EXPECT_FALSE(set->readRows({"Number", "Nope"}, rows));
    EXPECT_TRUE(rows.isEmpty());
    EXPECT_TRUE(set->errorText().contains("Nope"));
}

FZ_ON_BOTH_ENGINES(ReadRows);
