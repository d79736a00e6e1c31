// Finds and counts on a server answer from the rows held in memory, kept
// current through the schema's change log: what other sessions change shows
// at the next find, and only the changed rows are read again.
#include "dbfixture.h"

#include "platform/db/postgres/pgcache.h"

namespace
{

Criteria firmHas(const char* text)
{
    return field(QStringLiteral("Ime_Firma")).like(Pattern::contains(QString::fromUtf8(text)));
}

Criteria modelHas(const QString& text)
{
    return field(QStringLiteral("Model")).like(Pattern::contains(text));
}

} // namespace

class ChangeLogTest : public DbFixture
{
protected:
    // The program's own session on base_kasi, which its Databases share.
    PgCaches& caches()
    {
        ServerSettings settings;
        QString error;
        EXPECT_TRUE(settings.read(folder(), &error));
        session = PgConnection::open(settings, QStringLiteral("base_kasi"), &error);
        EXPECT_TRUE(session) << error.toStdString();
        return session->caches();
    }

    // The count, and the round trips it took.
    std::pair<int, quint64> counted(Recordset& set, const Criteria& c)
    {
        const quint64 before = PgSession::programRoundTrips();
        const int n = set.count(c).value();
        return {n, PgSession::programRoundTrips() - before};
    }

    void admin(const QString& sql)
    {
        ServerSettings settings;
        QString error;
        ASSERT_TRUE(settings.read(folder(), &error));
        ASSERT_TRUE(PgCluster::instance().adminExec(settings.value(QStringLiteral("dbname")), sql, &error))
            << error.toStdString();
    }

    std::shared_ptr<PgConnection> session;
};

TEST_P(ChangeLogTest, OthersAddsChangesAndRemovalsShowAtTheNextFindAndOnlyThoseRowsAreRead)
{
    Database db = withContracts(5);
    auto set = table(db);
    ASSERT_EQ(set->count(firmHas("f")).value(), 5);
    OtherProgram theirs(folder());
    sql(theirs, QStringLiteral("UPDATE Kasi_all SET Ime_Firma = 'F11' WHERE Number = 1"));
    ASSERT_EQ(set->count(firmHas("f11")).value(), 1); // the statements are prepared
    PgCaches& held = caches();
    const quint64 tables = held.tablesRead(), rows = held.rowsRead();
    // Nothing changed: answered from memory, without asking the server.
    EXPECT_EQ(counted(*set, firmHas("f1")), std::make_pair(1, quint64(0)));

    sql(theirs, QStringLiteral("UPDATE Kasi_all SET Ime_Firma = 'Зед' WHERE Number = 2"));
    sql(theirs, QStringLiteral("DELETE FROM Kasi_all WHERE Number = 3"));
    addContract(theirs, QStringLiteral("F6"));
    // One look at the log, one read of the changed rows.
    EXPECT_EQ(counted(*set, firmHas("f")), std::make_pair(3, quint64(2)));
    EXPECT_EQ(set->count(firmHas("зед")).value(), 1);
    EXPECT_EQ(held.tablesRead(), tables);
    EXPECT_EQ(held.rowsRead() - rows, 2u); // 2 and 6; 3 is gone
    // A table read only for its keys takes a changed row as a row still there.
    auto repairs = table(db, QStringLiteral("Serv_Tbl"));
    sql(theirs, QStringLiteral("INSERT INTO Serv_Tbl (firma) VALUES ('Ремонт')"));
    const Criteria anyRepair = field(QStringLiteral("nbr")).greater(0);
    ASSERT_EQ(repairs->count(anyRepair).value(), 0);
    repairs = table(db, QStringLiteral("Serv_Tbl"));
    ASSERT_EQ(repairs->count(anyRepair).value(), 1);
    sql(theirs, QStringLiteral("UPDATE Serv_Tbl SET firma = 'Друга'"));
    EXPECT_EQ(repairs->count(anyRepair).value(), 1);

    auto later = table(db); // a set opened now holds their new row
    readOk(later->findLast(firmHas("f")));
    EXPECT_EQ(later->value(QStringLiteral("Number")).toLongLong(), 6);
}

