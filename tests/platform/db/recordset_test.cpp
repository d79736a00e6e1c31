/*
 * Checks the Recordset contract through the DbFixture helpers. A set opens on its first row, moves
 * in table order, and marks bof and eof past each end. Edits go through a buffer that addNew or
 * edit opens and that update, cancelUpdate or a move closes. Keys, exact round trips of values,
 * changes and deletions by other connections, and failure texts naming the table and its place are
 * each checked in turn. Each test opens its own Database, so no state passes from one test to the
 * next.
 */
#include "dbfixture.h"

using Numbers = std::vector<qint64>;

class RecordsetTest : public DbFixture
{
};

// An empty set is at bof and eof at once. Moves succeed and change nothing, while each call that
// needs a current row fails with the same no-current-row text. findFirst returns true with noMatch
// set, so a search that finds nothing is not a failure.
TEST_P(RecordsetTest, EmptyTableIsBothBofAndEofAndNothingFails)
{
    Database db = open();
    auto set = table(db);
    EXPECT_TRUE(set->bof());
    EXPECT_TRUE(set->eof());
    EXPECT_EQ(set->recordCount().value(), 0);
    EXPECT_TRUE(set->moveNext());
    EXPECT_TRUE(set->movePrevious());
    EXPECT_TRUE(set->moveLast());
    EXPECT_TRUE(set->moveFirst());
    EXPECT_TRUE(set->bof() && set->eof());
    EXPECT_FALSE(set->hasCurrent().value());
    EXPECT_FALSE(set->value(QStringLiteral("Ime_Firma")).isValid());
    EXPECT_FALSE(set->edit());
    EXPECT_FALSE(set->editing());
    EXPECT_FALSE(set->setValue(QStringLiteral("Ime_Firma"), QStringLiteral("x")));
    EXPECT_FALSE(set->update());
    EXPECT_FALSE(set->remove());
    EXPECT_EQ(set->errorText(), QStringLiteral("Няма текущ запис в таблицата Kasi_all (%1).").arg(place()));
    EXPECT_TRUE(set->findFirst(field(QStringLiteral("Number")).equals(1)));
    EXPECT_TRUE(set->noMatch());
}

TEST_P(RecordsetTest, OneRowMovesToBofAndEofAndBack)
{
    Database db = withContracts(1);
    auto set = table(db);
    // Because the set opens on the only row, a single moveNext below is enough to reach eof.
    ASSERT_FALSE(set->bof() || set->eof()); // opens on the first row
    EXPECT_TRUE(set->moveNext());
    EXPECT_TRUE(set->eof());
    EXPECT_FALSE(set->bof());
    EXPECT_FALSE(set->hasCurrent().value());
    EXPECT_TRUE(set->moveNext()); // stays past the end
    EXPECT_TRUE(set->eof());
    EXPECT_TRUE(set->movePrevious());
    EXPECT_FALSE(set->eof());
    EXPECT_EQ(set->value(QStringLiteral("Ime_Firma")).toString(), QStringLiteral("F1"));
    EXPECT_TRUE(set->movePrevious());
    EXPECT_TRUE(set->bof());
    EXPECT_FALSE(set->eof());
    EXPECT_TRUE(set->movePrevious()); // stays before the start
    EXPECT_TRUE(set->bof());
    EXPECT_TRUE(set->moveNext());
    EXPECT_TRUE(set->hasCurrent().value());
    // From a current row, moveLast lands on the only row, whose key is 1.
    EXPECT_TRUE(set->moveLast());
    EXPECT_EQ(set->value(QStringLiteral("Number")).toLongLong(), 1);
}

TEST_P(RecordsetTest, SeveralRowsInTableOrderBothWays)
{
    Database db = withContracts(4);
    // Table order is the order rows were added, not the order of any value.
    sql(db, QStringLiteral("UPDATE Kasi_all SET Ime_Firma = 'A' WHERE Number = 4"));
    auto set = table(db);
    EXPECT_EQ(forward(*set), (Numbers{1, 2, 3, 4}));
    EXPECT_TRUE(set->moveLast());
    EXPECT_EQ(backward(*set), (Numbers{4, 3, 2, 1}));
    EXPECT_EQ(set->recordCount().value(), 4);
}

