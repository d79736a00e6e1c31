#include "pgconnection.h"

#include "pgfailuretext.h"

#include <libpq-fe.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QSysInfo>

#include <map>
#include <memory>
#include <vector>

namespace
{

// The data files' handles by server and schema, while a Database holds them.
std::map<QString, std::weak_ptr<PgConnection>>& handles()
{
    static std::map<QString, std::weak_ptr<PgConnection>> open;
    return open;
}

} // namespace

std::shared_ptr<PgConnection> PgConnection::open(const ServerSettings& settings, const QString& schema,
                                                 QString* error)
{
    const QString key = settings.key() + QLatin1Char('\n') + schema;
    std::erase_if(handles(), [](const auto& entry) { return entry.second.expired(); });
    if (auto c = handles()[key].lock())
        return c;
    std::shared_ptr<PgConnection> c(new PgConnection(PgSession::program(settings), schema));
    if (!c->connect(error))
        return nullptr;
    handles()[key] = c;
    return c;
}

std::shared_ptr<PgConnection> PgConnection::openOwn(const ServerSettings& settings, const QString& schema,
                                                    QString* error)
{
    std::shared_ptr<PgConnection> c(new PgConnection(PgSession::own(settings, schema), schema));
    return c->connect(error) ? c : nullptr;
}

bool PgConnection::connect(QString* error)
{
    PgSession& s = *s_;
    if (PQstatus(s.conn_) == CONNECTION_OK)
        return checkSchema(error);
    std::vector<QByteArray> keys, values;
    for (const auto& [k, v] : s.settings_.entries()) {
        keys.push_back(k.toUtf8());
        values.push_back(v.toUtf8());
    }
    // A server that does not answer is given up after a while, not after the
    // system's TCP timeout of minutes, unless the settings say otherwise.
    if (s.settings_.value(QStringLiteral("connect_timeout")).isEmpty()) {
        keys.push_back("connect_timeout");
        values.push_back("10");
    }
    // The program's session names every table with its schema; an own
    // session's names reach its data file. A held row is waited on as long
    // as a held file.
    keys.push_back("options");
    values.push_back(QStringLiteral("-c search_path=%1 -c lock_timeout=%2")
                         .arg(s.searchPath_.isEmpty() ? QStringLiteral("pg_catalog") : s.searchPath_)
                         .arg(s.wantedLockWait_)
                         .toUtf8());
    keys.push_back("client_encoding");
    values.push_back("UTF8");
    // How the server lists the session: the program and the computer, which
    // a restore or a move names when it refuses.
    keys.push_back("application_name");
    values.push_back(sessionName().toUtf8());
    std::vector<const char*> k, v;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(values[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    s.disconnect();
    ++s.roundTrips_;
    ++s.generation_;
    s.conn_ = PQconnectdbParams(k.data(), v.data(), 0);
    if (PQstatus(s.conn_) != CONNECTION_OK) {
        *error = refusedConnectionText(s.conn_, s.settings_.serverName());
        return false;
    }
    s.server_ = serverReached(s.conn_, s.settings_.serverName());
    s.lockWait_ = s.wantedLockWait_;
    return checkSchema(error);
}

bool PgConnection::checkSchema(QString* error)
{
    PgSession& s = *s_;
    if (s.checked_.count(schema_))
        return true;
    // The first check of a connection says the workstation is connected;
    // a session that failed it is closed, so the next use connects and
    // checks again, never goes on unchecked. A data file that fails its own
    // check leaves the others' session as it is.
    const bool first = s.checked_.empty();
    const auto failed = [&s, first] {
        if (first)
            s.disconnect();
        return false;
    };
    // The schema must be there and usable by the program's role, with the
    // change log that the cached finds read (servers made by the program's
    // earlier set-up lack it); a workstation says it is connected by a
    // shared hold that a restore or a move must take alone. One round trip.
    PgResult r;
    const QString hold = first && s.workstation_
                             ? QStringLiteral("pg_try_advisory_lock_shared(%1, 0)").arg(workstationsLockKey)
                             : QStringLiteral("true");
    // Asked without an error for a schema that is not there, which would end
    // another data file's transaction under way.
    s.checked_.insert(schema_); // the check's own statement is not checked
    const bool asked = exec(
        QStringLiteral("SELECT n.oid IS NOT NULL, coalesce(has_schema_privilege(n.oid, 'USAGE'), false), "
                       "EXISTS (SELECT 1 FROM pg_class c WHERE c.relnamespace = n.oid AND c.relname = "
                       "'fz_changes'), %1 FROM (SELECT) o LEFT JOIN pg_namespace n ON n.nspname = $1")
            .arg(hold),
        {schema_}, &r);
    s.checked_.erase(schema_);
    if (asked && r.rows() == 1 && r.text(0, 0) != QLatin1String("t")) {
        *error = QStringLiteral("Данните %1 липсват на сървъра %2.").arg(schema_, server());
        return failed();
    }
    if (!asked || r.rows() != 1) {
        *error = sqlState() == QLatin1String("3F000") || sqlState().isEmpty()
                     ? QStringLiteral("Данните %1 липсват на сървъра %2.").arg(schema_, server())
                     : readFailureText();
        if (error->isEmpty())
            *error = QStringLiteral("Данните %1 липсват на сървъра %2.").arg(schema_, server());
        return failed();
    }
    if (r.text(0, 1) != QLatin1String("t")) {
        *error =
            QStringLiteral("Потребителят няма права за данните %1 на сървъра %2.").arg(schema_, server());
        return failed();
    }
    if (r.text(0, 2) != QLatin1String("t")) {
        *error = QStringLiteral(
                     "В данните %1 на сървъра %2 липсва дневникът на промените (таблицата fz_changes и "
                     "тригерите ѝ): базата данни е направена от по-стара версия на програмата и трябва да "
                     "бъде направена отново със scripts/server-create.")
                     .arg(schema_, server());
        return failed();
    }
    if (r.text(0, 3) != QLatin1String("t")) {
        *error = busyServerText(server());
        return failed();
    }
    s.checked_.insert(schema_);
    return true;
}

QString PgConnection::sessionName()
{
    return QCoreApplication::applicationName().toLower() + QLatin1Char('@') + QSysInfo::machineHostName();
}
