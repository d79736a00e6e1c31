// The Bulgarian texts of a server's failures: a refused connection, a read
// or write that failed, a click's transaction that could not begin or store.
#include "pgconnection.h"
#include "pgfailuretext.h"

#include <libpq-fe.h>

#include <QFile>
#include <QFileInfo>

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

} // namespace

// What a user can mend of a refused connection, told as such: a password
// that was never sent, an encryption the server does not offer. Empty for
// any other refusal.
QString refusedConnectionText(PGconn* conn, const QString& server)
{
    const QByteArray message = PQerrorMessage(conn);
    if (message.contains("SSL was required") || message.contains("GSSAPI encryption, but it was required"))
        return QStringLiteral(
                   "Сървърът %1 не предлага шифрована връзка, а настройката sslmode = %2 изисква такава. "
                   "Включете шифроването на сървъра (ssl = on) или променете настройката sslmode.")
            .arg(server, settingOf(conn, "sslmode"));
    if (!message.contains("no password supplied"))
        return QString();
    // libpq reads no password from a file others may read, and says so only
    // on the standard error, which a desktop user never sees.
    const QString file = settingOf(conn, "passfile");
    const QString user = QString::fromLocal8Bit(PQuser(conn));
    const QFileInfo info(file);
    if (file.isEmpty() || !info.exists())
        return QStringLiteral(
                   "Сървърът %1 иска парола за потребителя %2, а файлът с пароли %3 липсва. Запишете в "
                   "него ред „сървър:порт:база:потребител:парола“ и му дайте права само за собственика "
                   "(chmod 600 %3).")
            .arg(server, user, file.isEmpty() ? QStringLiteral("~/.pgpass") : file);
    if (info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                              QFile::WriteOther | QFile::ExeOther))
        return QStringLiteral(
                   "Сървърът %1 иска парола за потребителя %2, а файлът с пароли %3 не се чете, защото е "
                   "достъпен и за други потребители. Дайте му права само за собственика: chmod 600 %3.")
            .arg(server, user, file);
    return QStringLiteral("Във файла с пароли %3 няма парола за сървъра %1 и потребителя %2. Добавете ред "
                          "„сървър:порт:база:потребител:парола“; файлът трябва да е с права 600.")
        .arg(server, user, file);
}

QString PgConnection::connectFailureText(const QString& server, const QString& sqlState,
                                         const QString& message)
{
    if (sqlState == QLatin1String("28P01") || message.contains(QLatin1String("password")))
        return QStringLiteral("Сървърът %1 не прие потребителя или паролата му.").arg(server);
    if (sqlState.startsWith(QLatin1String("28")))
        return QStringLiteral("Сървърът %1 не допуска този потребител.").arg(server);
    if (sqlState == QLatin1String("3D000"))
        return QStringLiteral("Базата данни не съществува на сървъра %1.").arg(server);
    if (sqlState == QLatin1String("42501"))
        return QStringLiteral("Потребителят няма права за базата данни на сървъра %1.").arg(server);
    if (sqlState == QLatin1String("53300"))
        return QStringLiteral("Сървърът %1 не приема повече връзки.").arg(server);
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
        return QStringLiteral("%1 са само за четене. ")
                   .arg(QStringLiteral("Данните ") + schema_ + QStringLiteral(" на сървъра ") + server()) +
               outcome;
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
        *error = QStringLiteral("Данните %1 на сървъра %2 са заети от друга програма. Записът не е съхранен.")
                     .arg(conn.schema(), conn.server());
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