TEST_P(RecordsetTest, BookmarksReturnToARowAndRefuseRowsNotInTheSet)
{
    Database db = withContracts(3);
    auto set = table(db);
    EXPECT_TRUE(set->moveNext());
    const Recordset::Bookmark second = set->bookmark();
    EXPECT_TRUE(set->moveLast());
    // setBookmark returns a checked result whose value says whether the row was found; the set
    // moves only when it was.
    ASSERT_TRUE(set->setBookmark(second).value());
    EXPECT_EQ(set->value(QStringLiteral("Ime_Firma")).toString(), QStringLiteral("F2"));

    EXPECT_TRUE(set->moveLast());
    const Recordset::Bookmark last = set->bookmark();
    ASSERT_TRUE(set->remove());
    EXPECT_TRUE(set->moveFirst());
    EXPECT_FALSE(set->setBookmark(last).value()); // deleted
    // 12345 is the key of no row at all, as opposed to the deleted row above.
    EXPECT_FALSE(set->setBookmark(12345).value());
    EXPECT_EQ(set->value(QStringLiteral("Number")).toLongLong(), 1); // stays where it was
}

TEST_P(RecordsetTest, NoValueEmptyTextAndBlankStayApart)
{
    Database db = open();
    auto set = table(db);
    set->addNew();
    set->setValue(QStringLiteral("Ime_Firma"), QStringLiteral(""));
    set->setValue(QStringLiteral("Adres_Firma"), QStringLiteral(" "));
    set->setValue(QStringLiteral("mol"), QString()); // a null QString is still the empty text
    set->setValue(QStringLiteral("bulst"), QStringLiteral("x"));
    // Giving QVariant() after "x" replaces the buffered value, so the row stores NULL; the query
    // below checks bulst IS NULL.
    set->setValue(QStringLiteral("bulst"), QVariant()); // no value after all
    ASSERT_TRUE(set->update()) << set->errorText().toStdString();
    EXPECT_TRUE(set->moveFirst());

    const QVariant none = set->value(QStringLiteral("Phone")); // never written
    const QVariant cleared = set->value(QStringLiteral("bulst"));
    const QVariant empty = set->value(QStringLiteral("Ime_Firma"));
    const QVariant blank = set->value(QStringLiteral("Adres_Firma"));
    const QVariant fromNullString = set->value(QStringLiteral("mol"));
    EXPECT_TRUE(none.isNull());
    EXPECT_TRUE(cleared.isNull());
    EXPECT_FALSE(empty.isNull());
    EXPECT_EQ(empty.toString(), QString());
    EXPECT_EQ(blank.toString(), QStringLiteral(" "));
    EXPECT_FALSE(fromNullString.isNull());
    // A query on the same Database reads the table directly, so the distinctions are shown to hold
    // in the stored row, not only in the set.
    EXPECT_EQ(db.query(QStringLiteral("SELECT count(*) FROM Kasi_all WHERE Ime_Firma = '' AND mol = '' "
                                      "AND Adres_Firma = ' ' AND Phone IS NULL AND bulst IS NULL"))[0][0]
                  .toInt(),
              1);
}

