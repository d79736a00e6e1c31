// A click's writes with the reads that show them, stored together or not at
// all: whatever fails before the commit, or the commit itself, leaves the
// file as it was and the record sets reading it as it is.
#include "dbfixture.h"

#include "support/faults.h"

#include <QDir>

// What only a DataStage may do: join a transaction of another data file.
struct JoinedTransaction {
    static std::unique_ptr<Transaction> join(const Recordset& rs, const Transaction& outer)
    {
        return std::unique_ptr<Transaction>(new Transaction(rs, outer));
    }
};

namespace
{

const QString kBusyNotStored = QStringLiteral("Файлът base_kasi.db е зает от друга програма. Записът не е съхранен.");

QStringList firms(Database& db)
{
    QStringList out;
    for (const auto& row : db.query(QStringLiteral("SELECT Ime_Firma FROM Kasi_all ORDER BY Number")))
        out << row.value(0).toString();
    return out;
}

bool renameCurrent(Recordset& set, const QString& firm)
{
    if (!set.edit())
        return false;
    set.setValue(QStringLiteral("Ime_Firma"), firm);
    return set.update();
}

} // namespace

class TransactionTest : public DbFixture
{
protected:
    // A set of base_kasi.db's contracts and one of sets.db Expired.
    void openBoth()
    {
        kasi_ = withContracts(2);
        sets_ = open(QStringLiteral("sets.db"));
        contracts_ = table(kasi_);
        expired_ = table(sets_, QStringLiteral("Expired"));
        ASSERT_TRUE(contracts_ && expired_);
    }
    Database kasi_, sets_;
    std::unique_ptr<Recordset> contracts_, expired_;
};
// A reader or writer that holds a whole file, which a server's rows never are.
using FileTransactionTest = TransactionTest;

TEST_P(TransactionTest, UncommittedWritesAreUndoneAndTheSetsSeeTheFileAsItIs)
{
    Database db = withContracts(3);
    auto set = table(db);
    ASSERT_TRUE(set);
    {
        Transaction t(*set);
        ASSERT_TRUE(t.begun());
        ASSERT_TRUE(renameCurrent(*set, QStringLiteral("Ново")));
        set->addNew();
        set->setValue(QStringLiteral("Ime_Firma"), QStringLiteral("Добавен"));
        ASSERT_TRUE(set->update());
        // Inside, the set reads what it wrote.
        EXPECT_EQ(set->value(QStringLiteral("Ime_Firma")).toString(), QStringLiteral("Ново"));
    } // not committed: undone
    EXPECT_EQ(firms(db), (QStringList{"F1", "F2", "F3"}));
    const Criteria renamed = field(QStringLiteral("Ime_Firma")).equals(QStringLiteral("Ново"));
    const ReadResult<int> found = set->count(renamed);
    ASSERT_FALSE(found.failed());
    EXPECT_EQ(found.value(), 0);
    EXPECT_EQ(set->value(QStringLiteral("Ime_Firma")).toString(), QStringLiteral("F1"));

    // The same add again, stored, joins the set once.
    set->addNew();
    set->setValue(QStringLiteral("Ime_Firma"), QStringLiteral("Добавен"));
    ASSERT_TRUE(set->update());
    readOk(set->moveLast());
    EXPECT_EQ(set->value(QStringLiteral("Ime_Firma")).toString(), QStringLiteral("Добавен"));
    readOk(set->movePrevious());
    EXPECT_EQ(set->value(QStringLiteral("Ime_Firma")).toString(), QStringLiteral("F3"));
}