// The rows held in memory last with the program's session, which lasts
// while a window holds any data of the server (ReleaseTest: not longer).
TEST_P(ChangeLogTest, DataOpenedAgainWhileOtherDataAreHeldAreNotReadWholeAgain)
{
    const Database held = open(QStringLiteral("sets.db"));
    {
        Database db = withContracts(3);
        ASSERT_EQ(table(db)->count(firmHas("f")).value(), 3);
    } // the program's handle of base_kasi ends here, and turns of the event loop follow
    OtherProgram theirs(folder());
    sql(theirs, QStringLiteral("UPDATE Kasi_all SET Ime_Firma = 'Друга' WHERE Number = 1"));
    Database again = open();
    auto set = table(again);
    const quint64 tables = caches().tablesRead();
    EXPECT_EQ(set->count(firmHas("f")).value(), 2);
    EXPECT_EQ(caches().tablesRead(), tables);
}

TEST_P(ChangeLogTest, ATransactionThatCommitsAfterALaterOneIsStillSeen)
{
    Database db = withContracts(3);
    auto contracts = table(db);
    auto repairs = table(db, QStringLiteral("Serv_Tbl"));
    const Criteria first = field(QStringLiteral("firma")).like(Pattern::contains(QStringLiteral("първа")));
    ASSERT_EQ(repairs->count(first).value(), 0);
    ASSERT_EQ(contracts->count(firmHas("f")).value(), 3);
    // The earlier transaction is still open when the later one commits.
    OtherProgram earlier(folder()), later(folder());
    sql(earlier, QStringLiteral("BEGIN"));
    sql(earlier, QStringLiteral("INSERT INTO Serv_Tbl (firma) VALUES ('Първа')"));
    sql(later, QStringLiteral("UPDATE Kasi_all SET Ime_Firma = 'Втора' WHERE Number = 2"));
    EXPECT_EQ(contracts->count(firmHas("втора")).value(), 1);
    EXPECT_EQ(repairs->count(first).value(), 0);
    sql(earlier, QStringLiteral("COMMIT"));
    EXPECT_EQ(table(db, QStringLiteral("Serv_Tbl"))->count(first).value(), 1);
}

TEST_P(ChangeLogTest, ATransactionHeldOpenInAnotherDatabaseOfTheClusterLeavesOnlyWhatChangedToRead)
{
    Database db = withContracts(3);
    auto set = table(db);
    ASSERT_EQ(set->count(firmHas("f")).value(), 3);
    PgCaches& held = caches();
    // Another firm's data on the same server, a click of theirs under way.
    QTemporaryDir otherDir;
    QString otherDatabase, error;
    ASSERT_TRUE(PgCluster::instance().makeServerFolder(otherDir.path(), &error, &otherDatabase))
        << error.toStdString();
    {
        OtherProgram elsewhere(otherDir.path());
        sql(elsewhere, QStringLiteral("BEGIN"));
        addContract(elsewhere, QStringLiteral("Другаде"));
        OtherProgram theirs(folder());
        for (int number : {1, 2, 3}) {
            sql(theirs, QStringLiteral("UPDATE Kasi_all SET Ime_Firma = 'Нова' WHERE Number = ?"), {number});
            const quint64 rows = held.rowsRead();
            EXPECT_EQ(set->count(firmHas("нова")).value(), number);
            EXPECT_EQ(held.rowsRead() - rows, 1u) << "after contract " << number;
        }
        sql(elsewhere, QStringLiteral("ROLLBACK"));
    }
    EXPECT_TRUE(PgCluster::instance().dropDatabase(otherDatabase, &error)) << error.toStdString();
}

