// Writes of several data files through one DataStage, the one place where
// transactions of two files join: stored all together or not at all, on
// every engine, even when the last step of the commit fails.
#include "dbfixture.h"

#include "platform/db/datastage.h"
#include "support/faults.h"

namespace
{

class DataStageTest : public DbFixture
{
protected:
    // The rows of each file the stage writes.
    std::pair<int, int> rows() const
    {
        return {runSql(folder(), QStringLiteral("base_kasi.db"), QStringLiteral("SELECT count(*) FROM Kasi_all"))
                    .value(0)
                    .value(0)
                    .toInt(),
                runSql(folder(), QStringLiteral("sets.db"), QStringLiteral("SELECT count(*) FROM Expired"))
                    .value(0)
                    .value(0)
                    .toInt()};
    }
    // The commit's last step fails: the file begun first is stored last (its
    // stage copy's sync fails), or the server's session ends before its COMMIT.
    void failTheLastStep(FailingCalls& calls)
    {
        if (description(engine()).inFiles) {
            calls.watchFirst(QDir(folder()).filePath(QStringLiteral(".stage-%1/base_kasi.db")
                                                         .arg(QCoreApplication::applicationPid())),
                             FailingCalls::Call::Sync);
            return;
        }
        ServerSettings settings;
        QString error;
        ASSERT_TRUE(settings.read(folder(), &error)) << error.toStdString();
        ASSERT_TRUE(PgCluster::instance().adminExec(
            QStringLiteral("postgres"),
            QStringLiteral("SELECT pg_terminate_backend(pid, 60000) FROM pg_stat_activity WHERE datname = '%1' "
                           "AND backend_xid IS NOT NULL")
                .arg(settings.value(QStringLiteral("dbname"))),
            &error))
            << error.toStdString();
    }
};

TEST_P(DataStageTest, WritesOfTwoFilesAreStoredAllTogetherOrNotAtAll)
{
    FailingCalls calls; // before the stage opens its copies
    ASSERT_TRUE(calls.registered());
    const std::pair<int, int> before = rows();
    for (const bool fault : {true, false}) {
        SCOPED_TRACE(fault ? "the commit's last step fails" : "stored");
        DataStage stage;
        ASSERT_TRUE(stage.begin(folder(), {QStringLiteral("base_kasi.db"), QStringLiteral("sets.db")}))
            << stage.errorText().toStdString();
        Recordset* contracts = stage.openTable(QStringLiteral("base_kasi.db"), QStringLiteral("Kasi_all"));
        Recordset* expired = stage.openTable(QStringLiteral("sets.db"), QStringLiteral("Expired"));
        ASSERT_TRUE(contracts && expired) << stage.errorText().toStdString();
        contracts->addNew();
        contracts->setValue(QStringLiteral("Ime_Firma"), QStringLiteral("Внесен"));
        ASSERT_TRUE(contracts->update()) << contracts->errorText().toStdString();
        expired->addNew();
        expired->setValue(QStringLiteral("Number"), 7);
        ASSERT_TRUE(expired->update()) << expired->errorText().toStdString();
        // Both files are held, so no message may be shown until the commit.
        EXPECT_EQ(Transaction::heldFiles().size(), 2);
        if (fault) {
            ASSERT_NO_FATAL_FAILURE(failTheLastStep(calls));
        }
        EXPECT_EQ(stage.commit(), !fault);
        EXPECT_EQ(stage.errorText().isEmpty(), !fault) << stage.errorText().toStdString();
        calls.stop();
        EXPECT_EQ(Transaction::heldFiles(), QStringList());
        const int added = fault ? 0 : 1;
        EXPECT_EQ(rows(), std::make_pair(before.first + added, before.second + added));
    }
}

FZ_ON_BOTH_ENGINES(DataStageTest);

} // namespace