TEST_P(FileTransactionTest, ACommitThatMeetsAReaderPastTheWaitStoresNothingAndSaysSo)
{
    Database db = withContracts(2);
    auto set = table(db);
    ASSERT_TRUE(set);
    const BusyWait shortWait(100);
    {
        Transaction t(*set);
        ASSERT_TRUE(t.begun());
        ASSERT_TRUE(renameCurrent(*set, QStringLiteral("Ново")));
        OtherProgram reader(folder());
        QString error;
        ASSERT_TRUE(reader.exec(QStringLiteral("BEGIN"), {}, &error)) << error.toStdString();
        reader.query(QStringLiteral("SELECT count(*) FROM Kasi_all"), &error); // holds the file for reading
        EXPECT_FALSE(t.commit());
        EXPECT_EQ(t.errorText(), kBusyNotStored);
        EXPECT_EQ(Transaction::heldFiles(), QStringList()); // let go of too
        reader.exec(QStringLiteral("COMMIT"), {}, &error);
    }
    EXPECT_EQ(firms(db), (QStringList{"F1", "F2"}));
    // The next click tries the file afresh.
    Transaction again(*set);
    ASSERT_TRUE(again.begun());
    ASSERT_TRUE(renameCurrent(*set, QStringLiteral("Ново")));
    EXPECT_TRUE(again.commit());
    EXPECT_EQ(firms(db), (QStringList{"Ново", "F2"}));
}

TEST_P(FileTransactionTest, AFileAnotherProgramWritesIsNotTakenAndNothingIsStored)
{
    Database db = withContracts(1);
    auto set = table(db);
    ASSERT_TRUE(set);
    FileLock writer(QDir(folder()).filePath(QStringLiteral("base_kasi.db")), FileLock::Level::Reserved, QString());
    ASSERT_TRUE(writer.held());
    const BusyWait shortWait(100);
    Transaction t(*set);
    EXPECT_FALSE(t.begun());
    EXPECT_EQ(t.errorText(), kBusyNotStored);
    EXPECT_FALSE(t.commit());
}

TEST_P(TransactionTest, AWholeTableReplacedInsideIsUndoneWithTheRest)
{
    Database db = withContracts(3);
    createTable(db, "CREATE TABLE Copied (Number INTEGER, Ime_Firma TEXT)");
    sql(db, "INSERT INTO Copied (Number, Ime_Firma) VALUES (7, 'Старо')");
    auto set = table(db);
    auto copied = table(db, QStringLiteral("Copied"));
    ASSERT_TRUE(set && copied);
    const QStringList fields = {QStringLiteral("Number"), QStringLiteral("Ime_Firma")};
    {
        Transaction t(*set);
        ASSERT_TRUE(t.begun());
        ASSERT_TRUE(renameCurrent(*set, QStringLiteral("Ново")));
        QVector<Recordset::Bookmark> marks;
        Recordset::Rows rows;
        ASSERT_TRUE(set->readRows(fields, rows, &marks));
        ASSERT_TRUE(copied->replaceAllFrom(*set, marks, fields)) << copied->errorText().toStdString();
        EXPECT_EQ(copied->value(QStringLiteral("Ime_Firma")).toString(), QStringLiteral("Ново"));
    }
    EXPECT_EQ(firms(db), (QStringList{"F1", "F2", "F3"}));
    EXPECT_EQ(db.query(QStringLiteral("SELECT Number, Ime_Firma FROM Copied")),
              (QVector<QVector<QVariant>>{{7, QStringLiteral("Старо")}}));
    EXPECT_EQ(copied->value(QStringLiteral("Ime_Firma")).toString(), QStringLiteral("Старо"));
}

