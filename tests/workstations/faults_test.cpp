// Faults under several workstations at once: one killed in the middle of its
// save while another goes on, and the server restarted under two of them.
#include "workstations.h"

#include "support/faults.h"

#include <QDir>
#include <QFileInfo>

#include <functional>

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

// How the killed-workstation test below holds sets against the workstations
// on one engine: takes the hold, tells when the killed one waits for it
// (inside its write, the row written), checks what only that engine shows
// then and after, and lets go.
struct SetsHold {
    std::function<void(SecondCopy& killed)> take;
    std::function<bool()> waiting;
    std::function<void()> whileWaiting;
    std::function<void()> release;
    std::function<void()> after;
};

// The add of a contract stores the new row and then reads its counters in
// sets; the test holds sets meanwhile, so the workstation is caught inside
// its write with the row written, and is killed there. Its add is undone
// whole, its number is given to the next add, and the other workstation,
// which was waiting to add, adds and saves as if nothing had happened.
void killedDuringItsSave(TestProgram& p, const SetsHold& hold)
{
    addContract(p, QStringLiteral("Ime_Firma = 'Първи'"));
    addContract(p, QStringLiteral("Ime_Firma = 'Втори'"));
    auto w = startWorkstations(p, 2, kLongWait);
    ASSERT_EQ(w.size(), 2u);
    ASSERT_TRUE(w[0]->ready() && w[1]->ready());
    SecondCopy& killed = *w[0];
    SecondCopy& other = *w[1];

    ASSERT_NO_FATAL_FAILURE(hold.take(killed));
    killed.send({QStringLiteral("click"), QStringLiteral("AddNew")});
    ASSERT_TRUE(waitUntil(hold.waiting, "the add waiting for sets"));
    hold.whileWaiting();
    other.send({QStringLiteral("click"), QStringLiteral("AddNew")});
    killed.kill();
    hold.release();

    // The other workstation's add went through, under the number the killed
    // one's add would have had.
    EXPECT_EQ(other.answer(), QStringList());
    EXPECT_EQ(other.text(QStringLiteral("Number")), QStringLiteral("3"));
    other.set(QStringLiteral("Ime_Firma"), QStringLiteral("Трети"));
    other.click(QStringLiteral("Update"));
    EXPECT_EQ(other.messages(), QStringList());
    EXPECT_EQ(contracts(p), (QStringList{"1 Първи", "2 Втори", "3 Трети"}));
    hold.after();
}

// On files: another program's lock on the file, the killed workstation's
// busy handler marking its wait, and the row in the journal's care.
class WorkstationsKilledOnFiles : public EngineTest
{
};
FZ_ON_FILES(WorkstationsKilledOnFiles);

TEST_P(WorkstationsKilledOnFiles, AWorkstationKilledDuringItsSaveLeavesNothingHalfStoredAndTheOthersGoOn)
{
    TestProgram p;
    std::optional<FileLock> setsFile;
    const QString marker = QDir(p.folder()).filePath(QStringLiteral("waits-for-sets"));
    const QString journal = QDir(p.folder()).filePath(QStringLiteral("base_kasi.db-journal"));
    killedDuringItsSave(
        p, {[&](SecondCopy& killed) {
                setsFile.emplace(QDir(p.folder()).filePath(QStringLiteral("sets.db")), FileLock::Level::Exclusive,
                                 QString());
                ASSERT_TRUE(setsFile->held());
                killed.send({QStringLiteral("markwait"), QStringLiteral("sets.db"), marker});
                ASSERT_EQ(killed.answer(), QStringList());
            },
            [&] { return QFileInfo::exists(marker); },
            // The row is in the journal's care, not yet stored.
            [&] { EXPECT_GT(QFileInfo(journal).size(), 0); }, [&] { setsFile->release(); },
            [&] { EXPECT_FALSE(QFileInfo::exists(journal)); }});
}

// On a server: the administrator's session holds the dossier's tables and
// another watches the killed workstation's session wait for them.
class WorkstationsKilledOnServer : public EngineTest
{
};
FZ_ON_SERVER(WorkstationsKilledOnServer);

TEST_P(WorkstationsKilledOnServer, AWorkstationKilledDuringItsSaveLeavesNothingHalfStoredAndTheOthersGoOn)
{
    TestProgram p;
    std::shared_ptr<PgConnection> setsTable, watch;
    const QString waiting = QStringLiteral(
        "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND wait_event_type = 'Lock'");
    killedDuringItsSave(
        p, {[&](SecondCopy&) {
                setsTable = adminSession(p, QStringLiteral("sets.db"));
                watch = adminSession(p, QStringLiteral("base_kasi.db"));
                ASSERT_TRUE(setsTable && watch);
                // The counters read the dossier's held rows; its change log is asked.
                ASSERT_TRUE(setsTable->execScript(
                    QStringLiteral("BEGIN; LOCK TABLE dosie, fz_changes IN ACCESS EXCLUSIVE MODE")));
            },
            [&] { return answerOf(*watch, waiting) >= 1; }, [] {},
            [&] { ASSERT_TRUE(setsTable->execScript(QStringLiteral("ROLLBACK"))); }, [] {}});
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
