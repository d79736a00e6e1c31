// A row as a window showed it, and whether another workstation or program
// changed it since: read afresh, compared value by value.
#include "dbfixture.h"

#include "support/faults.h"

namespace
{

using Change = Recordset::RowChange;

const char* changeName(Change c)
{
    return c == Change::None ? "None" : c == Change::Changed ? "Changed" : "Removed";
}

} // namespace

class StampTest : public DbFixture
{
protected:
    // Contract 1 with a firm, a phone and an empty text, stamped as shown.
    void SetUp() override
    {
        DbFixture::SetUp();
        db_ = open();
        sql(db_, QStringLiteral("INSERT INTO Kasi_all (Ime_Firma, Phone, mol, tx6) VALUES ('Фирма', '111', '', NULL)"));
        set_ = table(db_);
        ASSERT_TRUE(set_);
        const ReadResult<Recordset::Stamp> shown = set_->stamp();
        ASSERT_FALSE(shown.failed());
        shown_ = shown.value();
        ASSERT_EQ(shown_.row, set_->bookmark());
    }

    Change since(Recordset::Stamp* now = nullptr)
    {
        const ReadResult<Change> change = set_->changeSince(shown_, now);
        EXPECT_FALSE(change.failed()) << set_->errorText().toStdString();
        return change.failed() ? Change::None : change.value();
    }

    Database db_;
    std::unique_ptr<Recordset> set_;
    Recordset::Stamp shown_;
};

// What another workstation did to the row after it was stamped.
TEST_P(StampTest, AnotherWorkstationsWriteIsToldByWhatItLeftInTheRow)
{
    struct Case {
        const char* statement;
        Change expected;
    };
    const Case cases[] = {
        {"", Change::None},
        {"UPDATE Kasi_all SET Ime_Firma = 'Фирма', Phone = '111'", Change::None}, // written over with the same
        {"UPDATE Kasi_all SET Phone = '222'", Change::Changed},
        {"UPDATE Kasi_all SET tx5 = 'x'", Change::Changed},   // a field no window shows
        {"UPDATE Kasi_all SET mol = NULL", Change::Changed},  // an empty text became no value
        {"UPDATE Kasi_all SET tx6 = ''", Change::Changed},    // and the other way round
        {"UPDATE Kasi_all SET Ime_Firma = 'фирма'", Change::Changed}, // letter case counts
        {"DELETE FROM Kasi_all", Change::Removed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        OtherProgram other(folder());
        sql(other, QStringLiteral("UPDATE Kasi_all SET Ime_Firma = 'Фирма', Phone = '111', mol = '', tx5 = NULL, tx6 = NULL"));
        if (*c.statement)
            sql(other, QString::fromUtf8(c.statement));
        EXPECT_STREQ(changeName(since()), changeName(c.expected));
    }
    EXPECT_EQ(set_->errorText(), QStringLiteral("Записът вече не съществува в таблицата Kasi_all (%1).").arg(place()));
}

// The row is read afresh even where the set already read it in this turn of
// the event loop, and `now` gets the row as it is.
TEST_P(StampTest, TheRowIsReadAfreshPastWhatTheSetReadBefore)
{
    ASSERT_EQ(set_->value(QStringLiteral("Phone")).toString(), QStringLiteral("111"));
    // On a server, a session the program has no part in: nothing of the
    // program learns of the write, as with another workstation's.
    ASSERT_NO_FATAL_FAILURE(
        writeAsOutsider(folder(), QStringLiteral("base_kasi.db"), QStringLiteral("UPDATE Kasi_all SET Phone = '222'"), engine()));
    Recordset::Stamp now;
    EXPECT_STREQ(changeName(since(&now)), "Changed");
    EXPECT_EQ(now.row, shown_.row);
    // Compared with what it read now, the row is as it is.
    shown_ = now;
    EXPECT_STREQ(changeName(since()), "None");
    // A row stamped in an edit is no row: the buffer is not what is stored.
    ASSERT_TRUE(set_->edit());
    const ReadResult<Recordset::Stamp> editing = set_->stamp();
    ASSERT_FALSE(editing.failed());
    EXPECT_EQ(editing.value().row, 0);
}

// Inside a save's transaction the row compared stays as compared until the
// commit: another workstation's write waits for it, and past the wait is
// refused.
TEST_P(StampTest, InsideATransactionTheComparedRowCannotChangeBeforeTheCommit)
{
    const BusyWait shortWait(100);
    OtherProgram other(folder());
    {
        Transaction t(*set_);
        ASSERT_TRUE(t.begun());
        EXPECT_STREQ(changeName(since()), "None");
        // (A file is held whole by the transaction; a server holds the row.)
        QString error;
        EXPECT_FALSE(other.exec(QStringLiteral("UPDATE Kasi_all SET Phone = '222'"), {}, &error));
        ASSERT_TRUE(set_->edit());
        set_->setValue(QStringLiteral("Phone"), QStringLiteral("333"));
        ASSERT_TRUE(set_->update());
        ASSERT_TRUE(t.commit());
    }
    EXPECT_EQ(set_->value(QStringLiteral("Phone")).toString(), QStringLiteral("333"));
}

// The row compared under the transaction's lock stands for itself only
// until the next write: the saved row reads as stored, and a removal made
// inside the same transaction is seen.
TEST_P(StampTest, TheRowHeldInsideATransactionIsAsStoredAfterEachWrite)
{
    Transaction t(*set_);
    ASSERT_TRUE(t.begun());
    EXPECT_STREQ(changeName(since()), "None");
    ASSERT_TRUE(set_->edit());
    set_->setValue(QStringLiteral("Phone"), QStringLiteral("333"));
    ASSERT_TRUE(set_->update());
    EXPECT_EQ(set_->value(QStringLiteral("Phone")).toString(), QStringLiteral("333"));
    EXPECT_EQ(set_->value(QStringLiteral("Ime_Firma")).toString(), QStringLiteral("Фирма"));
    EXPECT_TRUE(set_->value(QStringLiteral("tx6")).isNull());
    sql(db_, QStringLiteral("DELETE FROM Kasi_all"));
    const ReadResult<bool> here = set_->hasCurrent();
    ASSERT_FALSE(here.failed());
    EXPECT_FALSE(here.value());
    EXPECT_FALSE(set_->edit());
    t.rollback();
}

// A read that fails is a failure naming the data, never "no change".
TEST_P(StampTest, AReadThatFailsIsAFailure)
{
    sql(db_, QStringLiteral("DROP TABLE Kasi_all"));
    const ReadResult<Change> change = set_->changeSince(shown_);
    ASSERT_TRUE(change.failed());
    EXPECT_TRUE(set_->errorText().contains(description(engine()).dataName(QStringLiteral("base_kasi.db"))))
        << set_->errorText().toStdString();
}

FZ_ON_BOTH_ENGINES(StampTest);