TEST_P(ChangeLogTest, AnotherWorkstationsBulkChangeIsReadByItsKeysUntilAQuarterOfTheTableChanged)
{
    Database db = open();
    admin(QStringLiteral(
        "INSERT INTO base_kasi.kasi_all (ime_firma) SELECT 'F' || i FROM generate_series(1, 12000) i"));
    auto set = table(db);
    ASSERT_EQ(set->count(firmHas("f")).value(), 12000);
    PgCaches& held = caches();
    OtherProgram theirs(folder());
    sql(theirs, QStringLiteral("UPDATE Kasi_all SET Ime_Firma = 'F' WHERE Number = 12000"));
    ASSERT_EQ(set->count(firmHas("f")).value(), 12000); // the statements are prepared
    // Changed in one statement; rows then read; whole tables then read.
    const struct {
        int changed;
        quint64 rows, tables;
    } cases[] = {{2500, 2500, 0}, {10000, 12000, 1}};
    for (const auto& c : cases) {
        sql(theirs, QStringLiteral("UPDATE Kasi_all SET Ime_Firma = 'G' || Number WHERE Number <= ?"),
            {c.changed});
        const quint64 rows = held.rowsRead(), tables = held.tablesRead();
        // One look at the log, one read.
        EXPECT_EQ(counted(*set, firmHas("g")), std::make_pair(c.changed, quint64(2)));
        EXPECT_EQ(held.rowsRead() - rows, c.rows) << c.changed << " changed";
        EXPECT_EQ(held.tablesRead() - tables, c.tables) << c.changed << " changed";
    }
    EXPECT_EQ(set->count(firmHas("f")).value(), 2000);
    // Once the server has counted the table, a statement that changes most of
    // it logs one row for the whole table, not one per key.
    admin(QStringLiteral("ANALYZE base_kasi.kasi_all"));
    const auto logRows = [&] {
        QString error;
        const auto rows = theirs.query(QStringLiteral("SELECT count(*) FROM base_kasi.fz_changes"), &error);
        EXPECT_EQ(error, QString());
        return rows.value(0).value(0).toInt();
    };
    const int before = logRows();
    sql(theirs, QStringLiteral("UPDATE Kasi_all SET Ime_Firma = 'H' || Number WHERE Number > 5000"));
    EXPECT_EQ(logRows(), before + 1);
    const quint64 tables = held.tablesRead();
    EXPECT_EQ(counted(*set, firmHas("h")), std::make_pair(7000, quint64(2)));
    EXPECT_EQ(held.tablesRead() - tables, 1u);
    // A few keys are still logged one by one.
    sql(theirs, QStringLiteral("UPDATE Kasi_all SET Ime_Firma = 'K' WHERE Number <= 1500"));
    EXPECT_EQ(logRows(), before + 1 + 1500);
    EXPECT_EQ(set->count(firmHas("k")).value(), 1500);
}

// A large share of the rows changed at once (their searched texts longer
// than any held): the click reads those rows again with the fields it asks
// for and those whose stored values are kept, in one round trip after the
// look; a searched field it does not ask for is read whole when next asked,
// as a file's is after another program's write.
TEST_P(ChangeLogTest, ALargeShareChangedIsReadByItsKeysWithTheFieldsAskedForAndTheOthersWhenNextAsked)
{
    Database db = open();
    admin(QStringLiteral("INSERT INTO base_kasi.kasi_all (ime_firma, model) SELECT 'F' || i, 'M' || i "
                         "FROM generate_series(1, 12000) i"));
    auto set = table(db);
    // The firm's stored values are kept; the model is held for its search.
    ASSERT_EQ(set->values(firmHas("f"), QStringLiteral("Ime_Firma")).value().size(), 12000);
    ASSERT_EQ(set->count(modelHas(QStringLiteral("m"))).value(), 12000);
    PgCaches& held = caches();
    OtherProgram theirs(folder());
    sql(theirs, QStringLiteral("UPDATE Kasi_all SET Ime_Firma = 'G' || Number || '-дълго-име-на-фирма', "
                               "Model = 'N' || Number || '-дълъг-модел' WHERE Number BETWEEN 3001 AND 5000"));
    QCoreApplication::processEvents(); // the next click's turn
    const quint64 rows = held.rowsRead(), tables = held.tablesRead();
    const quint64 trips = PgSession::programRoundTrips();
    const QVector<QVariant> firms = set->values(firmHas("-дълго-"), QStringLiteral("Ime_Firma")).value();
    EXPECT_EQ(PgSession::programRoundTrips() - trips, 2u); // the look, the changed rows
    EXPECT_EQ(held.rowsRead() - rows, 2000u);
    EXPECT_EQ(held.tablesRead() - tables, 0u);
    ASSERT_EQ(firms.size(), 2000);
    EXPECT_EQ(firms.front().toString(), QStringLiteral("G3001-дълго-име-на-фирма"));
    EXPECT_EQ(firms.back().toString(), QStringLiteral("G5000-дълго-име-на-фирма"));
    EXPECT_EQ(set->count(firmHas("f")).value(), 10000);
    // The model: read whole, its new texts found, its old ones gone.
    EXPECT_EQ(set->count(modelHas(QStringLiteral("-дълъг-"))).value(), 2000);
    EXPECT_EQ(held.tablesRead() - tables, 1u);
    EXPECT_EQ(set->count(modelHas(QStringLiteral("m"))).value(), 10000);
    ASSERT_TRUE(set->findFirst(modelHas(QStringLiteral("n4999-"))));
    EXPECT_EQ(set->value(QStringLiteral("Number")).toLongLong(), 4999);
    ASSERT_TRUE(set->findFirst(modelHas(QStringLiteral("m5001"))));
    EXPECT_EQ(set->value(QStringLiteral("Number")).toLongLong(), 5001);
}