// Whatever a window stores reads back the same, through the set and
// through another reader: texts of every kind, dates kept as texts, numbers
// at their limits, and a text field's number as its text.
TEST_P(RecordsetTest, EveryValueComesBackExactlyAsItWentIn)
{
    // stored is what setValue receives; read is what value() and readRows must give back, with the
    // same type and nullness.
    struct Case {
        const char* field;
        QVariant stored;
        QVariant read;
    };
    const QString cyrillic = QStringLiteral("ЗОРА ООД „Слънце“ – ул. Шипка №5, ет. 2");
    // Some fields convert: tx2 receives the int 5 and reads the text "5", yn3 receives the text
    // "12" and reads qlonglong 12, and phyn receives true and reads 1. yn1 and yn2 are the 64-bit
    // limits.
    const Case cases[] = {
        {"Ime_Firma", cyrillic, cyrillic},
        {"Adres_Firma", QStringLiteral("O'Brian \\ 50% _x_ \"q\" $1 ?"), QStringLiteral("O'Brian \\ 50% _x_ \"q\" $1 ?")},
        {"Data", QStringLiteral("01.02.2024"), QStringLiteral("01.02.2024")},
        {"End_Data", QStringLiteral("2024-02-29"), QStringLiteral("2024-02-29")},
        {"Number_EKA", QStringLiteral("007"), QStringLiteral("007")},
        {"Number_FP", QStringLiteral(" 12 "), QStringLiteral(" 12 ")},
        {"Phone", QStringLiteral("\t\n\r"), QStringLiteral("\t\n\r")},
        {"mol", QString::fromUtf8("\xF0\x9F\x98\x80 ĀÉ ΩЀ"), QString::fromUtf8("\xF0\x9F\x98\x80 ĀÉ ΩЀ")},
        {"tx1", QString(4000, QChar(u'ж')), QString(4000, QChar(u'ж'))},
        {"tx2", 5, QStringLiteral("5")},
        {"tx3", QStringLiteral(""), QStringLiteral("")},
        {"tx4", QVariant(), QVariant()},
        {"yn1", qlonglong(9223372036854775807LL), qlonglong(9223372036854775807LL)},
        {"yn2", qlonglong(-9223372036854775807LL - 1), qlonglong(-9223372036854775807LL - 1)},
        {"yn3", QStringLiteral("12"), qlonglong(12)},
        {"phyn", true, qlonglong(1)},
    };
    Database db = open();
    auto set = table(db);
    set->addNew();
    // All fields go into one addNew buffer, so the single update below writes one row holding
    // every case.
    for (const Case& c : cases)
        ASSERT_TRUE(set->setValue(QString::fromUtf8(c.field), c.stored)) << c.field;
    ASSERT_TRUE(set->update()) << set->errorText().toStdString();
    readOk(set->moveFirst());
    QStringList fields;
    for (const Case& c : cases) {
        fields << QString::fromUtf8(c.field);
        const QVariant v = set->value(QString::fromUtf8(c.field));
        EXPECT_EQ(v, c.read) << c.field;
        EXPECT_EQ(v.typeId(), c.read.typeId()) << c.field; // a number stays a number, a text a text
        EXPECT_EQ(v.isNull(), c.read.isNull()) << c.field;
    }
    Database again = open();
    Recordset::Rows rows;
    // A fresh Database reads the row through readRows; values come in the order of fields, so
    // index i matches cases[i].
    ASSERT_TRUE(table(again)->readRows(fields, rows));
    ASSERT_EQ(rows.size(), 1);
    for (int i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(rows[0][i], cases[i].read) << cases[i].field;
        EXPECT_EQ(rows[0][i].typeId(), cases[i].read.typeId()) << cases[i].field;
    }
}

// Keys come as a file gives them: an autonumber key is never given twice,
// even after its row is deleted, and an add that is undone uses no number;
// a table's own row order reuses the place of its last row.
TEST_P(RecordsetTest, NewRowsGetTheKeysAFileWouldGiveThem)
{
    Database db = withContracts(3);
    auto set = table(db);
    // Returns lastModified, the key of the row the update just wrote.
    auto add = [&](const QString& firm) {
        set->addNew();
        set->setValue(QStringLiteral("Ime_Firma"), firm);
        EXPECT_TRUE(set->update()) << set->errorText().toStdString();
        return set->lastModified();
    };
    readOk(set->moveLast());
    ASSERT_TRUE(set->remove());
    // Row 3 was deleted, yet the new row gets 4, not 3.
    EXPECT_EQ(add(QStringLiteral("след изтрития")), 4);
    {
        // The scope ends with no commit; the add inside gets 5, and the next add getting 5 again
        // shows that the undone add used no number.
        Transaction t(*set);
        ASSERT_TRUE(t.begun());
        EXPECT_EQ(add(QStringLiteral("отменен")), 5);
    }
    EXPECT_EQ(add(QStringLiteral("след отменения")), 5);
    // An explicit key of 20 raises the counter even though that row is deleted at once, so the
    // next key is 21.
    sql(db, QStringLiteral("INSERT INTO Kasi_all (Number, Ime_Firma) VALUES (20, 'с номер')"));
    sql(db, QStringLiteral("DELETE FROM Kasi_all WHERE Number = 20"));
    EXPECT_EQ(add(QStringLiteral("след 20")), 21);

    Database sets = open(QStringLiteral("sets.db"));
    // Expired behaves differently: with rows 1 and 2 added and 2 deleted, the new row gets 2
    // again.
    sql(sets, QStringLiteral("INSERT INTO Expired (Number) VALUES (1), (2)"));
    sql(sets, QStringLiteral("DELETE FROM Expired WHERE Number = 2"));
    auto expired = table(sets, QStringLiteral("Expired"));
    expired->addNew();
    ASSERT_TRUE(expired->update());
    EXPECT_EQ(expired->lastModified(), 2);
}

