// Reads under real faults: another connection's lock and a table changed
// under an open set. Each is a failure naming the file, never an empty
// answer, and the set can go on once the fault is gone.
#include "dbfixture.h"

#include "support/faults.h"

#include <QDir>
#include <QElapsedTimer>

class FaultsTest : public DbFixture
{
};
// Another program's lock on a file: a server's reads never wait for a writer.
using FileFaultsTest = FaultsTest;

// Another program's lock is waited on for a few seconds at most, then each
// read is a failure; after it lets go the same set reads again.
TEST_P(FileFaultsTest, ALockIsWaitedOnBrieflyThenEveryReadFailsAndTheSetRecovers)
{
    Database db = withContracts(3);
    auto set = table(db);
    ASSERT_TRUE(set);
    const Criteria any = field(QStringLiteral("Ime_Firma")).like(Pattern::contains(QStringLiteral("F")));
    const QString busy = QStringLiteral("Файлът base_kasi.db е зает от друга програма и не може да бъде прочетен.");
    {
        const QString path = QDir(folder()).filePath(QStringLiteral("base_kasi.db"));
        FileLock lock(path);
        ASSERT_TRUE(lock.held());
        {
            const BusyWait programs(3000); // the program's own wait
            const WaitCount waits(path);
            QElapsedTimer timer;
            timer.start();
            EXPECT_FALSE(set->moveNext());
            EXPECT_GE(timer.elapsed(), 2000);
            EXPECT_EQ(waits.waits(), 1);
            EXPECT_EQ(set->errorText(), busy);
        }
        const BusyWait shortWait(100);

        EXPECT_EQ(set->value(QStringLiteral("Number")).toLongLong(), 0);
        EXPECT_FALSE(set->value(QStringLiteral("Number")).isValid());
        EXPECT_FALSE(set->readsOk());
        EXPECT_EQ(set->errorText(), busy);
        EXPECT_TRUE(set->count(any).failed());
        EXPECT_TRUE(set->recordCount().failed());
        EXPECT_FALSE(set->findFirst(any));
        EXPECT_TRUE(set->hasCurrent().failed());
        EXPECT_FALSE(set->edit());
        EXPECT_EQ(set->errorText(), busy);
    }
    EXPECT_TRUE(set->moveNext());
    EXPECT_EQ(set->value(QStringLiteral("Number")).toLongLong(), 2);
    EXPECT_TRUE(set->readsOk());
    EXPECT_EQ(set->count(any).value(), 3);
}

// A value() that failed is taken up by the next checked call, so nothing is
// saved after it even by a caller that did not ask.
TEST_P(FileFaultsTest, AFailedValueStopsTheNextSave)
{
    Database db = withContracts(2);
    auto set = table(db);
    ASSERT_TRUE(set);
    {
        FileLock lock(QDir(folder()).filePath(QStringLiteral("base_kasi.db")));
        ASSERT_TRUE(lock.held());
        EXPECT_FALSE(set->value(QStringLiteral("Ime_Firma")).isValid());
    }
    EXPECT_FALSE(set->edit());
    EXPECT_TRUE(set->errorText().contains(QStringLiteral("base_kasi.db")));
    // Reported once: the set goes on.
    ASSERT_TRUE(set->edit());
    set->setValue(QStringLiteral("Ime_Firma"), QStringLiteral("ново"));
    EXPECT_TRUE(set->update());
}

// Another program drops a field of an open table: reading it is a failure
// naming the table and the file, and a save that writes it stores nothing.
TEST_P(FaultsTest, AFieldDroppedUnderAnOpenSetIsAFailureNotNull)
{
    Database db = withContracts(2);
    auto set = table(db);
    ASSERT_TRUE(set);
    Database other = open();
    sql(other, QStringLiteral("ALTER TABLE Kasi_all DROP COLUMN mol"));

    EXPECT_FALSE(set->value(QStringLiteral("mol")).isValid());
    EXPECT_FALSE(set->readsOk());
    EXPECT_EQ(set->errorText(), QStringLiteral("Таблицата Kasi_all %1 не може да бъде прочетена.").arg(inPlace()));
    EXPECT_TRUE(set->count(field(QStringLiteral("mol")).isNull()).failed());

    ASSERT_TRUE(set->edit());
    set->setValue(QStringLiteral("Ime_Firma"), QStringLiteral("ново"));
    set->setValue(QStringLiteral("mol"), QStringLiteral("Иван"));
    EXPECT_FALSE(set->update());
    EXPECT_TRUE(set->errorText().contains(QStringLiteral("base_kasi")));
    EXPECT_EQ(other.query(QStringLiteral("SELECT Ime_Firma FROM Kasi_all WHERE Number = 1")).value(0).value(0),
              QStringLiteral("F1"));
}