// A large table's fields are folded in stretches of rows side by side, then
// joined: finds and counts answer as over one column, across the joins.
TEST_P(ChangeLogTest, ALargeTableFoldedInStretchesFindsAndCountsAsOneColumn)
{
    Database db = open();
    admin(QStringLiteral("INSERT INTO base_kasi.kasi_all (ime_firma, yn1) SELECT 'F' || i, i % 3 "
                         "FROM generate_series(1, 60000) i"));
    auto set = table(db);
    int startingWithFour = 0, andTwo = 0;
    for (int i = 1; i <= 60000; ++i)
        if (QString::number(i).startsWith(QLatin1Char('4'))) {
            ++startingWithFour;
            andTwo += i % 3 == 2;
        }
    EXPECT_EQ(set->count(firmHas("f4")).value(), startingWithFour);
    EXPECT_EQ(set->count(field(QStringLiteral("yn1")).equals(2)).value(), 20000);
    EXPECT_EQ(set->count(field(QStringLiteral("yn1")).equals(2) && firmHas("f4")).value(), andTwo);
    ASSERT_TRUE(set->findFirst(firmHas("f40000")));
    EXPECT_EQ(set->value(QStringLiteral("Number")).toLongLong(), 40000);
    ASSERT_TRUE(set->findLast(firmHas("f1")));
    EXPECT_EQ(set->value(QStringLiteral("Number")).toLongLong(), 19999);
    ASSERT_TRUE(set->findFirst(firmHas("f60000")));
    EXPECT_EQ(set->value(QStringLiteral("Number")).toLongLong(), 60000);
}

TEST_P(ChangeLogTest, ATableReadWholeAfterABulkChangeKeepsItsRowsInKeyOrder)
{
    // Enough rows that the held fields are read side by side.
    Database db = open();
    admin(QStringLiteral("INSERT INTO base_kasi.kasi_all (ime_firma, model) SELECT 'F' || i, 'M' || i "
                         "FROM generate_series(1, 30000) i"));
    auto set = table(db);
    ASSERT_EQ(set->values(firmHas("f"), QStringLiteral("Ime_Firma")).value().size(), 30000);
    ASSERT_EQ(set->count(modelHas(QStringLiteral("m"))).value(), 30000);
    PgCaches& held = caches();
    const quint64 tables = held.tablesRead();
    // Another workstation's one transaction: the changed rows' new versions
    // lie after the others on the disk, the later keys before the earlier.
    admin(QStringLiteral(
        "UPDATE base_kasi.kasi_all SET ime_firma = 'G' || number, model = 'N' || number WHERE "
        "number BETWEEN 10001 AND 20000; UPDATE base_kasi.kasi_all SET ime_firma = 'G' || number, "
        "model = 'N' || number WHERE number <= 10000"));
    QCoreApplication::processEvents(); // the next click's turn
    // Both fields asked at once: read in one statement, folded side by side.
    const QVector<QVariant> firms =
        set->values(firmHas("g") || modelHas(QStringLiteral("n")), QStringLiteral("Ime_Firma")).value();
    ASSERT_EQ(firms.size(), 20000);
    EXPECT_EQ(firms.front().toString(), QStringLiteral("G1"));
    EXPECT_EQ(firms.at(10000).toString(), QStringLiteral("G10001"));
    EXPECT_EQ(firms.back().toString(), QStringLiteral("G20000"));
    ASSERT_TRUE(set->findFirst(firmHas("g")));
    EXPECT_EQ(set->value(QStringLiteral("Number")).toLongLong(), 1);
    ASSERT_TRUE(set->findLast(firmHas("g")));
    EXPECT_EQ(set->value(QStringLiteral("Number")).toLongLong(), 20000);
    // The other field, read in the same statement, row for row.
    EXPECT_EQ(set->count(modelHas(QStringLiteral("n"))).value(), 20000);
    ASSERT_TRUE(set->findFirst(modelHas(QStringLiteral("n12345"))));
    EXPECT_EQ(set->value(QStringLiteral("Number")).toLongLong(), 12345);
    ASSERT_TRUE(set->findFirst(modelHas(QStringLiteral("m20001"))));
    EXPECT_EQ(set->value(QStringLiteral("Number")).toLongLong(), 20001);
    EXPECT_EQ(held.tablesRead() - tables, 1u);
    // A field held before the change but not asked for since is read when
    // first asked for again, as a file's is after another program's write.
    admin(QStringLiteral("UPDATE base_kasi.kasi_all SET ime_firma = 'H' || number"));
    QCoreApplication::processEvents();
    EXPECT_EQ(set->count(firmHas("h")).value(), 30000);
    EXPECT_EQ(held.tablesRead() - tables, 2u);
    EXPECT_EQ(set->count(modelHas(QStringLiteral("n"))).value(), 20000);
    EXPECT_EQ(held.tablesRead() - tables, 3u);
}