TEST_P(RecordsetTest, YesNoFieldNeverWrittenReadsZero)
{
    Database db = open();
    auto set = table(db);
    set->addNew();
    // The buffer of an addNew already reads 0 for a yes/no field.
    EXPECT_EQ(set->value(QStringLiteral("phyn")).toInt(), 0); // before it is stored too
    ASSERT_TRUE(set->update());
    // This row comes from outside the set; the count of 2 below shows that it also stores 0.
    addContract(db, QStringLiteral("вмъкнат отвън"));
    EXPECT_TRUE(set->moveFirst());
    for (const QString& f :
         {QStringLiteral("phyn"), QStringLiteral("yn1"), QStringLiteral("yn2"), QStringLiteral("yn3")}) {
        EXPECT_EQ(set->value(f), QVariant(qlonglong(0))) << f.toStdString();
        EXPECT_EQ(db.query(QStringLiteral("SELECT count(*) FROM Kasi_all WHERE %1 = 0").arg(f))[0][0].toInt(),
                  2);
    }
    // Writing true through edit and update then reads back as 1.
    EXPECT_TRUE(set->edit());
    set->setValue(QStringLiteral("phyn"), true);
    ASSERT_TRUE(set->update());
    EXPECT_EQ(set->value(QStringLiteral("phyn")).toInt(), 1);
}

TEST_P(RecordsetTest, AddNewKeepsTheCurrentRowAndTheNewRowJoinsTheEnd)
{
    Database db = withContracts(3);
    auto set = table(db);
    EXPECT_TRUE(set->moveNext());
    set->addNew();
    set->setValue(QStringLiteral("Ime_Firma"), QStringLiteral("Нов"));
    EXPECT_EQ(set->value(QStringLiteral("Ime_Firma")).toString(), QStringLiteral("Нов")); // the buffer
    ASSERT_TRUE(set->update());
    EXPECT_FALSE(set->editing());
    // update leaves the set on row 2, where it stood before addNew; the new row's key is read
    // through lastModified instead.
    EXPECT_EQ(set->value(QStringLiteral("Number")).toLongLong(), 2);
    EXPECT_EQ(set->lastModified(), 4);
    EXPECT_TRUE(set->moveLast());
    EXPECT_EQ(set->value(QStringLiteral("Ime_Firma")).toString(), QStringLiteral("Нов"));
    EXPECT_EQ(set->recordCount().value(), 4);

    // Keys are never used twice, even after the last row is deleted.
    ASSERT_TRUE(set->remove());
    set->addNew();
    ASSERT_TRUE(set->update());
    // Row 4 was removed, yet the next key is 5; forward then skips the gap.
    EXPECT_EQ(set->lastModified(), 5);
    EXPECT_TRUE(set->moveFirst());
    EXPECT_EQ(forward(*set), (Numbers{1, 2, 3, 5}));
}

TEST_P(RecordsetTest, AddNewOnAnEmptySetLeavesNoCurrentRowUntilAMove)
{
    Database db = open();
    auto set = table(db);
    set->addNew();
    ASSERT_TRUE(set->update());
    // An added row does not become current, so the set stays at bof and eof until moveFirst
    // reaches it, although recordCount already counts it.
    EXPECT_TRUE(set->bof());
    EXPECT_TRUE(set->eof());
    EXPECT_EQ(set->recordCount().value(), 1);
    EXPECT_TRUE(set->moveFirst());
    EXPECT_EQ(set->value(QStringLiteral("Number")).toLongLong(), 1);
}

TEST_P(RecordsetTest, CancelAndMovesDropTheEditBuffer)
{
    Database db = withContracts(2);
    auto set = table(db);
    set->addNew();
    set->setValue(QStringLiteral("Ime_Firma"), QStringLiteral("никога"));
    set->cancelUpdate();
    // cancelUpdate drops the buffer, so there is nothing left to save.
    EXPECT_FALSE(set->update());
    EXPECT_TRUE(set->edit());
    set->setValue(QStringLiteral("Ime_Firma"), QStringLiteral("изгубено"));
    // A move drops the open edit without saving, so row 1 keeps F1.
    EXPECT_TRUE(set->moveNext());
    EXPECT_FALSE(set->editing());
    EXPECT_TRUE(set->moveFirst());
    EXPECT_EQ(set->value(QStringLiteral("Ime_Firma")).toString(), QStringLiteral("F1"));
    EXPECT_EQ(set->recordCount().value(), 2);
    // A failed setValue names the field and the table in errorText.
    EXPECT_FALSE(set->setValue(QStringLiteral("Няма_такова"), 1));
    EXPECT_EQ(set->errorText(),
              QStringLiteral("Полето Няма_такова липсва в таблицата Kasi_all (%1).").arg(place()));
}

