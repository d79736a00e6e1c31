// The main window on a server when the network or the server fails the
// user: a save the server stored is never told as lost, and a start or a
// save refused for a cause the user can mend says what to do.
#include "support/faults.h"
#include "support/harness.h"
#include "support/pgcluster.h"
#include "support/pgproxy.h"

#include "platform/db/database.h"
#include "platform/db/postgres/pgconnection.h"
#include "platform/db/serversettings.h"

#include <libpq-fe.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace
{

const QString kBase = QStringLiteral("base_kasi.db");

int contracts(TestProgram& p)
{
    return p.sql(kBase, QStringLiteral("SELECT count(*) FROM Kasi_all")).value(0).value(0).toInt();
}

QString storedFirm(TestProgram& p, int number)
{
    return p.sql(kBase, QStringLiteral("SELECT Ime_Firma FROM Kasi_all WHERE Number = %1").arg(number))
        .value(0)
        .value(0)
        .toString();
}

// Every program the test starts reaches the cluster through `proxy`.
class Routed
{
public:
    explicit Routed(const PgProxy& proxy) { PgCluster::instance().routeThrough(proxy.host(), proxy.port()); }
    ~Routed() { PgCluster::instance().routeThrough(QString(), 0); }
};

void writeSettings(const QString& folder, const QString& text)
{
    QFile f(QDir(folder).filePath(ServerSettings::fileName()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

} // namespace

class LostCommitAnswer : public EngineTest
{
protected:
    // The main window on the second of two contracts; nullptr when it failed.
    QWidget* onSecondContract(TestProgram& p)
    {
        EXPECT_TRUE(proxy_.ok()) << proxy_.error().toStdString();
        p.sql(kBase, QStringLiteral("INSERT INTO Kasi_all (Ime_Firma) VALUES ('Първа'), ('Втора')"));
        QWidget* w = p.open("Servise");
        return w && text(w, "Number") == "2" && proxy_.ok() ? w : nullptr;
    }

    PgProxy proxy_{PgCluster::instance().socketFolder()};
    Routed routed_{proxy_};
};
FZ_ON_SERVER(LostCommitAnswer);

// The server stored the contract and the answer never came: the window
// says nothing of a failure and shows the stored contract, so a second
// click stores the same contract again, never a second one.
TEST_P(LostCommitAnswer, ASaveOrAnAddTheServerStoredIsShownAsStored)
{
    TestProgram p;
    QWidget* w = onSecondContract(p);
    ASSERT_NE(w, nullptr);

    setText(w, "Ime_Firma", "Сменена");
    proxy_.dropNextCommitAnswer();
    click(w, "Update");
    EXPECT_EQ(proxy_.commitAnswersDropped(), 1);
    EXPECT_TRUE(p.messages().shown().isEmpty()) << p.messages().shown().join(" | ").toStdString();
    EXPECT_EQ(storedFirm(p, 2), "Сменена");
    click(w, "Update");
    EXPECT_EQ(contracts(p), 2);

    proxy_.dropNextCommitAnswer();
    click(w, "AddNew");
    EXPECT_EQ(proxy_.commitAnswersDropped(), 2);
    EXPECT_TRUE(p.messages().shown().isEmpty()) << p.messages().shown().join(" | ").toStdString();
    EXPECT_EQ(text(w, "Number"), "3");
    EXPECT_EQ(contracts(p), 3);
    // The user, told nothing went wrong, fills the new contract and saves.
    setText(w, "Ime_Firma", "Нова");
    click(w, "Update");
    EXPECT_TRUE(p.messages().shown().isEmpty()) << p.messages().shown().join(" | ").toStdString();
    EXPECT_EQ(contracts(p), 3);
    EXPECT_EQ(storedFirm(p, 3), "Нова");
}

// The server cannot be asked after the answer was lost (every session that
// asks is ended as it asks, for as long as the program asks again): the
// message says that the outcome is not known and names the contract, and
// the window shows the one the server holds.
TEST_P(LostCommitAnswer, AnOutcomeTheServerCannotTellIsToldAsUnknownNamingTheRecord)
{
    TestProgram p;
    QWidget* w = onSecondContract(p);
    ASSERT_NE(w, nullptr);
    const BusyWait soon(100);
    static bool committed = false;
    committed = false;
    PgSession::setProgramStatementHook([](const PgConnection& session, const char* sql) {
        const bool check = QByteArray(sql).contains("pg_xact_status");
        if (QByteArray(sql) == "COMMIT") {
            committed = true;
        } else if (committed && check) {
            QString e;
            PgCluster::instance().adminExec(
                QStringLiteral("postgres"),
                QStringLiteral("SELECT pg_terminate_backend(%1, 60000)").arg(session.backendPid()), &e);
        }
    });
    proxy_.dropNextCommitAnswer();
    click(w, "AddNew");
    PgSession::setProgramStatementHook(nullptr);
    committed = false;
    EXPECT_EQ(p.messages().shown(),
              QStringList{QStringLiteral(
                              "Връзката със сървъра %1:%2 прекъсна при съхраняване на записа № 3 в таблицата "
                              "Kasi_all на данните base_kasi и сървърът не може да каже дали записът е "
                              "съхранен. Проверете какво е съхранено, преди да запишете отново.")
                              .arg(proxy_.host())
                              .arg(proxy_.port())});
    EXPECT_EQ(contracts(p), 3);
    EXPECT_EQ(text(w, "Number"), "3");
}

// The connection drops as the program sends COMMIT, and the COMMIT reaches
// the server only later: meanwhile the server answers "in progress", and the
// program asks again for as long as a write waits. Stored within that wait
// is a save told as none other; past it the outcome is not known, never
// "not stored", and the server may still store it.
TEST_P(LostCommitAnswer, ACommitThatReachesTheServerLateIsAskedAfterWhileInProgress)
{
    for (const bool withinTheWait : {true, false}) {
        SCOPED_TRACE(withinTheWait ? "stored within the wait" : "stored after it");
        const BusyWait wait(withinTheWait ? 30000 : 300);
        TestProgram p;
        QWidget* w = onSecondContract(p);
        ASSERT_NE(w, nullptr);
        setText(w, "Ime_Firma", "Сменена");
        proxy_.dropClientAtNextCommit(withinTheWait);
        click(w, "Update");
        ASSERT_EQ(proxy_.commitsHeld(), withinTheWait ? 1 : 2);
        if (withinTheWait) {
            EXPECT_EQ(proxy_.commitsForwarded(), 1);
            EXPECT_TRUE(p.messages().shown().isEmpty()) << p.messages().shown().join(" | ").toStdString();
            EXPECT_EQ(storedFirm(p, 2), "Сменена");
            continue;
        }
        EXPECT_EQ(p.messages().shown(),
                  QStringList{QStringLiteral("Връзката със сървъра %1:%2 прекъсна при съхраняване на записа № 2 в "
                                             "таблицата Kasi_all на данните base_kasi и сървърът не може да каже "
                                             "дали записът е съхранен. Проверете какво е съхранено, преди да "
                                             "запишете отново.")
                                  .arg(proxy_.host())
                                  .arg(proxy_.port())});
        proxy_.forwardHeldCommit();
        for (int i = 0; i < 12000 && storedFirm(p, 2) != "Сменена"; ++i)
            QThread::msleep(5);
        EXPECT_EQ(storedFirm(p, 2), "Сменена");
    }
}

// A start or a save refused for a cause the user can mend is told as that
// cause, with what to do.
class ServerRefusals : public EngineTest
{
};
FZ_ON_SERVER(ServerRefusals);

// No password reached the server: the password file is missing, or libpq
// would not read it because others may; never "a wrong password".
TEST_P(ServerRefusals, APasswordFileThatIsMissingOrOpenToOthersIsToldAsSuch)
{
    const QString role = QStringLiteral("fz_pgpass");
    QString error;
    ASSERT_TRUE(PgCluster::instance().adminExec(
                    QStringLiteral("postgres"),
                    QStringLiteral("CREATE ROLE %1 LOGIN SUPERUSER PASSWORD 'тайна-1'").arg(role), &error) ||
                error.contains(QStringLiteral("already exists")))
        << error.toStdString();
    ASSERT_TRUE(PgCluster::instance().requirePassword(role, &error)) << error.toStdString();
    QTemporaryDir home;
    const QString pgpass = QDir(home.path()).filePath(QStringLiteral(".pgpass"));
    const QByteArray before = qgetenv("PGPASSFILE");
    qputenv("PGPASSFILE", QFile::encodeName(pgpass));

    QTemporaryDir dir;
    QString database;
    ASSERT_TRUE(PgCluster::instance().makeServerFolder(dir.path(), &error, &database)) << error.toStdString();
    const QString server = PgCluster::instance().socketFolder() + QStringLiteral(":5432");
    writeSettings(dir.path(), QStringLiteral("host = %1\nport = 5432\ndbname = %2\nuser = %3\n")
                                  .arg(PgCluster::instance().socketFolder(), database, role));
    struct Case {
        const char* name;
        QFile::Permissions mode; // no file when empty
        QString expected;
        QString user = QStringLiteral("fz_pgpass"); // whose line the file holds
    };
    const Case cases[] = {
        {"missing",
         {},
         QStringLiteral(
             "Сървърът %1 иска парола за потребителя %2, а файлът с пароли %3 липсва. Запишете в него ред "
             "„сървър:порт:база:потребител:парола“ и му дайте права само за собственика (chmod 600 %3).")
             .arg(server, role, pgpass)},
        {"open to the group", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup,
         QStringLiteral(
             "Сървърът %1 иска парола за потребителя %2, а файлът с пароли %3 не се чете, защото е "
             "достъпен и за други потребители. Дайте му права само за собственика: chmod 600 %3.")
             .arg(server, role, pgpass)},
        {"no line for the user", QFile::ReadOwner | QFile::WriteOwner,
         QStringLiteral("Във файла с пароли %3 няма парола за сървъра %1 и потребителя %2. Добавете ред "
                        "„сървър:порт:база:потребител:парола“; файлът трябва да е с права 600.")
             .arg(server, role, pgpass),
         QStringLiteral("fz_another")},
        {"mode 600", QFile::ReadOwner | QFile::WriteOwner, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(pgpass);
        if (c.mode) {
            QFile f(pgpass);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QStringLiteral("*:*:*:%1:тайна-1\n").arg(c.user).toUtf8());
            f.close();
            ASSERT_TRUE(f.setPermissions(c.mode));
        }
        TestProgram p(dir.path());
        QWidget* w = p.open("Servise");
        if (c.expected.isEmpty()) {
            EXPECT_NE(w, nullptr);
            EXPECT_TRUE(p.messages().shown().isEmpty()) << p.messages().shown().join(" | ").toStdString();
        } else {
            EXPECT_EQ(w, nullptr);
            EXPECT_EQ(p.messages().shown(), QStringList{c.expected});
        }
    }
    if (before.isNull())
        qunsetenv("PGPASSFILE");
    else
        qputenv("PGPASSFILE", before);
    PgCluster::instance().dropDatabase(database, &error);
}

// sslmode = require and a server without TLS (the test cluster has none):
// told as such, not as a server that cannot be reached. libpq asks for TLS
// over TCP only, so the program reaches the cluster through a proxy on
// 127.0.0.1.
TEST_P(ServerRefusals, AnEncryptionTheServerDoesNotOfferIsToldAsSuch)
{
    PgProxy tcp(PgCluster::instance().socketFolder(), 5432, PgProxy::Listen::Tcp);
    ASSERT_TRUE(tcp.ok()) << tcp.error().toStdString();
    QTemporaryDir dir;
    QString error, database;
    ASSERT_TRUE(PgCluster::instance().makeServerFolder(dir.path(), &error, &database)) << error.toStdString();
    // The same server with sslmode = prefer is reached.
    const QString refused =
        QStringLiteral("Сървърът 127.0.0.1:%1 не предлага шифрована връзка, а настройката sslmode = "
                       "require изисква такава. Включете шифроването на сървъра (ssl = on) или "
                       "променете настройката sslmode.")
            .arg(tcp.port());
    for (const char* mode : {"require", "prefer"}) {
        SCOPED_TRACE(mode);
        writeSettings(
            dir.path(),
            QStringLiteral("host = 127.0.0.1\nport = %1\ndbname = %2\nuser = fz_admin\nsslmode = %3\n")
                .arg(tcp.port())
                .arg(database, QLatin1String(mode)));
        TestProgram p(dir.path());
        const bool required = qstrcmp(mode, "require") == 0;
        EXPECT_EQ(p.open("Servise") != nullptr, !required);
        EXPECT_EQ(p.messages().shown(), required ? QStringList{refused} : QStringList{});
    }
    PgCluster::instance().dropDatabase(database, &error);
}

// A save whose contract another workstation holds past the wait, or whose
// session the server ended, stored nothing and says so as on files.
TEST_P(ServerRefusals, ASaveThatMetAHoldOrALostSessionSaysItWasNotStored)
{
    TestProgram p;
    p.sql(kBase, QStringLiteral("INSERT INTO Kasi_all (Ime_Firma) VALUES ('Първа'), ('Втора')"));
    QWidget* w = p.open("Servise");
    ASSERT_NE(w, nullptr);
    ServerSettings settings;
    QString error;
    ASSERT_TRUE(settings.read(p.folder(), &error));
    const QString database = settings.value(QStringLiteral("dbname"));
    const QString server = PgCluster::instance().socketFolder() + QStringLiteral(":5432");
    PgSession::setLockWait(200);

    // Another workstation holds contract 2 inside its own transaction.
    PGconn* other = PQconnectdb(PgCluster::instance().adminConnection(database).toUtf8().constData());
    ASSERT_EQ(PQstatus(other), CONNECTION_OK);
    PQclear(PQexec(other, "BEGIN"));
    PQclear(PQexec(other, "SELECT 1 FROM base_kasi.kasi_all WHERE number = 2 FOR UPDATE"));
    setText(w, "Ime_Firma", "Сменена");
    click(w, "Update");
    EXPECT_EQ(
        p.messages().shown(),
        QStringList{QStringLiteral("Данните base_kasi на сървъра %1 са заети от друга програма. Записът не е "
                                   "съхранен.")
                        .arg(server)});
    PQclear(PQexec(other, "ROLLBACK"));
    PQfinish(other);
    EXPECT_EQ(storedFirm(p, 2), "Втора");

    const QString lost =
        QStringLiteral("Връзката със сървъра %1 е прекъсната при запис в данните base_kasi. Записът "
                       "не е съхранен.")
            .arg(server);
    // The server restarted since the last click.
    p.messages().clear();
    ASSERT_TRUE(PgCluster::instance().adminExec(
        QStringLiteral("postgres"),
        QStringLiteral(
            "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '%1' AND pid <> "
            "pg_backend_pid()")
            .arg(database),
        &error))
        << error.toStdString();
    click(w, "Update");
    EXPECT_EQ(p.messages().shown(), QStringList{lost});
    EXPECT_EQ(storedFirm(p, 2), "Втора");

    // The server ends the program's session inside the save, as a restart
    // does: at the first statement after the save's BEGIN.
    p.messages().clear();
    {
        ServerFaults faults;
        click(w, "Refr");
        setText(w, "Ime_Firma", "Сменена");
        faults.countAll();
        click(w, "Update");
        const QStringList sent = faults.statements(QStringLiteral("base_kasi"));
        int at = 0;
        while (at < sent.size() && !sent[at].startsWith(QLatin1String("BEGIN")))
            ++at;
        ASSERT_LT(at + 1, sent.size()) << sent.join(" | ").toStdString();
        p.sql(kBase, QStringLiteral("UPDATE Kasi_all SET Ime_Firma = 'Втора' WHERE Number = 2"));
        click(w, "Refr");
        setText(w, "Ime_Firma", "Сменена");
        p.messages().clear();
        faults.watch(QStringLiteral("base_kasi"), at + 2, ServerFaults::Fault::Lost);
        click(w, "Update");
        EXPECT_TRUE(faults.made());
    }
    EXPECT_EQ(p.messages().shown(), QStringList{lost});
    EXPECT_EQ(storedFirm(p, 2), "Втора");
    PgSession::setLockWait(3000);

    p.messages().clear();
    click(w, "Update");
    EXPECT_TRUE(p.messages().shown().isEmpty()) << p.messages().shown().join(" | ").toStdString();
    EXPECT_EQ(storedFirm(p, 2), "Сменена");
}
