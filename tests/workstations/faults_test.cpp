// Faults under several workstations at once: one killed in the middle of its
// save while another goes on, and the server restarted under two of them.
#include "workstations.h"

#include "support/faults.h"

#include <QDir>
#include <QFileInfo>

namespace
{

QStringList contracts(TestProgram& p)
{
    QStringList out;
    for (const auto& row :
         p.sql(QStringLiteral("base_kasi.db"), QStringLiteral("SELECT Number, Ime_Firma FROM Kasi_all ORDER BY Number")))
        out << row[0].toString() + QLatin1Char(' ') + row[1].toString();
    return out;
}

} // namespace

class WorkstationsKilled : public EngineTest
{
};
FZ_ON_BOTH_ENGINES(WorkstationsKilled);

// The add of a contract stores the new row and then reads its counters in
// sets; the test holds sets meanwhile, so the workstation is caught inside
// its write with the row written, and is killed there. Its add is undone
// whole, its number is given to the next add, and the other workstation,
// which was waiting to add, adds and saves as if nothing had happened.
TEST_P(WorkstationsKilled, AWorkstationKilledDuringItsSaveLeavesNothingHalfStoredAndTheOthersGoOn)
{
    TestProgram p;
    addContract(p, QStringLiteral("Ime_Firma = 'Първи'"));
    addContract(p, QStringLiteral("Ime_Firma = 'Втори'"));
    auto w = startWorkstations(p, 2, kLongWait);
    ASSERT_EQ(w.size(), 2u);
    ASSERT_TRUE(w[0]->ready() && w[1]->ready());
    SecondCopy& killed = *w[0];
    SecondCopy& other = *w[1];

    std::optional<FileLock> setsFile;
    std::shared_ptr<PgConnection> setsTable, watch;
    if (onServer()) {
        setsTable = adminSession(p, QStringLiteral("sets.db"));
        watch = adminSession(p, QStringLiteral("base_kasi.db"));
        ASSERT_TRUE(setsTable && watch);
        // The counters read the dossier's held rows; its change log is asked.
        ASSERT_TRUE(
            setsTable->execScript(QStringLiteral("BEGIN; LOCK TABLE dosie, fz_changes IN ACCESS EXCLUSIVE MODE")));
    } else {
        setsFile.emplace(QDir(p.folder()).filePath(QStringLiteral("sets.db")), FileLock::Level::Exclusive, QString());
        ASSERT_TRUE(setsFile->held());
    }

    const QString marker = QDir(p.folder()).filePath(QStringLiteral("waits-for-sets"));
    if (!onServer()) {
        killed.send({QStringLiteral("markwait"), QStringLiteral("sets.db"), marker});
        ASSERT_EQ(killed.answer(), QStringList());
    }
    killed.send({QStringLiteral("click"), QStringLiteral("AddNew")});
    // Inside its write with the row written, waiting for sets.
    const QString waiting = QStringLiteral(
        "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND wait_event_type = 'Lock'");
    ASSERT_TRUE(waitUntil([&] { return onServer() ? answerOf(*watch, waiting) >= 1 : QFileInfo::exists(marker); },
                          "the add waiting for sets"));
    // On a file the row is in the journal's care, not yet stored.
    const QString journal = QDir(p.folder()).filePath(QStringLiteral("base_kasi.db-journal"));
    if (!onServer()) {
        EXPECT_GT(QFileInfo(journal).size(), 0);
    }
    other.send({QStringLiteral("click"), QStringLiteral("AddNew")});
    killed.kill();
    if (onServer())
        ASSERT_TRUE(setsTable->execScript(QStringLiteral("ROLLBACK")));
    else
        setsFile->release();

    // The other workstation's add went through, under the number the killed
    // one's add would have had.
    EXPECT_EQ(other.answer(), QStringList());
    EXPECT_EQ(other.text(QStringLiteral("Number")), "3");
    other.set(QStringLiteral("Ime_Firma"), QStringLiteral("Трети"));
    other.click(QStringLiteral("Update"));
    EXPECT_EQ(other.messages(), QStringList());
    EXPECT_EQ(contracts(p), (QStringList{"1 Първи", "2 Втори", "3 Трети"}));
    if (!onServer()) {
        EXPECT_FALSE(QFileInfo::exists(journal));
    }
}

class WorkstationsServerRestart : public EngineTest
{
};
FZ_ON_SERVER(WorkstationsServerRestart);

// The server restarted under two running workstations: each tells it once,
// at its next click, which stores nothing; from the click after that on,
// every click works, those that reach other data files included.
TEST_P(WorkstationsServerRestart, EachWorkstationTellsItOnceAtItsNextClickThenWorkGoesOn)
{
    TestProgram p;
    addContract(p, QStringLiteral("Ime_Firma = 'Първи'"));
    auto w = startWorkstations(p, 2, kLongWait);
    ASSERT_EQ(w.size(), 2u);
    ASSERT_TRUE(w[0]->ready() && w[1]->ready());
    // Each has worked on every data file a round reaches before the restart.
    w[0]->send({QStringLiteral("round"), QStringLiteral("Преди 1")});
    EXPECT_EQ(w[0]->answer().size(), 4);
    w[1]->send({QStringLiteral("round"), QStringLiteral("Преди 2")});
    EXPECT_EQ(w[1]->answer().size(), 4);

    QString error;
    ASSERT_TRUE(PgCluster::instance().restart(&error)) << error.toStdString();

    const QString lost =
        QStringLiteral("Връзката със сървъра %1 е прекъсната при запис в данните base_kasi. Записът не е съхранен.")
            .arg(testServerName());
    for (auto& ws : w) {
        ws->click(QStringLiteral("AddNew"));
        EXPECT_EQ(ws->messages(), QStringList{lost});
    }
    EXPECT_EQ(contracts(p), (QStringList{"1 Първи", "2 Преди 1", "3 Преди 2"}));
    for (int i = 0; i < 2; ++i) {
        w[i]->send({QStringLiteral("round"), QStringLiteral("След %1").arg(i + 1)});
        EXPECT_EQ(w[i]->answer(), (QStringList{QString::number(4 + i), QString::number(1000000003 + i),
                                               QString::number(3 + i), QString::number(3 + i)}));
        EXPECT_EQ(w[i]->messages(), QStringList());
    }
    EXPECT_EQ(contracts(p), (QStringList{"1 Първи", "2 Преди 1", "3 Преди 2", "4 След 1", "5 След 2"}));
}