// The counters' list of a field's values: the stored values and the folded
// ones the criteria compare come from one read of the field.
TEST_P(ChangeLogTest, AFieldsValuesAndItsSearchAreReadInOneStatement)
{
    Database db = withContracts(5);
    auto set = table(db);
    PgCaches& held = caches();
    const quint64 tables = held.tablesRead(), rows = held.rowsRead();
    const quint64 trips = PgSession::programRoundTrips();
    EXPECT_EQ(set->values(firmHas("f"), QStringLiteral("Ime_Firma")).value().size(), 5);
    EXPECT_EQ(held.tablesRead() - tables, 1u);
    EXPECT_EQ(held.rowsRead() - rows, 5u);
    EXPECT_EQ(PgSession::programRoundTrips() - trips, 2u); // the change logs' look, then the read
}

// The counters of a click say their fields ahead: the first of their
// reads brings every one of them, held and stored, and the others ask
// nothing more of the server.
TEST_P(ChangeLogTest, FieldsAskedForAheadAreReadInOneStatement)
{
    Database db = open();
    for (int i = 1; i <= 4; ++i)
        sql(db,
            QStringLiteral("INSERT INTO Kasi_all (Number_EKA, Dan_Number, End_Data) VALUES (?, '200', ?)"),
            {QStringLiteral("К%1").arg(i), i % 2 ? QVariant(QStringLiteral("01.01.2020")) : QVariant()});
    auto set = table(db);
    PgCaches& held = caches();
    const quint64 tables = held.tablesRead(), rows = held.rowsRead();
    const quint64 trips = PgSession::programRoundTrips();
    set->willAsk({QStringLiteral("Number_EKA"), QStringLiteral("Dan_Number"), QStringLiteral("End_Data"),
                  QStringLiteral("NoSuchField")});
    EXPECT_EQ(PgSession::programRoundTrips(), trips); // said, not read
    const Field device(QStringLiteral("Number_EKA")), client(QStringLiteral("Dan_Number"));
    EXPECT_EQ(set->values(device.like(Pattern::contains(QStringLiteral("к3"))), QStringLiteral("Number_EKA"))
                  .value(),
              QVector<QVariant>{QStringLiteral("К3")});
    EXPECT_EQ(set->values(client.equals(QStringLiteral("200")), QStringLiteral("Dan_Number")).value().size(),
              4);
    const QVector<QVariant> ends = set->values(client.like(Pattern::contains(QStringLiteral("200"))) &&
                                                   !field(QStringLiteral("End_Data")).isNull(),
                                               QStringLiteral("End_Data"))
                                       .value();
    EXPECT_EQ(ends, (QVector<QVariant>{QStringLiteral("01.01.2020"), QStringLiteral("01.01.2020")}));
    EXPECT_EQ(held.tablesRead() - tables, 1u);
    EXPECT_EQ(held.rowsRead() - rows, 4u);
    EXPECT_EQ(PgSession::programRoundTrips() - trips, 2u); // the change logs' look, then the read
    // A field said ahead but unknown is told when it is asked for.
    EXPECT_TRUE(set->values(client.equals(QStringLiteral("200")), QStringLiteral("NoSuchField")).failed());
}

