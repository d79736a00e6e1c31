// A workstation reaches the server through one session, whatever data files
// it opens.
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

} // namespace
