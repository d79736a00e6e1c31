#include "dbfixture.h"

namespace
{

const QStringList kFields{QStringLiteral("Number"), QStringLiteral("Data_Fisk"), QStringLiteral("Model")};

QVariantList row(int number, const QString& date, const QVariant& model)
{
    return {number, date, model};
}

} // namespace

class ReplaceAll : public DbFixture
{
protected:
    // Numbers and dates of Spravka in table order, read by another connection.
    QStringList stored()
    {
        QStringList out;
        for (const auto& r :
             runSql(folder(), "sets.db", "SELECT Number, Data_Fisk, Model FROM Spravka ORDER BY rowid"))
            out << QStringLiteral("%1 %2 %3")
                       .arg(r[0].toString(), r[1].toString(),
                            r[2].isNull() ? QStringLiteral("<null>") : r[2].toString());
        return out;
    }
};

TEST_F(ReplaceAll, NewRowsTakeThePlaceOfAllInTheirOrderAndJoinTheSet)
{
    Database db = open("sets.db");
    sql(db, "INSERT INTO Spravka (Number, Data_Fisk) VALUES (7, '01.01.2020'), (8, '02.01.2020')");
    auto set = table(db, "Spravka");
    ASSERT_TRUE(set->moveLast());

    ASSERT_TRUE(set->replaceAll(kFields, {row(30, "05.03.2004", "Датекс"), row(4, "5.3.2004", QVariant()),
                                          row(12, "01.01.2004", QString())}))
        << set->errorText().toStdString();
    // Stored texts stay as given; no value stays no value, the empty text empty.
    EXPECT_EQ(stored(), (QStringList{"30 05.03.2004 Датекс", "4 5.3.2004 <null>", "12 01.01.2004 "}));
    // The set holds the new rows only, the first one current.
    EXPECT_EQ(forward(*set), (std::vector<qint64>{30, 4, 12}));
    ASSERT_TRUE(set->moveLast());
    EXPECT_EQ(backward(*set), (std::vector<qint64>{12, 4, 30}));
    EXPECT_EQ(set->recordCount().value(), 3);
    ASSERT_TRUE(set->findFirst(field("Number").equals(4)));
    ASSERT_FALSE(set->noMatch());
    EXPECT_TRUE(set->value("Model").isNull());

    ASSERT_TRUE(set->replaceAll(kFields, {}));
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_TRUE(set->bof() && set->eof());
}

TEST_F(ReplaceAll, AFailureLeavesTheTableAsItWas)
{
    Database db = open("sets.db");
    sql(db, "INSERT INTO Spravka (Number, Data_Fisk) VALUES (7, '01.01.2020')");
    auto set = table(db, "Spravka");
    const QStringList before = stored();

    // A field the table lacks.
    EXPECT_FALSE(set->replaceAll({"Number", "Nope"}, {{1, 2}}));
    EXPECT_TRUE(set->errorText().contains("Nope"));
    EXPECT_EQ(stored(), before);

    // A row the file refuses half-way: the rows before it and the delete are undone.
    sql(db, "CREATE TRIGGER refuse BEFORE INSERT ON Spravka WHEN NEW.Number = 99 "
            "BEGIN SELECT RAISE(ABORT, 'no'); END");
    EXPECT_FALSE(set->replaceAll(kFields, {row(1, "a", "b"), row(99, "c", "d")}));
    EXPECT_TRUE(set->errorText().contains("sets.db")) << set->errorText().toStdString();
    EXPECT_EQ(stored(), before);
    ASSERT_TRUE(set->moveFirst());
    EXPECT_EQ(set->value("Number").toInt(), 7);
}

TEST_F(ReplaceAll, ReadRowsGivesTheSetsRowsInTableOrder)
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