TEST_P(RecordsetTest, RemoveLeavesNoValuesUntilTheSetMoves)
{
    Database db = withContracts(3);
    auto set = table(db);
    EXPECT_TRUE(set->moveNext());
    ASSERT_TRUE(set->remove());
    // After remove there is no current row: values are invalid and a second remove fails.
    EXPECT_FALSE(set->hasCurrent().value());
    EXPECT_FALSE(set->value(QStringLiteral("Ime_Firma")).isValid());
    EXPECT_FALSE(set->remove());
    // Moving from the removed row 2 reaches row 3 forward and row 1 backward, skipping the gap.
    EXPECT_TRUE(set->moveNext());
    EXPECT_EQ(set->value(QStringLiteral("Number")).toLongLong(), 3);
    EXPECT_TRUE(set->movePrevious());
    EXPECT_EQ(set->value(QStringLiteral("Number")).toLongLong(), 1);
    EXPECT_EQ(set->recordCount().value(), 2);
}

TEST_P(RecordsetTest, SeesOthersChangesButNotTheirNewRowsAndSkipsTheirDeletions)
{
    Database mine = withContracts(4);
    auto set = table(mine);
    Database theirs = open();
    auto other = table(theirs);

    EXPECT_TRUE(other->edit());
    other->setValue(QStringLiteral("Ime_Firma"), QStringLiteral("сменено"));
    ASSERT_TRUE(other->update());
    // value reads the row from the table, so the other connection's saved change shows without a
    // move.
    EXPECT_EQ(set->value(QStringLiteral("Ime_Firma")).toString(), QStringLiteral("сменено"));

    addContract(theirs, QStringLiteral("чужд нов"));
    sql(theirs, QStringLiteral("DELETE FROM Kasi_all WHERE Number IN (2, 4)"));
    // The other's new row 5 stays out, and the deleted rows 2 and 4 are skipped.
    EXPECT_EQ(forward(*set), (Numbers{1, 3}));
    EXPECT_TRUE(set->moveLast());
    EXPECT_EQ(set->value(QStringLiteral("Number")).toLongLong(), 3);
    EXPECT_EQ(set->recordCount().value(), 2);
    // Key 5 exists in the table but is not in this set, so the bookmark is refused.
    EXPECT_FALSE(set->setBookmark(5).value());

    // Its own new row joins the end; the other's stays out.
    set->addNew();
    ASSERT_TRUE(set->update());
    EXPECT_TRUE(set->moveFirst());
    // The set's own new row gets 6, because 5 was already given to the other's add.
    EXPECT_EQ(forward(*set), (Numbers{1, 3, 6}));
    EXPECT_TRUE(other->moveLast());
    // The other set was opened before both adds, so it sees neither: its last row is 3.
    EXPECT_EQ(other->value(QStringLiteral("Number")).toLongLong(), 3);
}

TEST_P(RecordsetTest, SavingARowOthersDeletedFailsWithATextAndKeepsTheBuffer)
{
    Database mine = withContracts(2);
    auto set = table(mine);
    EXPECT_TRUE(set->edit());
    set->setValue(QStringLiteral("Ime_Firma"), QStringLiteral("ново"));
    Database theirs = open();
    sql(theirs, QStringLiteral("DELETE FROM Kasi_all WHERE Number = 1"));
    // The row is gone by the time of the save; update fails, and editing stays true, so the typed
    // value is not lost.
    EXPECT_FALSE(set->update());
    EXPECT_EQ(set->errorText(),
              QStringLiteral("Записът вече не съществува в таблицата Kasi_all (%1).").arg(place()));
    EXPECT_TRUE(set->editing());
}

TEST_P(RecordsetTest, AWriteTheFileRefusesIsReportedNotStored)
{
    Database db = withContracts(1);
    auto set = table(db);
    EXPECT_TRUE(set->edit());
    // The file refuses text in the numeric Number field at update time; setValue does not check
    // it.
    set->setValue(QStringLiteral("Number"), QStringLiteral("не е число"));
    EXPECT_FALSE(set->update());
    EXPECT_EQ(set->errorText(),
              QStringLiteral("Стойностите не отговарят на полетата на таблицата Kasi_all %1. Записът не е "
                             "съхранен.")
                  .arg(inPlace()));
    // Cancelling drops the refused buffer, and the stored key 1 reads back unchanged.
    set->cancelUpdate();
    EXPECT_EQ(set->value(QStringLiteral("Number")).toLongLong(), 1);
}
FZ_ON_BOTH_ENGINES(RecordsetTest);
