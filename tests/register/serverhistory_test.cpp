// The main window on a server whose history changed under it: a standby
// promoted while a save waited on its COMMIT, a backup recovered while the
// program ran. Ids and change-log marks of one history say nothing of
// another: a save is never told as stored from another history's answer,
// and the program reads everything again.
#include "support/harness.h"
#include "support/pgcluster.h"
#include "support/pgproxy.h"

#include "platform/db/serversettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace
{

const QString kBase = QStringLiteral("base_kasi.db");

QString storedFirm(TestProgram& p, int number)
{
    return p.sql(kBase, QStringLiteral("SELECT Ime_Firma FROM Kasi_all WHERE Number = %1").arg(number))
        .value(0)
        .value(0)
        .toString();
}

// Each click in a turn of the event loop of its own, as a user's comes.
void jumpTo(QWidget* w, int number)
{
    setText(w, "Search_dg", QString::number(number));
    click(w, "Search_dog");
    settle();
}

// The contract before the one shown found by its text, as the window's search finds it.
void findBack(QWidget* w, const QString& text)
{
    setText(w, "Find", text);
    click(w, "FindPrevious");
    settle();
}

// The folder's settings with `hosts` in place of its host, the first that
// takes writes chosen, as an administrator's server.conf with a standby.
void nameHosts(const QString& folder, const QString& hosts)
{
    ServerSettings settings;
    QString error;
    ASSERT_TRUE(settings.read(folder, &error)) << error.toStdString();
    settings.set(QStringLiteral("host"), hosts);
    settings.set(QStringLiteral("target_session_attrs"), QStringLiteral("read-write"));
    QFile f(QDir(folder).filePath(ServerSettings::fileName()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (const auto& [keyword, value] : settings.entries())
        f.write((keyword + QStringLiteral(" = ") + value + QLatin1Char('\n')).toUtf8());
}

} // namespace

class ServerHistory : public EngineTest
{
protected:
    // A cluster of the test's own with a database of two contracts that
    // `folder_` names; false when it could not be made.
    bool startServer()
    {
        server_ = PgCluster::another();
        QString error;
        if (!server_->ok() || !server_->makeServerFolder(folder_.path(), &error, &database_)) {
            ADD_FAILURE() << server_->error().toStdString() << error.toStdString();
            return false;
        }
        return server_->adminExec(database_,
                                  QStringLiteral("INSERT INTO base_kasi.kasi_all (ime_firma) VALUES ('Първа'), "
                                                 "('Втора')"),
                                  &error) ||
               (ADD_FAILURE() << error.toStdString(), false);
    }

    // One value the administrator's statement answers on `cluster`.
    QString adminValue(PgCluster& cluster, const QString& sql, std::string* failed)
    {
        QString value, error;
        if (!cluster.adminValue(database_, sql, &value, &error))
            *failed += sql.toStdString() + ": " + error.toStdString();
        return value;
    }

    std::unique_ptr<PgCluster> server_;
    QTemporaryDir folder_;
    QString database_;
};
FZ_ON_SERVER(ServerHistory);

// A save waits on its COMMIT: the primary stores it and goes down before
// the answer comes, and its standby, which had neither the save nor a
// change the workstation had read since, is promoted and hands their
// transaction ids to transactions of its own. The program reaches the new
// primary, the second host of its settings, and is told that the outcome
// is not known; the window and its searches show what the server holds.
TEST_P(ServerHistory, ASaveWaitingOnItsCommitWhileAStandbyIsPromotedIsToldAsUnknown)
{
    ASSERT_TRUE(startServer());
    QString error;
    std::unique_ptr<PgCluster> standby = server_->baseBackup(true, &error);
    ASSERT_TRUE(standby) << error.toStdString();
    PgProxy proxy(server_->socketFolder());
    ASSERT_TRUE(proxy.ok()) << proxy.error().toStdString();
    ASSERT_NO_FATAL_FAILURE(
        nameHosts(folder_.path(), proxy.listenPath() + QLatin1Char(',') + standby->socketFolder()));
    TestProgram p(folder_.path());
    QWidget* w = p.open("Servise");
    ASSERT_TRUE(w);
    ASSERT_EQ(text(w, "Number"), "2");
    ASSERT_TRUE(server_->adminExec(
        database_, QStringLiteral("UPDATE base_kasi.kasi_all SET ime_firma = 'Сменена' WHERE number = 1"), &error))
        << error.toStdString();
    findBack(w, QStringLiteral("Сменена"));
    ASSERT_EQ(text(w, "Number"), "1");
    jumpTo(w, 2);
    ASSERT_TRUE(p.messages().shown().isEmpty()) << p.messages().shown().join(" | ").toStdString();

    std::string failed;
    proxy.holdNextCommitAnswer([&] {
        const quint64 next =
            adminValue(*server_, QStringLiteral("SELECT pg_snapshot_xmax(pg_current_snapshot())::text"), &failed)
                .toULongLong();
        server_->stopNow();
        proxy.stopListening();
        QString e;
        if (!standby->restart(&e) || !standby->promote(&e)) {
            failed += e.toStdString();
            return;
        }
        for (quint64 id = 0; failed.empty() && id < next;)
            id = adminValue(*standby, QStringLiteral("SELECT pg_current_xact_id()::text"), &failed).toULongLong();
    });
    setText(w, "Ime_Firma", "Записана");
    click(w, "Update");
    ASSERT_TRUE(failed.empty()) << failed;
    EXPECT_EQ(proxy.commitAnswersDropped(), 1);
    const QStringList shown = p.messages().shown();
    ASSERT_EQ(shown.size(), 1) << shown.join(" | ").toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral(
        "прекъсна при съхраняване на записа № 2 в таблицата Kasi_all на данните base_kasi и сървърът не може "
        "да каже дали записът е съхранен. Проверете какво е съхранено, преди да запишете отново.")))
        << shown[0].toStdString();
    EXPECT_EQ(storedFirm(p, 2), "Втора");
    EXPECT_EQ(text(w, "Ime_Firma"), "Втора");
    p.messages().clear();
    findBack(w, QStringLiteral("Първа"));
    EXPECT_EQ(text(w, "Number"), "1");
    EXPECT_TRUE(p.messages().shown().isEmpty()) << p.messages().shown().join(" | ").toStdString();
}