// A field the table lacks given to setValue() makes the save fail with its
// name: what was typed for it is never dropped without a word.
TEST_P(FaultsTest, ASaveWithAFieldTheTableLacksStoresNothing)
{
    Database db = withContracts(1);
    auto set = table(db);
    ASSERT_TRUE(set);
    set->addNew();
    set->setValue(QStringLiteral("Ime_Firma"), QStringLiteral("нова"));
    EXPECT_FALSE(set->setValue(QStringLiteral("Nosuch"), 1));
    EXPECT_FALSE(set->update());
    EXPECT_EQ(set->errorText(),
              QStringLiteral("Полето Nosuch липсва в таблицата Kasi_all (%1). Записът не е съхранен.").arg(place()));
    EXPECT_EQ(set->recordCount().value(), 1);
}

// A read that meets another program's lock waits once, however many
// statements it takes (a search that loads or refreshes its cache first).
TEST_P(FileFaultsTest, AReadUnderALockWaitsOnceNotOncePerStatement)
{
    const Criteria any = field(QStringLiteral("Ime_Firma")).like(Pattern::contains(QStringLiteral("F")));
    struct Case {
        const char* name;
        bool cacheLoaded;  // a search ran before
        bool otherChanged; // then another program changed a row
        std::function<bool(Recordset&)> read;
    };
    const Case cases[] = {
        {"move", false, false, [](Recordset& s) { return s.moveNext(); }},
        {"first search", false, false, [&any](Recordset& s) { return s.findNext(any); }},
        {"search again", true, false, [&any](Recordset& s) { return s.findNext(any); }},
        {"search after another's change", true, true, [&any](Recordset& s) { return s.findNext(any); }},
        {"count after another's change", true, true, [&any](Recordset& s) { return !s.count(any).failed(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Database db = withContracts(3);
        auto set = table(db);
        ASSERT_TRUE(set);
        if (c.cacheLoaded) {
            ASSERT_TRUE(set->findFirst(any));
        }
        if (c.otherChanged) {
            Database other = open();
            sql(other, QStringLiteral("UPDATE Kasi_all SET Ime_Firma = 'F9' WHERE Number = 3"));
        }
        const QString path = QDir(folder()).filePath(QStringLiteral("base_kasi.db"));
        FileLock lock(path);
        ASSERT_TRUE(lock.held());
        const BusyWait wait(1000);
        const WaitCount waits(path);
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(c.read(*set));
        EXPECT_GE(timer.elapsed(), 900); // it waited
        EXPECT_EQ(waits.waits(), 1);     // once
    }
}

// A row read whole gives each field as value() does, the edit's buffer
// included, and a failure is kept for the next checked call.
TEST_P(FaultsTest, ARowReadWholeIsEachFieldsValueAndKeepsAFailure)
{
    Database db = withContracts(2);
    auto set = table(db);
    ASSERT_TRUE(set);
    const QStringList fields = {QStringLiteral("Ime_Firma"), QStringLiteral("Number"), QStringLiteral("mol")};
    EXPECT_EQ(set->rowValues(fields), (QVector<QVariant>{QStringLiteral("F1"), 1, QVariant()}));
    ASSERT_TRUE(set->edit());
    set->setValue(QStringLiteral("mol"), QStringLiteral("Ново"));
    EXPECT_EQ(set->rowValues(fields), (QVector<QVariant>{QStringLiteral("F1"), 1, QStringLiteral("Ново")}));
    set->cancelUpdate();
    EXPECT_TRUE(set->readsOk());
    readOk(set->moveNext());
    EXPECT_EQ(set->rowValues(fields), (QVector<QVariant>{QStringLiteral("F2"), 2, QVariant()}));
}

TEST_P(FileFaultsTest, ARowReadWholeKeepsAFailure)
{
    Database db = withContracts(2);
    auto set = table(db);
    ASSERT_TRUE(set);
    const QStringList fields = {QStringLiteral("Ime_Firma"), QStringLiteral("Number"), QStringLiteral("mol")};
    {
        FileLock lock(QDir(folder()).filePath(QStringLiteral("base_kasi.db")));
        ASSERT_TRUE(lock.held());
        EXPECT_EQ(set->rowValues(fields), QVector<QVariant>(3));
        EXPECT_FALSE(set->readsOk());
        EXPECT_EQ(set->errorText(),
                  QStringLiteral("Файлът base_kasi.db е зает от друга програма и не може да бъде прочетен."));
    }
    readOk(set->moveNext());
    EXPECT_EQ(set->rowValues(fields), (QVector<QVariant>{QStringLiteral("F2"), 2, QVariant()}));
}

FZ_ON_BOTH_ENGINES(FaultsTest);
FZ_ON_FILES(FileFaultsTest);