// A list rebuilt from another file's rows inside a click's transaction:
// stored with the rest at the commit, undone with it, and a source that
// cannot be read is named.
TEST_P(TransactionTest, RowsCopiedFromAnotherFileAreStoredOrUndoneWithTheRest)
{
    Database kasi = withContracts(3);
    auto contracts = table(kasi);
    Database sets = open(QStringLiteral("sets.db"));
    sql(sets, "INSERT INTO Expired (Number) VALUES (99)");
    auto scratch = table(sets, QStringLiteral("Expired"));
    ASSERT_TRUE(contracts && scratch);
    const QStringList fields = {QStringLiteral("Number"), QStringLiteral("Ime_Firma")};
    QVector<Recordset::Bookmark> marks;
    Recordset::Rows rows;
    ASSERT_TRUE(contracts->readRows(fields, rows, &marks));
    auto numbers = [&] {
        QStringList out;
        for (const auto& row : sets.query(QStringLiteral("SELECT Number FROM Expired ORDER BY ") + rowOrder()))
            out << row.value(0).toString();
        return out;
    };

    for (bool commit : {false, true}) {
        Transaction t(*scratch, *contracts);
        ASSERT_TRUE(t.begun()) << t.errorText().toStdString();
        ASSERT_TRUE(scratch->replaceAllFrom(*contracts, marks, fields)) << scratch->errorText().toStdString();
        // A second list of the same click.
        ASSERT_TRUE(scratch->replaceAllFrom(*contracts, {marks[2], marks[0]}, fields))
            << scratch->errorText().toStdString();
        if (commit) {
            EXPECT_TRUE(t.commit()) << t.errorText().toStdString();
        }
    }
    EXPECT_EQ(numbers(), (QStringList{"3", "1"}));
    // Outside a transaction the copy reads its source by itself, as before.
    ASSERT_TRUE(scratch->replaceAllFrom(*contracts, {marks[1]}, fields));
    EXPECT_EQ(numbers(), (QStringList{"2"}));
}

// The source file held by another program: nothing stored, the source named.
TEST_P(FileTransactionTest, ASourceFileAnotherProgramHoldsIsNamedAndNothingIsStored)
{
    Database kasi = withContracts(1);
    auto contracts = table(kasi);
    Database sets = open(QStringLiteral("sets.db"));
    auto scratch = table(sets, QStringLiteral("Expired"));
    ASSERT_TRUE(contracts && scratch);
    const BusyWait shortWait(100);
    {
        FileLock lock(QDir(folder()).filePath(QStringLiteral("base_kasi.db")));
        ASSERT_TRUE(lock.held());
        // Attaching it reads its tables already.
        Transaction t(*scratch, *contracts);
        EXPECT_FALSE(t.begun());
        EXPECT_EQ(t.errorText(), kBusyNotStored);
    }
    EXPECT_TRUE(sets.query(QStringLiteral("SELECT Number FROM Expired")).isEmpty());
}

// Another program in the middle of changing the row a click saves: the
// click waits briefly, then stores nothing and says why; once the other
// program is done, the next click stores.
TEST_P(TransactionTest, ARowAnotherProgramIsChangingIsWaitedOnThenNothingIsStored)
{
    Database db = withContracts(2);
    auto set = table(db);
    ASSERT_TRUE(set);
    OtherProgram other(folder());
    sql(other, QStringLiteral("BEGIN"));
    sql(other, QStringLiteral("UPDATE Kasi_all SET Ime_Firma = 'Чужда' WHERE Number = 1"));
    const BusyWait shortWait(100);
    auto click = [&](QString* failure) {
        Transaction t(*set);
        if (!t.begun())
            *failure = t.errorText();
        else if (!renameCurrent(*set, QStringLiteral("Ново")))
            *failure = set->errorText();
        else if (!t.commit())
            *failure = t.errorText();
    };
    QString failure;
    click(&failure);
    EXPECT_EQ(failure, busyNotStored());
    set->cancelUpdate();
    sql(other, QStringLiteral("ROLLBACK"));
    EXPECT_EQ(firms(db), (QStringList{"F1", "F2"}));
    failure.clear();
    click(&failure);
    EXPECT_EQ(failure, QString());
    EXPECT_EQ(firms(db), (QStringList{"Ново", "F2"}));
}


