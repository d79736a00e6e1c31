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

// A writer of some rows of a large table reads those alone: each chosen row
// of the set once, in table order; rows gone, rows others added after the
// set was opened and keys of no row are passed over.
TEST_P(ReadRows, VisitsTheChosenRowsAloneInTableOrder)
{
    Database db = open("sets.db");
    sql(db, "INSERT INTO Spravka (Number, Model) VALUES (1, 'а'), (2, NULL), (3, 'в'), (4, 'г')");
    auto set = table(db, "Spravka");
    runSql(folder(), "sets.db", "INSERT INTO Spravka (Number) VALUES (5)");
    runSql(folder(), "sets.db", "DELETE FROM Spravka WHERE Number = 3");

    QStringList seen;
    auto visit = [&seen](const QStringView* v) { seen << v[0].toString() + ":" + v[1].toString(); };
    ASSERT_TRUE(set->forEachRow({4, 2, 3, 5, 99, 4}, {"Number", "Model"}, visit))
        << set->errorText().toStdString();
    EXPECT_EQ(seen, (QStringList{"2:", "4:г"}));

    seen.clear();
    ASSERT_TRUE(set->forEachRow({}, {"Number", "Model"}, visit));
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_FALSE(set->forEachRow({1}, {"Number", "Nope"}, visit));
    EXPECT_TRUE(set->errorText().contains("Nope"));
}

FZ_ON_BOTH_ENGINES(ReadRows);