TEST_P(ChangeLogTest, StoredValuesOfMatchingRowsFollowOthersChangesAddsAndRemovals)
{
    Database db = withContracts(4);
    auto set = table(db);
    const auto firms = [&] {
        QStringList out;
        for (const QVariant& v : set->values(firmHas("f"), QStringLiteral("Ime_Firma")).value())
            out << v.toString();
        return out;
    };
    ASSERT_EQ(firms(), (QStringList{"F1", "F2", "F3", "F4"}));
    OtherProgram theirs(folder());
    // Only the letter case changes: the folded texts the finds compare stay.
    sql(theirs, QStringLiteral("UPDATE Kasi_all SET Ime_Firma = 'f2' WHERE Number = 2"));
    sql(theirs, QStringLiteral("DELETE FROM Kasi_all WHERE Number = 3"));
    addContract(theirs, QStringLiteral("F5"));
    EXPECT_EQ(firms(), (QStringList{"F1", "f2", "F4"})); // a set sees no row added after it opened
    EXPECT_EQ(table(db)->values(firmHas("f"), QStringLiteral("Ime_Firma")).value().size(), 4);
    sql(theirs, QStringLiteral("UPDATE Kasi_all SET Ime_Firma = 'F22' WHERE Number = 2"));
    EXPECT_EQ(firms(), (QStringList{"F1", "F22", "F4"}));
}

TEST_P(ChangeLogTest, ASessionThatLastLookedBeforeThePrunedLogReadsItsTableWholeOnce)
{
    Database db = withContracts(3);
    auto set = table(db);
    ASSERT_EQ(set->count(firmHas("f")).value(), 3);
    PgCaches& held = caches();
    const quint64 tables = held.tablesRead();
    OtherProgram theirs(folder());
    sql(theirs, QStringLiteral("UPDATE Kasi_all SET Ime_Firma = 'Друга' WHERE Number = 3"));
    admin(QStringLiteral("SELECT base_kasi.fz_prune(interval '0')"));
    QString error;
    EXPECT_TRUE(theirs.query(QStringLiteral("SELECT 1 FROM base_kasi.fz_changes"), &error).isEmpty());
    EXPECT_EQ(error, QString());
    EXPECT_EQ(set->count(firmHas("друга")).value(), 1);
    EXPECT_EQ(held.tablesRead(), tables + 1);
    // Then back to reading only what changes.
    sql(theirs, QStringLiteral("UPDATE Kasi_all SET Ime_Firma = 'Трета' WHERE Number = 1"));
    EXPECT_EQ(set->count(firmHas("f")).value(), 1);
    EXPECT_EQ(held.tablesRead(), tables + 1);
}

TEST_P(ChangeLogTest, AChangeRolledBackLeavesNoTraceInFinds)
{
    Database db = withContracts(2);
    auto set = table(db);
    ASSERT_EQ(set->count(firmHas("f")).value(), 2);
    caches();
    ASSERT_TRUE(session->begin());
    readOk(set->moveLast());
    ASSERT_TRUE(set->edit());
    set->setValue(QStringLiteral("Ime_Firma"), QStringLiteral("Отказана"));
    ASSERT_TRUE(set->update());
    EXPECT_EQ(set->count(firmHas("отказана")).value(), 1);
    session->rollback();
    EXPECT_EQ(set->count(firmHas("отказана")).value(), 0);
    EXPECT_EQ(set->count(firmHas("f")).value(), 2);
}

TEST_P(ChangeLogTest, DataMadeWithoutTheChangeLogAreRefusedAtOpeningNamingWhatIsMissing)
{
    admin(QStringLiteral("DROP TABLE base_kasi.fz_changes"));
    Database db;
    EXPECT_FALSE(db.open(folder(), QStringLiteral("base_kasi.db")));
    EXPECT_EQ(db.errorText(),
              QStringLiteral(
                  "В данните base_kasi на сървъра %1:5432 липсва дневникът на промените (таблицата "
                  "fz_changes и тригерите ѝ): базата данни е направена от по-стара версия на програмата и "
                  "трябва да бъде направена отново със scripts/server-create.")
                  .arg(PgCluster::instance().socketFolder()));
}

FZ_ON_SERVER(ChangeLogTest);