// The server is recovered from a base backup to the moment it was taken,
// under a running workstation that had read the contracts since: on a
// timeline of its own (a point-in-time recovery), or on the old one (the
// data folder restored), where its transaction ids go on from below the
// workstation's change-log mark. The workstation's next jump and search
// show what the server holds: a contract removed after the backup is there
// again, and one renamed is found by its name as it was.
TEST_P(ServerHistory, AServerRecoveredToAnEarlierMomentIsReadAgainAtTheNextJump)
{
    for (const bool newTimeline : {true, false}) {
        SCOPED_TRACE(newTimeline ? "point-in-time recovery" : "data folder restored");
        ASSERT_TRUE(startServer());
        TestProgram p(folder_.path());
        QWidget* w = p.open("Servise");
        ASSERT_TRUE(w);
        jumpTo(w, 1);
        ASSERT_EQ(text(w, "Number"), "1");

        QString error;
        std::unique_ptr<PgCluster> backup = server_->baseBackup(false, &error);
        ASSERT_TRUE(backup) << error.toStdString();
        // After the backup another workstation removes contract 2 and
        // renames contract 1, and the server goes on giving ids; the
        // workstation reads the log.
        ASSERT_TRUE(server_->adminExec(database_,
                                       QStringLiteral("DELETE FROM base_kasi.kasi_all WHERE number = 2; UPDATE "
                                                      "base_kasi.kasi_all SET ime_firma = 'Сменена' WHERE number = 1"),
                                       &error))
            << error.toStdString();
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(server_->adminExec(database_, QStringLiteral("SELECT pg_current_xact_id()"), &error));
        jumpTo(w, 1);
        ASSERT_EQ(text(w, "Ime_Firma"), "Сменена");
        findBack(w, QStringLiteral("Сменена"));
        jumpTo(w, 2);
        ASSERT_EQ(text(w, "Number"), "1");

        ASSERT_TRUE(server_->recoverFrom(*backup, newTimeline, &error)) << error.toStdString();
        p.messages().clear();
        // The first click after the restart may meet the session that the
        // server ended; the next one connects again.
        jumpTo(w, 2);
        if (text(w, "Number") != "2") {
            ASSERT_EQ(p.messages().shown().size(), 1);
            p.messages().clear();
            jumpTo(w, 2);
        }
        EXPECT_EQ(text(w, "Number"), "2");
        EXPECT_EQ(text(w, "Ime_Firma"), "Втора");
        findBack(w, QStringLiteral("Първа"));
        EXPECT_EQ(text(w, "Number"), "1");
        EXPECT_TRUE(p.messages().shown().isEmpty()) << p.messages().shown().join(" | ").toStdString();
    }
}
