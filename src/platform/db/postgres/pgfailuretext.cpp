// The Bulgarian texts of a server's failures: a refused connection, a read
// or write that failed, a click's transaction that could not begin or store.
#include "pgconnection.h"
#include "pgfailuretext.h"
#include "platform/db/failuretext.h"

#include <libpq-fe.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace
{

// A setting of a connection as libpq took it (from the settings, the
// service file, the environment or its default).
QString settingOf(PGconn* conn, const char* keyword)
{
    QString value;
    if (PQconninfoOption* options = PQconninfo(conn)) {
        for (PQconninfoOption* o = options; o->keyword; ++o)
            if (qstrcmp(o->keyword, keyword) == 0 && o->val)
                value = QString::fromLocal8Bit(o->val);
        PQconninfoFree(options);
    }
    return value;
}

// One server libpq tried, as its message tells it: "connection to server
// at "HOST" (ADDRESS), port PORT failed: ...", "connection to server on
// socket "FOLDER/.s.PGSQL.PORT" failed: ..." or "could not translate host
// name "HOST" ...", and what it answered.
struct Attempt {
    QString host, port, text;
    QString name() const { return port.isEmpty() ? host : host + QLatin1Char(':') + port; }
};

QList<Attempt> attemptsOf(const QString& message)
{
    static const QRegularExpression at(
        QString::fromLatin1(R"re(^connection to server at "([^"]*)"(?: \([^)]*\))?, port (\w+) failed: )re"));
    static const QRegularExpression socket(
        QString::fromLatin1(R"re(^connection to server on socket "(.*)/\.s\.PGSQL\.(\d+)" failed: )re"));
    static const QRegularExpression unknownHost(
        QString::fromLatin1(R"re(^could not translate host name "([^"]*)")re"));
    QList<Attempt> attempts;
    for (const QString& line : message.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QRegularExpressionMatch m = at.match(line);
        if (!m.hasMatch())
            m = socket.match(line);
        if (m.hasMatch())
            attempts << Attempt{m.captured(1), m.captured(2), line.mid(m.capturedEnd())};
        else if ((m = unknownHost.match(line)).hasMatch())
            attempts << Attempt{m.captured(1), QString(), line};
        else if (!attempts.isEmpty())
            attempts.last().text += QLatin1Char('\n') + line;
        else
            attempts << Attempt{QString(), QString(), line};
    }
    return attempts;
}

// Why a server refused, read from its text: libpq tells no SQLSTATE for a
// refused connection. Empty for none the program names.
QString refusalOf(const QString& text)
{
    const auto has = [&text](const char* words) { return text.contains(QLatin1String(words)); };
    if (has("SSL was required") || has("GSSAPI encryption, but it was required"))
        return QStringLiteral("encryption");
    if (has("no password supplied"))
        return QStringLiteral("no password");
    if (has("password authentication failed"))
        return QStringLiteral("28P01");
    if (has("too many clients") || has("remaining connection slots are reserved") ||
        has("too many connections for"))
        return QStringLiteral("53300");
    if (has("session is read-only") || has("server is in hot standby mode"))
        return QStringLiteral("25006");
    if (has("the database system is starting up") || has("the database system is shutting down") ||
        has("the database system is in recovery mode") || has("not yet accepting connections"))
        return QStringLiteral("57P03");
    if (has("does not exist") && has("database"))
        return QStringLiteral("3D000");
    if (has("permission denied"))
        return QStringLiteral("42501");
    if (has("no pg_hba.conf entry") || (has("role") && has("does not exist")))
        return QStringLiteral("28000");
    return QString();
}

// The fields of a password file's line, as libpq reads them ("\" keeps
// the next character as it is).
QStringList passwordFields(const QString& line)
{
    QStringList fields{QString()};
    for (int i = 0; i < line.size(); ++i) {
        if (line[i] == QLatin1Char('\\') && i + 1 < line.size())
            fields.last() += line[++i];
        else if (line[i] == QLatin1Char(':') && fields.size() < 5)
            fields << QString();
        else
            fields.last() += line[i];
    }
    return fields;
}

// The line of the password file `file` whose password libpq sent for
// `wanted` (host, port, database, user): its number from 1, with the line
// up to its password in `shown`; 0 when no line fits.
int passwordLine(const QString& file, const QStringList& wanted, QString* shown)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    int number = 0;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        ++number;
        if (line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = passwordFields(line);
        if (fields.size() < 5)
            continue;
        bool fits = true;
        for (int i = 0; i < 4; ++i)
            fits = fits && (fields[i] == QLatin1String("*") || fields[i] == wanted[i]);
        if (fits) {
            *shown = line.left(line.size() - fields[4].size()) + QStringLiteral("…");
            return number;
        }
    }
    return 0;
}

// A password the server did not take: where it came from, to be mended there.
QString wrongPasswordText(PGconn* conn, const QString& named, const Attempt& attempt)
{
    const QString user = QString::fromLocal8Bit(PQuser(conn));
    QString host = attempt.host.isEmpty() ? QString::fromLocal8Bit(PQhost(conn)) : attempt.host;
    // libpq looks up a server on the default socket folder as localhost.
    if (host.isEmpty() || host == QLatin1String("/var/run/postgresql") || host == QLatin1String("/run/postgresql"))
        host = QStringLiteral("localhost");
    QString port = attempt.port.isEmpty() ? QString::fromLocal8Bit(PQport(conn)) : attempt.port;
    if (port.isEmpty())
        port = QStringLiteral("5432");
    const QStringList wanted{host, port, QString::fromLocal8Bit(PQdb(conn)), user};
    QString file = settingOf(conn, "passfile");
    if (file.isEmpty())
        file = QStringLiteral("~/.pgpass");
    QString shown;
    if (const int line = passwordLine(file, wanted, &shown))
        return QStringLiteral("Сървърът %1 не прие паролата на потребителя %2 от ред %3 на файла с пароли %4 "
                              "(„%5“). Поправете паролата в този ред (или я сменете на сървъра) и "
                              "стартирайте програмата отново.")
            .arg(named, user)
            .arg(line)
            .arg(file, shown);
    return QStringLiteral("Сървърът %1 не прие паролата на потребителя %2. Запишете вярната парола във файла "
                          "с пароли %3 на ред „%4:парола“ (с права 600) и стартирайте програмата отново.")
        .arg(named, user, file, wanted.join(QLatin1Char(':')));
}

// No password reached the server: libpq reads none from a file others may
// read, and says so only on the standard error, which a desktop user never
// sees.
QString noPasswordText(PGconn* conn, const QString& named)
{
    const QString file = settingOf(conn, "passfile");
    const QString user = QString::fromLocal8Bit(PQuser(conn));
    const QFileInfo info(file);
    if (file.isEmpty() || !info.exists())
        return QStringLiteral(
                   "Сървърът %1 иска парола за потребителя %2, а файлът с пароли %3 липсва. Запишете в "
                   "него ред „сървър:порт:база:потребител:парола“ и му дайте права само за собственика "
                   "(chmod 600 %3).")
            .arg(named, user, file.isEmpty() ? QStringLiteral("~/.pgpass") : file);
    if (info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                              QFile::WriteOther | QFile::ExeOther))
        return QStringLiteral(
                   "Сървърът %1 иска парола за потребителя %2, а файлът с пароли %3 не се чете, защото е "
                   "достъпен и за други потребители. Дайте му права само за собственика: chmod 600 %3.")
            .arg(named, user, file);
    return QStringLiteral("Във файла с пароли %3 няма парола за сървъра %1 и потребителя %2. Добавете ред "
                          "„сървър:порт:база:потребител:парола“; файлът трябва да е с права 600.")
        .arg(named, user, file);
}

// A server that takes no writes: a standby (in recovery), or one whose
// transactions are read-only by its settings.
QString readOnlyServerText(const QString& server, const QString& standby, const QString& outcome)
{
    const QString what =
        standby == QLatin1String("on")
            ? QStringLiteral("Сървърът %1 е резервен (standby) и приема само четене.")
            : standby == QLatin1String("off")
                  ? QStringLiteral("Базата данни на сървъра %1 е настроена само за четене "
                                   "(default_transaction_read_only).")
                  : QStringLiteral("Сървърът %1 приема само четене (резервен сървър или настройката "
                                   "default_transaction_read_only).");
    return what.arg(server) + (outcome.isEmpty() ? QString() : QLatin1Char(' ') + outcome) +
           QStringLiteral(" Посочете в server.conf основния сървър (при няколко сървъра с "
                          "target_session_attrs = read-write) или помолете администратора на сървъра да го "
                          "отвори за запис.");
}

} // namespace

// A connection the server refused, or no server answered: the cause read
// from libpq's text, naming the server that gave it. Where the settings
// name several servers, the one that refused, or each one tried.
QString refusedConnectionText(PGconn* conn, const QString& server)
{
    const QList<Attempt> attempts = attemptsOf(QString::fromUtf8(PQerrorMessage(conn)));
    Attempt picked = attempts.isEmpty() ? Attempt{} : attempts.last();
    QString refusal;
    for (const Attempt& a : attempts)
        if (!(refusal = refusalOf(a.text)).isEmpty()) {
            picked = a;
            break;
        }
    const bool several = server.contains(QLatin1Char(','));
    const QString named = several && !picked.host.isEmpty() ? picked.name() : server;
    if (refusal == QLatin1String("encryption"))
        return QStringLiteral(
                   "Сървърът %1 не предлага шифрована връзка, а настройката sslmode = %2 изисква такава. "
                   "Включете шифроването на сървъра (ssl = on) или променете настройката sslmode.")
            .arg(named, settingOf(conn, "sslmode"));
    if (refusal == QLatin1String("no password"))
        return noPasswordText(conn, named);
    if (refusal == QLatin1String("28P01"))
        return wrongPasswordText(conn, named, picked);
    if (refusal.isEmpty() && several && attempts.size() > 1) {
        QStringList tried;
        for (const Attempt& a : attempts)
            if (!a.host.isEmpty() && !tried.contains(a.name()))
                tried << a.name();
        if (tried.size() > 1)
            return QStringLiteral("Няма връзка със сървърите %1.").arg(tried.join(QStringLiteral(", ")));
    }
    return PgConnection::connectFailureText(named, refusal, QString());
}

QString serverReached(PGconn* conn, const QString& named)
{
    if (!named.contains(QLatin1Char(',')))
        return named;
    return QString::fromLocal8Bit(PQhost(conn)) + QLatin1Char(':') + QString::fromLocal8Bit(PQport(conn));
}

QString PgConnection::connectFailureText(const QString& server, const QString& sqlState,
                                         const QString& message)
{
    if (sqlState == QLatin1String("28P01") || message.contains(QLatin1String("password")))
        return QStringLiteral("Сървърът %1 не прие потребителя или паролата му.").arg(server);
    if (sqlState == QLatin1String("53300"))
        return QStringLiteral("Сървърът %1 не приема повече връзки: заети са всички, които позволява "
                              "(max_connections или ограничението на потребителя). Затворете програмата там, "
                              "където не се ползва, или помолете администратора на сървъра да позволи повече "
                              "връзки, и стартирайте програмата отново.")
            .arg(server);
    if (sqlState == QLatin1String("25006"))
        return readOnlyServerText(server, QString(), QString());
    if (sqlState == QLatin1String("57P03"))
        return QStringLiteral("Сървърът %1 се стартира, спира или възстановява в момента. Стартирайте "
                              "програмата отново след малко.")
            .arg(server);
    if (sqlState.startsWith(QLatin1String("28")))
        return QStringLiteral("Сървърът %1 не допуска този потребител.").arg(server);
    if (sqlState == QLatin1String("3D000"))
        return QStringLiteral("Базата данни не съществува на сървъра %1.").arg(server);
    if (sqlState == QLatin1String("42501"))
        return QStringLiteral("Потребителят няма права за базата данни на сървъра %1.").arg(server);
    return QStringLiteral("Няма връзка със сървъра %1.").arg(server);
}

QString PgConnection::busyServerText(const QString& server)
{
    return QStringLiteral("Данните на сървъра %1 се възстановяват или преместват в момента. "
                          "Стартирайте програмата отново, когато това приключи.")
        .arg(server);
}

QString PgConnection::readFailureText() const
{
    // A read of a save that met a hold or a lost session ends the save: it
    // is told as the save's failure, as a file's is.
    const bool busy = sqlState() == QLatin1String("55P03") || sqlState() == QLatin1String("40P01") ||
                      sqlState() == QLatin1String("40001");
    if (joined_ && s_->writing_ && (lost() || busy))
        return writeFailureText(QStringLiteral("Записът не е съхранен."));
    if (!s_->refused_.isEmpty() && lost())
        return s_->refused_;
    if (lost())
        return QStringLiteral("Връзката със сървъра %1 е прекъсната и %2 не могат да бъдат прочетени.")
            .arg(server(), QStringLiteral("данните ") + schema_);
    if (sqlState() == QLatin1String("55P03") || sqlState() == QLatin1String("40P01") ||
        sqlState() == QLatin1String("40001"))
        return QStringLiteral(
                   "Данните %1 на сървъра %2 са заети от друга програма и не могат да бъдат прочетени.")
            .arg(schema_, server());
    if (sqlState() == QLatin1String("42501"))
        return QStringLiteral("Потребителят няма права за %1.").arg(place());
    if (sqlState().startsWith(QLatin1String("53")))
        return QStringLiteral("Сървърът %1 няма ресурси да прочете данните %2.").arg(server(), schema_);
    if (sqlState().startsWith(QLatin1String("42")) || sqlState() == QLatin1String("3F000"))
        return QString(); // a table or field changed or removed: the caller names it
    return QStringLiteral("Грешка при четене на %1.").arg(place());
}

QString PgConnection::writeFailureText(const QString& outcome) const
{
    if (!s_->refused_.isEmpty() && lost())
        return s_->refused_ + QLatin1Char(' ') + outcome;
    if (lost())
        return QStringLiteral("Връзката със сървъра %1 е прекъсната при запис в данните %2. ")
                   .arg(server(), schema_) +
               outcome;
    if (sqlState() == QLatin1String("55P03") || sqlState() == QLatin1String("40P01") ||
        sqlState() == QLatin1String("40001"))
        return QStringLiteral("Данните %1 на сървъра %2 са заети от друга програма. ")
                   .arg(schema_, server()) +
               outcome;
    if (sqlState() == QLatin1String("42501"))
        return QStringLiteral("Потребителят няма права за запис в %1. ").arg(place()) + outcome;
    if (sqlState() == QLatin1String("25006"))
        return readOnlyServerText(server(), QString::fromLatin1(PQparameterStatus(s_->conn_, "in_hot_standby")),
                                  outcome.trimmed());
    if (sqlState().startsWith(QLatin1String("53")))
        return QStringLiteral("Няма място на сървъра %1 за данните %2. ").arg(server(), schema_) + outcome;
    if (sqlState().startsWith(QLatin1String("22")) || sqlState().startsWith(QLatin1String("23")))
        return QString();
    return QStringLiteral("Грешка при запис в %1. ").arg(place()) + outcome;
}

namespace
{
QString notStoredText(const PgConnection& conn)
{
    const QString notStored = QStringLiteral("Записът не е съхранен.");
    const QString text = conn.writeFailureText(notStored);
    return text.isEmpty() ? QStringLiteral("Грешка при запис в %1. ").arg(conn.place()) + notStored : text;
}
} // namespace

bool beginOnServer(PgConnection& conn, QString* error, std::vector<PgConnection::Piped>* then)
{
    if (conn.inTransaction()) {
        // The program's own transaction is still open on the data.
        const QString in = QStringLiteral("в ") + conn.place();
        *error = begunInsideText(in, in);
        return false;
    }
    if (then ? conn.beginThen(*then) : conn.begin())
        return true;
    *error = notStoredText(conn);
    return false;
}

bool commitOnServer(PgConnection& conn, QString* error, const QString& record)
{
    if (conn.commit())
        return true;
    if (conn.commitUnknown()) {
        *error =
            QStringLiteral(
                "Връзката със сървъра %1 прекъсна при съхраняване на %2 и сървърът не може да каже "
                "дали записът е съхранен. Проверете какво е съхранено, преди да запишете отново.")
                .arg(conn.server(), record.isEmpty() ? QStringLiteral("данните ") + conn.schema() : record);
        return false;
    }
    *error = notStoredText(conn);
    return false;
}
