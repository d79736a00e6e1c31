// A server that refuses a workstation, or takes no writes, says why and
// what to do: the password file's line whose password it did not take, no
// more connections, a read-only server; of several servers in the settings,
// the one that refused or each one tried, never the list joined.
#include "dbfixture.h"

#include "platform/db/postgres/pgsession.h"

#include <libpq-fe.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

namespace
{

QString socketFolder()
{
    return PgCluster::instance().socketFolder();
}

QString serverName()
{
    return socketFolder() + QStringLiteral(":5432");
}

void writeSettings(const QString& folder, const QString& text)
{
    QFile f(QDir(folder).filePath(ServerSettings::fileName()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

void admin(const QString& database, const QString& sql)
{
    QString error;
    ASSERT_TRUE(PgCluster::instance().adminExec(database, sql, &error)) << error.toStdString();
}

// A role that logs in with its password only, and may do anything.
void makePasswordRole(const QString& role, const QString& password)
{
    QString error;
    ASSERT_TRUE(PgCluster::instance().adminExec(
                    QStringLiteral("postgres"),
                    QStringLiteral("CREATE ROLE %1 LOGIN SUPERUSER PASSWORD '%2'").arg(role, password), &error) ||
                error.contains(QStringLiteral("already exists")))
        << error.toStdString();
    ASSERT_TRUE(PgCluster::instance().requirePassword(role, &error)) << error.toStdString();
}

// An environment variable set for the scope of a test.
class Setenv
{
public:
    Setenv(const char* name, const QByteArray& value) : name_(name), before_(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~Setenv()
    {
        if (before_.isNull())
            qunsetenv(name_);
        else
            qputenv(name_, before_);
    }

private:
    const char* name_;
    QByteArray before_;
};

} // namespace

class ServerRefusal : public DbFixture
{
protected:
    QString database() const
    {
        ServerSettings settings;
        QString error;
        EXPECT_TRUE(settings.read(folder(), &error));
        return settings.value(QStringLiteral("dbname"));
    }
    // The error of opening the folder's base_kasi.db, empty when it opened.
    QString openingError()
    {
        QString error;
        {
            Database db;
            if (!db.open(folder(), QStringLiteral("base_kasi.db")))
                error = db.errorText();
        }
        // The next opening connects afresh, as the next start does.
        PgSession::disconnectIdle();
        return error;
    }
};

// A password the server did not take points to the line of the password
// file it came from, or, with none there, to the line to write; the same
// with two servers in the settings, naming the one that refused.
TEST_P(ServerRefusal, AWrongPasswordPointsToItsLineOfThePasswordFile)
{
    const QString role = QStringLiteral("fz_pwline");
    makePasswordRole(role, QStringLiteral("вярна"));
    QTemporaryDir home;
    const QString pgpass = QDir(home.path()).filePath(QStringLiteral(".pgpass"));
    Setenv passfile("PGPASSFILE", QFile::encodeName(pgpass));
    const QString db = database();
    const QString socket = socketFolder();
    struct Case {
        const char* name;
        QString hosts, ports, lines, expected;
    };
    const QString ownLine = QStringLiteral("%1:5432:%2:%3:").arg(QString(socket).replace(QLatin1Char(':'), QStringLiteral("\\:")), db, role);
    const Case cases[] = {
        {"the third line fits", socket, QStringLiteral("5432"),
         QStringLiteral("# the firm's servers\nother:5432:*:%1:друга\n*:*:%2:%1:грешна\n*:*:*:%1:вярна\n").arg(role, db),
         QStringLiteral("Сървърът %1 не прие паролата на потребителя %2 от ред 3 на файла с пароли %3 "
                        "(„*:*:%4:%2:…“). Поправете паролата в този ред (или я сменете на сървъра) и "
                        "стартирайте програмата отново.")
             .arg(serverName(), role, pgpass, db)},
        {"of two servers, the one that refused", QStringLiteral("/nonexistent/fz,") + socket,
         QStringLiteral("5999,5432"), ownLine + QStringLiteral("грешна\n"),
         QStringLiteral("Сървърът %1 не прие паролата на потребителя %2 от ред 1 на файла с пароли %3 "
                        "(„%4…“). Поправете паролата в този ред (или я сменете на сървъра) и "
                        "стартирайте програмата отново.")
             .arg(serverName(), role, pgpass, ownLine)},
        {"the right password", socket, QStringLiteral("5432"), ownLine + QStringLiteral("вярна\n"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(pgpass);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.lines.toUtf8());
        f.close();
        ASSERT_TRUE(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        writeSettings(folder(), QStringLiteral("host = %1\nport = %2\ndbname = %3\nuser = %4\n")
                                    .arg(c.hosts, c.ports, db, role));
        EXPECT_EQ(openingError(), c.expected);
    }
    // A password from elsewhere (PGPASSWORD) with no line for it: the line
    // to write.
    Setenv password("PGPASSWORD", "грешна");
    QFile::remove(pgpass);
    writeSettings(folder(), QStringLiteral("host = %1\nport = 5432\ndbname = %2\nuser = %3\n").arg(socket, db, role));
    EXPECT_EQ(openingError(),
              QStringLiteral("Сървърът %1 не прие паролата на потребителя %2. Запишете вярната парола във файла "
                             "с пароли %3 на ред „%4:5432:%5:%2:парола“ (с права 600) и стартирайте "
                             "програмата отново.")
                  .arg(serverName(), role, pgpass, socket, db));
}

// Every connection the server allows is taken: by all its clients, or by
// the role's own limit. Told as such, and the next start goes through once
// one is free.
TEST_P(ServerRefusal, AServerThatTakesNoMoreConnectionsSaysSo)
{
    const QString full =
        QStringLiteral("Сървърът %1 не приема повече връзки: заети са всички, които позволява "
                       "(max_connections или ограничението на потребителя). Затворете програмата там, "
                       "където не се ползва, или помолете администратора на сървъра да позволи повече "
                       "връзки, и стартирайте програмата отново.")
            .arg(serverName());
    {
        // max_connections: the administrator's sessions take every slot.
        std::vector<PGconn*> taken;
        const QByteArray admin = PgCluster::instance().adminConnection(QStringLiteral("postgres")).toUtf8();
        for (int i = 0; i < 200; ++i) {
            PGconn* c = PQconnectdb(admin.constData());
            if (PQstatus(c) != CONNECTION_OK) {
                PQfinish(c);
                break;
            }
            taken.push_back(c);
        }
        ASSERT_LT(taken.size(), 200u);
        EXPECT_EQ(openingError(), full);
        for (PGconn* c : taken)
            PQfinish(c);
    }
    EXPECT_EQ(openingError(), QString());
    // The role's own limit.
    admin(QStringLiteral("postgres"), QStringLiteral("CREATE ROLE fz_limited LOGIN CONNECTION LIMIT 0"));
    writeSettings(folder(),
                  QStringLiteral("host = %1\nport = 5432\ndbname = %2\nuser = fz_limited\n").arg(socketFolder(), database()));
    EXPECT_EQ(openingError(), full);
    admin(QStringLiteral("postgres"), QStringLiteral("DROP ROLE fz_limited"));
}

// A database the server keeps read-only: the save says so and what to do,
// and with target_session_attrs = read-write the start does; of two
// servers, the one reached is named.
TEST_P(ServerRefusal, AReadOnlyServerSaysSo)
{
    const QString db = database();
    admin(QStringLiteral("postgres"), QStringLiteral("ALTER DATABASE %1 SET default_transaction_read_only = on").arg(db));
    const QString advice = QStringLiteral(
        " Посочете в server.conf основния сървър (при няколко сървъра с target_session_attrs = read-write) или "
        "помолете администратора на сървъра да го отвори за запис.");
    for (const QString& hosts : {socketFolder(), QStringLiteral("/nonexistent/fz,") + socketFolder()}) {
        SCOPED_TRACE(hosts.toStdString());
        const QString ports = hosts.contains(QLatin1Char(',')) ? QStringLiteral("5999,5432") : QStringLiteral("5432");
        writeSettings(folder(), QStringLiteral("host = %1\nport = %2\ndbname = %3\nuser = fz_admin\n").arg(hosts, ports, db));
        {
            Database file;
            ASSERT_TRUE(file.open(folder(), QStringLiteral("base_kasi.db"))) << file.errorText().toStdString();
            auto set = file.openTable(QStringLiteral("Kasi_all"));
            ASSERT_TRUE(set);
            set->addNew();
            set->setValue(QStringLiteral("Ime_Firma"), QStringLiteral("Нова"));
            EXPECT_FALSE(set->update());
            EXPECT_EQ(set->errorText(),
                      QStringLiteral("Базата данни на сървъра %1 е настроена само за четене "
                                     "(default_transaction_read_only). Записът не е съхранен.")
                              .arg(serverName()) +
                          advice);
        }
        writeSettings(folder(), QStringLiteral("host = %1\nport = %2\ndbname = %3\nuser = fz_admin\n"
                                               "target_session_attrs = read-write\n")
                                    .arg(hosts, ports, db));
        EXPECT_EQ(openingError(), QStringLiteral("Сървърът %1 приема само четене (резервен сървър или настройката "
                                                 "default_transaction_read_only).")
                                          .arg(serverName()) +
                                      advice);
    }
    admin(QStringLiteral("postgres"), QStringLiteral("ALTER DATABASE %1 RESET default_transaction_read_only").arg(db));
}

// Of several servers in the settings, a refusal names the one that refused,
// and no answer names each one tried.
TEST_P(ServerRefusal, OfSeveralServersTheOneThatRefusedOrEachTriedIsNamed)
{
    const struct {
        const char* name;
        QString hosts, ports, user, expected;
    } cases[] = {
        {"an unknown user on the second", QStringLiteral("/nonexistent/fz,") + socketFolder(),
         QStringLiteral("5999,5432"), QStringLiteral("nosuch"),
         QStringLiteral("Сървърът %1 не допуска този потребител.").arg(serverName())},
        {"neither answers", QStringLiteral("/nonexistent/fz,/nonexistent/fy"), QStringLiteral("5998,5999"),
         QStringLiteral("fz_admin"),
         QStringLiteral("Няма връзка със сървърите /nonexistent/fz:5998, /nonexistent/fy:5999.")},
        {"one server that does not answer", QStringLiteral("/nonexistent/fz"), QStringLiteral("5998"),
         QStringLiteral("fz_admin"), QStringLiteral("Няма връзка със сървъра /nonexistent/fz:5998.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeSettings(folder(), QStringLiteral("host = %1\nport = %2\ndbname = %3\nuser = %4\n")
                                    .arg(c.hosts, c.ports, database(), c.user));
        EXPECT_EQ(openingError(), c.expected);
    }
}

FZ_ON_SERVER(ServerRefusal);