// The files the program's open transactions hold are known while they are
// held, so no message waits on the user meanwhile. A click writes one data
// file at a time: a second transaction begun while one is open, on the same
// file or another, is the program's own fault, told alike on every engine
// (never as another program's hold), and leaves the first as it was.
TEST_P(TransactionTest, ASecondTransactionOfAClickIsTheProgramsFaultOnEveryEngine)
{
    ASSERT_NO_FATAL_FAILURE(openBoth());
    const QString kasi = description(engine()).whereName(QStringLiteral("base_kasi.db"));
    const QString sets = description(engine()).whereName(QStringLiteral("sets.db"));
    const auto fault = [](const QString& in, const QString& openIn) {
        return QStringLiteral("Грешка в програмата: записът %1 е започнат, преди да е приключен записът %2. "
                              "Записът не е съхранен. Съобщете за грешката на поддръжката на програмата.")
            .arg(in, openIn);
    };
    EXPECT_EQ(Transaction::heldFiles(), QStringList());
    int number = 0;
    for (Recordset* second : {contracts_.get(), expired_.get()}) {
        SCOPED_TRACE(second->tableName().toStdString());
        Transaction first(*contracts_);
        ASSERT_TRUE(first.begun()) << first.errorText().toStdString();
        ASSERT_TRUE(renameCurrent(*contracts_, QStringLiteral("Първо %1").arg(++number)));
        {
            Transaction nested(*second);
            EXPECT_FALSE(nested.begun());
            EXPECT_EQ(nested.errorText(), fault(second == expired_.get() ? sets : kasi, kasi));
            EXPECT_FALSE(nested.commit());
            ScriptedMessages messages;
            EXPECT_EQ(messages.heldFiles(), QStringList{description(engine()).inFiles ? "base_kasi.db" : "base_kasi"});
        }
        // Nor is a write of other data without a transaction of its own
        // (a server would store it with the first, unasked; a file apart).
        expired_->addNew();
        expired_->setValue(QStringLiteral("Number"), number);
        EXPECT_FALSE(expired_->update());
        EXPECT_EQ(expired_->errorText(), fault(sets, kasi));
        expired_->cancelUpdate();
        // The refused ones neither took their file nor ended the first.
        EXPECT_TRUE(first.commit()) << first.errorText().toStdString();
        EXPECT_EQ(Transaction::heldFiles(), QStringList());
    }
    EXPECT_EQ(firms(kasi_), (QStringList{"Първо 2", "F2"}));
    EXPECT_EQ(sets_.query(QStringLiteral("SELECT count(*) FROM Expired")), (QVector<QVector<QVariant>>{{0}}));
    // With no transaction open, the same write is stored by itself.
    expired_->addNew();
    expired_->setValue(QStringLiteral("Number"), 3);
    EXPECT_TRUE(expired_->update()) << expired_->errorText().toStdString();
    EXPECT_EQ(sets_.query(QStringLiteral("SELECT Number FROM Expired")), (QVector<QVector<QVariant>>{{3}}));
}

// A click that meets a held file waits for it once, however many reads it
// makes; a click that meets two held files waits once for each, since
// either may be let go during its own wait. The next click waits afresh.
TEST_P(FileTransactionTest, AClickWaitsOnceForEachHeldFile)
{
    ASSERT_NO_FATAL_FAILURE(openBoth());
    const QString kasiPath = QDir(folder()).filePath(QStringLiteral("base_kasi.db"));
    const QString setsPath = QDir(folder()).filePath(QStringLiteral("sets.db"));
    FileLock kasiLock(kasiPath);
    FileLock setsLock(setsPath);
    ASSERT_TRUE(kasiLock.held() && setsLock.held());
    const BusyWait shortWait(50);
    auto click = [&] {
        EXPECT_FALSE(contracts_->moveNext());
        EXPECT_FALSE(expired_->moveFirst());
        EXPECT_TRUE(contracts_->recordCount().failed());
        EXPECT_TRUE(expired_->recordCount().failed());
        Transaction t(*contracts_);
        EXPECT_FALSE(t.begun());
    };
    for (int turn = 0; turn < 2; ++turn) {
        const WaitCount kasiWaits(kasiPath), setsWaits(setsPath);
        click();
        EXPECT_EQ(kasiWaits.waits(), 1) << "click " << turn;
        EXPECT_EQ(setsWaits.waits(), 1) << "click " << turn;
        settle(); // the click is over
    }
}

