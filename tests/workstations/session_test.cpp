// A workstation reaches the server through one session, whatever data files
// it opens, and a click that writes two data files is one transaction
// there: stored whole or not at all. On files each data file stays a file
// of its own, with transactions of its own.
#include "workstations.h"

#include "platform/db/database.h"
#include "platform/db/postgres/pgsession.h"
#include "platform/db/recordset.h"

namespace
{

class OneSession : public EngineTest
{
};
FZ_ON_SERVER(OneSession);

// The server's sessions of the program in the test's database, by the
// computer's name the program gives them ("fiscora@computer").
qint64 programSessions(PgConnection& admin)
{
    return answerOf(admin, QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = "
                                          "current_database() AND application_name = 'fiscora@' || $$%1$$")
                               .arg(QSysInfo::machineHostName()));
}

TEST_P(OneSession, AWorkstationTakesOneSessionOfTheServerForAllItsDataFiles)
{
    TestProgram p;
    addContract(p, QString());
    p.sql("sets.db", QStringLiteral("INSERT INTO dosie (dognmbr) VALUES ('1')"));
    auto admin = adminSession(p, QStringLiteral("base_kasi.db"));
    ASSERT_TRUE(admin);
    // The test's own program, which put the rows in.
    const qint64 before = programSessions(*admin);
    SecondCopy copy(p.folder());
    ASSERT_TRUE(copy.ready());
    // The main window shows a contract with its counters (base_kasi, sets);
    // the firms list reads its own data file.
    copy.show(1);
    copy.open(QStringLiteral("spr_firm"));
    ASSERT_TRUE(copy.messages().isEmpty());
    EXPECT_EQ(programSessions(*admin) - before, 1);
    SecondCopy another(p.folder());
    ASSERT_TRUE(another.ready());
    EXPECT_EQ(programSessions(*admin) - before, 2);
}

class TwoFileClick : public EngineTest
{
};
FZ_ON_BOTH_ENGINES(TwoFileClick);

// A click's write of sets.db inside its write of base_kasi.db: on a server
// the first is stored only with the second; when the session is cut
// between the two writes, neither is. On files the inner write is stored
// on its own, as a file's transaction is.
TEST_P(TwoFileClick, IsStoredWholeOrNotAtAllOnAServerAndFileByFileOnFiles)
{
    TestProgram p;
    addContract(p, QString());
    Database kasi, sets;
    ASSERT_TRUE(kasi.open(p.folder(), QStringLiteral("base_kasi.db"))) << kasi.errorText().toStdString();
    ASSERT_TRUE(sets.open(p.folder(), QStringLiteral("sets.db"))) << sets.errorText().toStdString();
    auto contracts = kasi.openTable(QStringLiteral("Kasi_all"));
    auto dossier = sets.openTable(QStringLiteral("dosie"));
    ASSERT_TRUE(contracts && dossier);
    const bool server = GetParam() == Engine::Server;
    const auto dossierLines = [&] {
        return p.sql("sets.db", "SELECT count(*) FROM dosie").value(0).value(0).toInt();
    };
    const auto firm = [&] {
        return p.sql("base_kasi.db", "SELECT Ime_Firma FROM Kasi_all").value(0).value(0);
    };

    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "session cut between the writes" : "second write rolled back");
        const int linesBefore = dossierLines();
        {
            Transaction click(*contracts);
            ASSERT_TRUE(click.begun()) << click.errorText().toStdString();
            {
                Transaction inner(*dossier);
                ASSERT_TRUE(inner.begun()) << inner.errorText().toStdString();
                dossier->addNew();
                dossier->setValue(QStringLiteral("dognmbr"), QStringLiteral("1"));
                ASSERT_TRUE(dossier->update()) << dossier->errorText().toStdString();
                EXPECT_TRUE(inner.commit()) << inner.errorText().toStdString();
            }
            if (cut && server) {
                auto admin = adminSession(p, QStringLiteral("base_kasi.db"));
                ASSERT_TRUE(admin);
                ASSERT_EQ(
                    answerOf(*admin, QStringLiteral("SELECT count(*) FROM (SELECT pg_terminate_backend(pid, "
                                                    "60000) FROM pg_stat_activity WHERE datname = "
                                                    "current_database() AND pid <> pg_backend_pid() AND "
                                                    "backend_xid IS NOT NULL) t")),
                    1);
            }
            const bool edited = contracts->moveFirst() && contracts->edit();
            contracts->setValue(QStringLiteral("Ime_Firma"), QStringLiteral("Сменена"));
            const bool written = edited && contracts->update();
            if (cut && server) {
                EXPECT_FALSE(written);
                EXPECT_FALSE(click.commit());
            } else {
                ASSERT_TRUE(written) << contracts->errorText().toStdString();
                click.rollback();
            }
            if (!written)
                contracts->cancelUpdate();
        }
        EXPECT_NE(firm(), QStringLiteral("Сменена"));
        EXPECT_EQ(dossierLines(), server ? linesBefore : linesBefore + 1);
        if (cut && !server)
            break; // a file has no session to cut
    }
}

} // namespace
