// What only a server has: its sessions, its roles and the settings file that
// names it. Each fault is one message naming the server, never a password,
// and the next click works once the fault is gone.
#include "dbfixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace
{

void writeSettings(const QString& folder, const QByteArray& text)
{
    QFile f(QDir(folder).filePath(ServerSettings::fileName()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

QString serverName()
{
    return PgCluster::instance().socketFolder() + QStringLiteral(":5432");
}

} // namespace

class ServerTest : public DbFixture
{
protected:
    // Ends every session of the program on the test's database, as a
    // restarted server or a cut network does.
    void endSessions()
    {
        QString error;
        ASSERT_TRUE(PgCluster::instance().adminExec(
            QStringLiteral("postgres"),
            QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '%1'")
                .arg(database()),
            &error))
            << error.toStdString();
    }

    QString database() const
    {
        ServerSettings settings;
        QString error;
        EXPECT_TRUE(settings.read(folder(), &error));
        return settings.value(QStringLiteral("dbname"));
    }
};

TEST_P(ServerTest, ALostSessionIsOneFailureNamingTheServerThenTheNextReadConnectsAgain)
{
    Database db = withContracts(2);
    auto set = table(db);
    ASSERT_TRUE(set);
    endSessions();
    EXPECT_FALSE(set->moveNext());
    EXPECT_EQ(set->errorText(),
              QStringLiteral("Връзката със сървъра %1 е прекъсната и данните base_kasi не могат да бъдат прочетени.")
                  .arg(serverName()));
    EXPECT_EQ(set->value(QStringLiteral("Number")).toLongLong(), 1); // where it was
    EXPECT_TRUE(set->moveNext());
    EXPECT_EQ(set->value(QStringLiteral("Ime_Firma")).toString(), QStringLiteral("F2"));
}

// A click that shows a record reads it from the server once; another
// workstation's change shows from the next turn of the event loop on, and
// the program's own writes at once.
TEST_P(ServerTest, ARecordIsReadOncePerClickAndAnotherWorkstationsChangeShowsAtTheNext)
{
    Database db = withContracts(2);
    auto set = table(db);
    ASSERT_TRUE(set);
    const QStringList fields = {QStringLiteral("Ime_Firma"), QStringLiteral("Number"), QStringLiteral("mol"),
                                QStringLiteral("bulst"), QStringLiteral("phyn")};
    EXPECT_EQ(set->value(QStringLiteral("Ime_Firma")), QStringLiteral("F1")); // its statement made ready
    readOk(set->moveNext());
    const quint64 before = PgSession::programRoundTrips();
    for (const QString& f : fields)
        set->value(f);
    EXPECT_EQ(set->rowValues(fields).value(0), QStringLiteral("F2"));
    EXPECT_EQ(PgSession::programRoundTrips() - before, 1u);

    QString error;
    ASSERT_TRUE(PgCluster::instance().adminExec(
        database(), QStringLiteral("UPDATE base_kasi.kasi_all SET ime_firma = 'Чужда' WHERE number = 2"), &error))
        << error.toStdString();
    EXPECT_EQ(set->value(QStringLiteral("Ime_Firma")), QStringLiteral("F2")); // the same click
    QCoreApplication::processEvents();
    EXPECT_EQ(set->value(QStringLiteral("Ime_Firma")), QStringLiteral("Чужда"));

    sql(db, QStringLiteral("UPDATE Kasi_all SET Ime_Firma = 'Своя' WHERE Number = 2"));
    EXPECT_EQ(set->value(QStringLiteral("Ime_Firma")), QStringLiteral("Своя"));
}

// The session lost in the middle of a click's transaction: nothing of the
// click is stored, even by statements that come after the loss, and the
// next click stores.
TEST_P(ServerTest, ASessionLostInsideATransactionStoresNothingOfTheClick)
{
    Database db = withContracts(2);
    auto set = table(db);
    ASSERT_TRUE(set);
    const QString lost =
        QStringLiteral("Връзката със сървъра %1 е прекъсната при запис в данните base_kasi. Записът не е съхранен.")
            .arg(serverName());
    {
        Transaction t(*set);
        ASSERT_TRUE(t.begun());
        ASSERT_TRUE(set->edit());
        set->setValue(QStringLiteral("Ime_Firma"), QStringLiteral("Първа"));
        ASSERT_TRUE(set->update());
        endSessions();
        set->addNew();
        set->setValue(QStringLiteral("Ime_Firma"), QStringLiteral("Втора"));
        EXPECT_FALSE(set->update());
        EXPECT_EQ(set->errorText(), lost);
        set->cancelUpdate();
        set->addNew();
        set->setValue(QStringLiteral("Ime_Firma"), QStringLiteral("Трета"));
        EXPECT_FALSE(set->update()); // never outside the transaction
        EXPECT_FALSE(t.commit());
        EXPECT_EQ(t.errorText(), lost);
    }
    set->cancelUpdate();
    EXPECT_EQ(db.query(QStringLiteral("SELECT Ime_Firma FROM Kasi_all ORDER BY Number")),
              (QVector<QVector<QVariant>>{{QStringLiteral("F1")}, {QStringLiteral("F2")}}));
    Transaction again(*set);
    ASSERT_TRUE(again.begun()) << again.errorText().toStdString();
    set->addNew();
    set->setValue(QStringLiteral("Ime_Firma"), QStringLiteral("Нова"));
    ASSERT_TRUE(set->update());
    EXPECT_TRUE(again.commit());
    EXPECT_EQ(db.query(QStringLiteral("SELECT count(*) FROM Kasi_all"))[0][0].toInt(), 3);
}

// A text the server's fields cannot hold as it is (a NUL character) is
// refused whole, never cut short.
TEST_P(ServerTest, ATextTheServerCannotHoldIsRefusedNotCut)
{
    Database db = withContracts(1);
    auto set = table(db);
    ASSERT_TRUE(set->edit());
    set->setValue(QStringLiteral("Ime_Firma"), QStringLiteral("до") + QChar(0) + QStringLiteral("след"));
    EXPECT_FALSE(set->update());
    EXPECT_EQ(set->errorText(),
              QStringLiteral("Стойностите не отговарят на полетата на таблицата Kasi_all %1. Записът не е съхранен.")
                  .arg(inPlace()));
    set->cancelUpdate();
    EXPECT_EQ(set->value(QStringLiteral("Ime_Firma")).toString(), QStringLiteral("F1"));
}

// A folder's settings file: what it may not hold is refused with a text
// naming the file and the line, and a server that cannot be reached, a
// database or user it does not have, are one message naming the server.
TEST_P(ServerTest, TheSettingsFileAndTheServerItNamesAreCheckedAtOpening)
{
    const QString file = QDir(folder()).filePath(ServerSettings::fileName());
    const QString socket = PgCluster::instance().socketFolder();
    QString error;
    ASSERT_TRUE(PgCluster::instance().adminExec(QStringLiteral("postgres"),
                                                QStringLiteral("CREATE ROLE fz_nobody LOGIN"), &error) ||
                error.contains(QStringLiteral("already exists")))
        << error.toStdString();
    struct Case {
        const char* name;
        QByteArray settings;
        QString expected;
    };
    const Case cases[] = {
        {"password", "host = x\npassword = тайна\n",
         QStringLiteral("Файлът %1 не може да съдържа парола (ред 2): паролата се пази във файла ~/.pgpass или "
                        "във файла на услугата.")
             .arg(file)},
        {"unknown keyword", "host = x\noptions = -c search_path=public\n",
         QStringLiteral("Ред 2 на файла %1: непозната настройка options.").arg(file)},
        {"no keyword", "# only a comment\n", QStringLiteral("Файлът %1 не посочва сървър.").arg(file)},
        {"not a setting", "host\n", QStringLiteral("Ред 1 на файла %1 не е от вида „име = стойност“.").arg(file)},
        {"unreachable", "host = /nonexistent/fiscora\nport = 5999\ndbname = fz\n",
         QStringLiteral("Няма връзка със сървъра /nonexistent/fiscora:5999.")},
        {"no database", QStringLiteral("host = %1\nport = 5432\nuser = fz_admin\ndbname = nosuch\n").arg(socket).toUtf8(),
         QStringLiteral("Базата данни не съществува на сървъра %1.").arg(serverName())},
        {"no user", QStringLiteral("host = %1\nport = 5432\nuser = nosuch\ndbname = %2\n").arg(socket, database()).toUtf8(),
         QStringLiteral("Сървърът %1 не допуска този потребител.").arg(serverName())},
        {"no rights", QStringLiteral("host = %1\nport = 5432\nuser = fz_nobody\ndbname = %2\n").arg(socket, database()).toUtf8(),
         QStringLiteral("Потребителят няма права за данните base_kasi на сървъра %1.").arg(serverName())},
    };
    // Written by a Windows editor: a UTF-8 mark and CR LF line ends.
    writeSettings(folder(), QStringLiteral("\xEF\xBB\xBFhost = %1\r\nport = 5432\r\nuser = fz_admin\r\ndbname = %2\r\n")
                                .arg(socket, database())
                                .toLatin1());
    {
        Database db;
        EXPECT_TRUE(db.open(folder(), QStringLiteral("base_kasi.db"))) << db.errorText().toStdString();
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeSettings(folder(), c.settings);
        Database db;
        EXPECT_FALSE(db.open(folder(), QStringLiteral("base_kasi.db")));
        EXPECT_EQ(db.errorText(), c.expected);
        EXPECT_FALSE(db.errorText().contains(QStringLiteral("тайна")));
        EXPECT_EQ(db.openTable(QStringLiteral("Kasi_all")), nullptr);
    }
}

// A session that failed its start-up check (the data file's schema gone,
// or its change log, when the lost session opened again) is told by that
// cause, as a fresh start tells it, and closed: once the schema is back,
// the next read opens and checks afresh, and holds the workstations' lock
// as every session of a workstation does.
TEST_P(ServerTest, ASessionThatFailedItsCheckIsCheckedAgainAtTheNextUse)
{
    Database db = withContracts(2);
    auto set = table(db);
    ASSERT_TRUE(set);
    auto admin = [this](const QString& sql) {
        QString error;
        ASSERT_TRUE(PgCluster::instance().adminExec(database(), sql, &error)) << error.toStdString();
    };
    struct Case {
        QString away, back;
        QString told;
    };
    const Case cases[] = {
        {QStringLiteral("ALTER SCHEMA base_kasi RENAME TO base_kasi_away"),
         QStringLiteral("ALTER SCHEMA base_kasi_away RENAME TO base_kasi"),
         QStringLiteral("Данните base_kasi липсват на сървъра %1.").arg(serverName())},
        {QStringLiteral("ALTER TABLE base_kasi.fz_changes RENAME TO fz_away"),
         QStringLiteral("ALTER TABLE base_kasi.fz_away RENAME TO fz_changes"),
         QStringLiteral("В данните base_kasi на сървъра %1 липсва дневникът на промените").arg(serverName())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.away.toStdString());
        endSessions();
        admin(c.away);
        EXPECT_FALSE(set->moveNext()); // the session is found lost
        QCoreApplication::processEvents();
        EXPECT_FALSE(set->moveNext()); // it opens again and fails its check
        EXPECT_TRUE(set->errorText().startsWith(c.told)) << set->errorText().toStdString();
        EXPECT_FALSE(set->edit()); // it reads the row
        EXPECT_TRUE(set->errorText().startsWith(c.told)) << set->errorText().toStdString();
        set->addNew(); // a save
        set->setValue(QStringLiteral("Ime_Firma"), QStringLiteral("F9"));
        EXPECT_FALSE(set->update());
        EXPECT_TRUE(set->errorText().startsWith(c.told)) << set->errorText().toStdString();
        EXPECT_TRUE(set->errorText().endsWith(QStringLiteral("Записът не е съхранен."))) << set->errorText().toStdString();
        set->cancelUpdate();
        {
            ServerSettings settings; // a fresh start, a session of its own, says the same
            QString error;
            ASSERT_TRUE(settings.read(folder(), &error));
            EXPECT_FALSE(PgConnection::openOwn(settings, QStringLiteral("base_kasi"), &error));
            EXPECT_TRUE(error.startsWith(c.told)) << error.toStdString();
            EXPECT_EQ(set->errorText(), error + QStringLiteral(" Записът не е съхранен."));
        }
        admin(c.back);
        QCoreApplication::processEvents();
        readOk(set->moveNext());
    }
    ServerSettings settings;
    QString error;
    ASSERT_TRUE(settings.read(folder(), &error));
    const auto session = PgConnection::open(settings, QStringLiteral("base_kasi"), &error);
    ASSERT_TRUE(session) << error.toStdString();
    OtherProgram other(folder());
    const auto held = other.query(
        QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND classid = %1 AND objid = 0 AND "
                       "mode = 'ShareLock' AND pid = %2")
            .arg(PgConnection::workstationsLockKey)
            .arg(session->backendPid()),
        &error);
    EXPECT_EQ(held.value(0).value(0).toInt(), 1) << error.toStdString();
}

FZ_ON_SERVER(ServerTest);