// Transactions of two data files joined (as a DataStage joins them) end
// innermost first, and both are stored; the outer one ending first is the
// program's fault, refused in the same words on both engines (never as a
// server's "not stored"), and nothing of either is stored.
TEST_P(TransactionTest, JoinedTransactionsEndInnermostFirstOrNothingIsStored)
{
    ASSERT_NO_FATAL_FAILURE(openBoth());
    const auto expired = [this] {
        QStringList out;
        for (const auto& row : sets_.query(QStringLiteral("SELECT Number FROM Expired ORDER BY Number")))
            out << row.value(0).toString();
        return out;
    };
    const auto click = [this](const QString& firm, int number, bool outerFirst) {
        Transaction outer(*contracts_);
        const std::unique_ptr<Transaction> inner = JoinedTransaction::join(*expired_, outer);
        EXPECT_TRUE(outer.begun() && inner->begun()) << inner->errorText().toStdString();
        EXPECT_TRUE(renameCurrent(*contracts_, firm));
        expired_->addNew();
        expired_->setValue(QStringLiteral("Number"), number);
        EXPECT_TRUE(expired_->update());
        QStringList errors;
        for (Transaction* t : outerFirst ? std::vector{&outer, inner.get()} : std::vector{inner.get(), &outer}) {
            const bool stored = t->commit();
            EXPECT_FALSE(t->outcomeUnknown());
            if (!stored)
                errors << t->errorText();
        }
        return errors;
    };

    EXPECT_EQ(click(QStringLiteral("Първо"), 1, false), QStringList());
    EXPECT_EQ(firms(kasi_), (QStringList{"Първо", "F2"}));
    EXPECT_EQ(expired(), QStringList{"1"});

    const QString fault = QStringLiteral("Грешка в програмата: записът %1 е приключен преди записа %2, започнат "
                                         "след него. Нищо от действието не е съхранено. Съобщете за грешката "
                                         "на поддръжката на програмата.")
                              .arg(description(engine()).whereName(QStringLiteral("base_kasi.db")),
                                   description(engine()).whereName(QStringLiteral("sets.db")));
    EXPECT_EQ(click(QStringLiteral("Второ"), 2, true), (QStringList{fault, fault}));
    EXPECT_EQ(firms(kasi_), (QStringList{"Първо", "F2"}));
    EXPECT_EQ(expired(), QStringList{"1"});
    EXPECT_EQ(Transaction::heldFiles(), QStringList());

    // The next click stores as before.
    EXPECT_EQ(click(QStringLiteral("Трето"), 3, false), QStringList());
    EXPECT_EQ(firms(kasi_), (QStringList{"Трето", "F2"}));
    EXPECT_EQ(expired(), (QStringList{"1", "3"}));
}

// A join of a transaction that is over (rolled back or stored) would be a
// transaction apart, stored on its own: it is refused as the program's fault
// and begins nothing.
TEST_P(TransactionTest, AJoinOfATransactionNoLongerOpenIsRefusedAndBeginsNothing)
{
    ASSERT_NO_FATAL_FAILURE(openBoth());
    const QString fault = QStringLiteral("Грешка в програмата: записът %1 е започнат като част от записа %2, който "
                                         "не е отворен. Записът не е съхранен. Съобщете за грешката на "
                                         "поддръжката на програмата.")
                              .arg(description(engine()).whereName(QStringLiteral("sets.db")),
                                   description(engine()).whereName(QStringLiteral("base_kasi.db")));
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "outer stored" : "outer rolled back");
        Transaction outer(*contracts_);
        ASSERT_TRUE(outer.begun()) << outer.errorText().toStdString();
        EXPECT_TRUE(renameCurrent(*contracts_, QStringLiteral("Свършен")));
        if (stored) {
            ASSERT_TRUE(outer.commit()) << outer.errorText().toStdString();
        } else {
            outer.rollback();
        }
        const std::unique_ptr<Transaction> inner = JoinedTransaction::join(*expired_, outer);
        EXPECT_FALSE(inner->begun());
        EXPECT_EQ(inner->errorText(), fault);
        EXPECT_EQ(Transaction::heldFiles(), QStringList());
        EXPECT_FALSE(inner->commit());
        EXPECT_EQ(firms(kasi_).value(0), stored ? QStringLiteral("Свършен") : QStringLiteral("F1"));
    }
}

FZ_ON_BOTH_ENGINES(TransactionTest);
FZ_ON_FILES(FileTransactionTest);
