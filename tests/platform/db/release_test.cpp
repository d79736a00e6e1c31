// What the program holds of its data lasts as long as a Database or Recordset
// uses it (and, on a server, its connection to the end of the click that
// closed the last one, the tables it read a while longer): a long run, or a
// test process making many programs, keeps no server session or open file of
// data it closed.
#include "dbfixture.h"

#include "platform/db/postgres/pgcache.h"
#include "platform/db/postgres/pgsession.h"

#include <QScopeGuard>
#include <QThread>

#include <filesystem>

namespace
{

// Whether this process has the file at `path` open.
bool openHere(const QString& path)
{
    const std::filesystem::path wanted = std::filesystem::canonical(path.toStdString());
    std::error_code error;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code unread;
        if (std::filesystem::read_symlink(fd.path(), unread) == wanted)
            return true;
    }
    return false;
}

class ReleaseTest : public DbFixture
{
protected:
    std::shared_ptr<PgSession> session() const
    {
        ServerSettings settings;
        QString error;
        EXPECT_TRUE(settings.read(folder(), &error)) << error.toStdString();
        return PgSession::find(settings);
    }
    // The server's sessions of the process `pid`, once the server is done
    // ending it (which follows the program's closing by a moment).
    int serverSessions(int pid)
    {
        OtherProgram admin(folder());
        QString error;
        int n = 0;
        for (int tries = 0; tries < 500; ++tries) {
            n = admin.query(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1").arg(pid), &error)
                    .value(0)
                    .value(0)
                    .toInt();
            if (n == 0 || !error.isEmpty())
                break;
            QThread::msleep(10);
        }
        EXPECT_EQ(error, QString());
        return n;
    }
};

TEST_P(ReleaseTest, DataClosedLeaveNoSessionOrOpenFileBehind)
{
    const int keep = PgSession::idleKeep();
    PgSession::setIdleKeep(0);
    const auto keepBack = qScopeGuard([keep] { PgSession::setIdleKeep(keep); });
    const QString path = QDir(folder()).filePath(QStringLiteral("base_kasi.db"));
    int backend = 0;
    {
        Database db = withContracts(2);
        auto set = table(db);
        ASSERT_TRUE(set);
        readOk(set->moveLast());
        if (!description(engine()).inFiles) {
            ASSERT_TRUE(session());
            backend = session()->backendPid();
            EXPECT_NE(backend, 0);
        } else {
            EXPECT_TRUE(openHere(path));
        }
        // A click that closes a file and opens another keeps the session.
        {
            Database sets = open(QStringLiteral("sets.db"));
        }
        Database again = open(QStringLiteral("sets.db"));
        if (!description(engine()).inFiles) {
            EXPECT_EQ(session()->backendPid(), backend);
        }
    }
    // The click is over.
    QCoreApplication::processEvents();
    if (!description(engine()).inFiles) {
        EXPECT_FALSE(session());
        EXPECT_EQ(serverSessions(backend), 0);
    } else {
        EXPECT_FALSE(openHere(path));
    }
}

FZ_ON_BOTH_ENGINES(ReleaseTest);

// A window opened again soon after the program closed its last data of a
// server finds the tables the session read still held: its connection is
// gone, but the next find reads no table whole again.
using HeldAfterClose = ReleaseTest;

TEST_P(HeldAfterClose, TheTablesReadAreKeptForTheNextOpenWithoutTheConnection)
{
    const Criteria firms = field(QStringLiteral("Ime_Firma")).like(Pattern::contains(QStringLiteral("f")));
    int backend = 0;
    {
        Database db = withContracts(3);
        auto set = table(db);
        ASSERT_TRUE(set);
        ASSERT_EQ(set->count(firms).value(), 3);
        backend = session()->backendPid();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(serverSessions(backend), 0);
    Database db = open();
    auto set = table(db);
    ASSERT_TRUE(set && session());
    const quint64 tables = session()->caches().tablesRead();
    EXPECT_EQ(set->count(firms).value(), 3);
    EXPECT_EQ(session()->caches().tablesRead(), tables);
}

// Every click that closes the last data keeps the session again: one hold of
// it, never one a click, however busy the workstation.
TEST_P(HeldAfterClose, ClicksKeepTheSessionOnceNotOnceEach)
{
    { Database db = withContracts(1); }
    for (int click = 0; click < 3; ++click) {
        { Database db = open(); }
        QCoreApplication::processEvents();
    }
    const std::weak_ptr<PgSession> kept = session();
    ASSERT_FALSE(kept.expired());
    EXPECT_EQ(kept.use_count(), 1);
    // Keeping none lets go of those kept.
    const int keep = PgSession::idleKeep();
    PgSession::setIdleKeep(0);
    const auto keepBack = qScopeGuard([keep] { PgSession::setIdleKeep(keep); });
    EXPECT_TRUE(kept.expired());
}

FZ_ON_SERVER(HeldAfterClose);

} // namespace
