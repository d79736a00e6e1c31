#include "pgconnection.h"

#include "pgcache.h"
#include "platform/db/sqlvalue.h"

#include <libpq-fe.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QLocale>
#include <QMetaType>
#include <QSysInfo>
#include <QTimer>

#include <vector>

namespace
{

quint64 roundTripCount = 0;
PgConnection::StatementHook statementHook = nullptr;
quint64 generationCount = 1;
bool turnArmed = false;
// Grows each time a session of the program finds the server gone: the
// program's other sessions, opened before, are then gone too.
quint64 lostCount = 0;

bool isRead(const QString& sql)
{
    return sql.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive);
}
int lockWaitMs = 3000;
// Sessions of a program hold the workstations' lock; a tool's do not.
bool workstation = true;

// Type OIDs of the server's built-in types the schemas use.
constexpr Oid boolOid = 16, int8Oid = 20, int2Oid = 21, int4Oid = 23, float4Oid = 700, float8Oid = 701,
              numericOid = 1700;

std::map<QString, std::weak_ptr<PgConnection>>& sessions()
{
    static std::map<QString, std::weak_ptr<PgConnection>> open;
    return open;
}

QString resultState(const PGresult* r)
{
    const char* s = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    return s ? QString::fromLatin1(s) : QString();
}

// A value as the server is sent it: text, or no value at all. False when a
// text cannot be sent unchanged (a NUL character or a broken surrogate pair,
// which the server's texts cannot hold).
bool sendable(const QVariant& v, QByteArray* out, bool* null)
{
    *null = isNullValue(v);
    if (*null)
        return true;
    switch (v.typeId()) {
    case QMetaType::Bool:
        *out = v.toBool() ? "1" : "0";
        return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        *out = v.toByteArray();
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        // The shortest text that reads back as the same number.
        *out = QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
        return true;
    default: {
        const QString text = v.toString();
        if (text.contains(QChar(0)) || !QStringView(text).isValidUtf16())
            return false;
        *out = text.toUtf8();
        return true;
    }
    }
}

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

// What a user can mend of a refused connection, told as such: a password
// that was never sent, an encryption the server does not offer. Empty for
// any other refusal.
QString refusedText(PGconn* conn, const QString& server)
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

} // namespace

PgResult::~PgResult()
{
    PQclear(r_);
}

PgResult& PgResult::operator=(PgResult&& o) noexcept
{
    if (this != &o) {
        PQclear(r_);
        r_ = o.r_;
        o.r_ = nullptr;
    }
    return *this;
}

void PgResult::reset(pg_result* r)
{
    PQclear(r_);
    r_ = r;
}

int PgResult::rows() const
{
    return r_ ? PQntuples(r_) : 0;
}

int PgResult::columns() const
{
    return r_ ? PQnfields(r_) : 0;
}

bool PgResult::isNull(int row, int column) const
{
    return PQgetisnull(r_, row, column);
}

qint64 PgResult::number(int row, int column) const
{
    return QByteArray(PQgetvalue(r_, row, column)).toLongLong();
}

std::string_view PgResult::bytes(int row, int column) const
{
    return std::string_view(PQgetvalue(r_, row, column), std::size_t(PQgetlength(r_, row, column)));
}

QString PgResult::text(int row, int column) const
{
    return QString::fromUtf8(PQgetvalue(r_, row, column), PQgetlength(r_, row, column));
}

QVariant PgResult::value(int row, int column) const
{
    if (PQgetisnull(r_, row, column))
        return QVariant();
    const char* raw = PQgetvalue(r_, row, column);
    switch (PQftype(r_, column)) {
    case int8Oid:
    case int4Oid:
    case int2Oid:
        return qlonglong(QByteArray(raw).toLongLong());
    case boolOid:
        return qlonglong(raw[0] == 't' ? 1 : 0);
    case float8Oid:
    case float4Oid:
    case numericOid:
        return QByteArray(raw).toDouble();
    default:
        return QString::fromUtf8(raw, PQgetlength(r_, row, column));
    }
}

QVector<QVector<QVariant>> PgResult::allRows() const
{
    QVector<QVector<QVariant>> out;
    out.reserve(rows());
    for (int i = 0; i < rows(); ++i) {
        QVector<QVariant> row;
        row.reserve(columns());
        for (int c = 0; c < columns(); ++c)
            row.append(value(i, c));
        out.append(std::move(row));
    }
    return out;
}

int PgResult::affected() const
{
    return r_ ? QByteArray(PQcmdTuples(r_)).toInt() : 0;
}

std::shared_ptr<PgConnection> PgConnection::open(const ServerSettings& settings, const QString& schema,
                                                 QString* error)
{
    const QString key = settings.key() + QLatin1Char('\n') + schema;
    if (auto c = sessions()[key].lock())
        return c;
    std::shared_ptr<PgConnection> c(new PgConnection);
    c->settings_ = settings;
    c->schema_ = schema;
    c->server_ = settings.serverName();
    if (!c->connect(error))
        return nullptr;
    c->sharedKey_ = key;
    sessions()[key] = c;
    return c;
}

std::shared_ptr<PgConnection> PgConnection::openOwn(const ServerSettings& settings, const QString& schema,
                                                    QString* error)
{
    std::shared_ptr<PgConnection> c(new PgConnection);
    c->settings_ = settings;
    c->schema_ = schema;
    c->server_ = settings.serverName();
    return c->connect(error) ? c : nullptr;
}

PgConnection::~PgConnection()
{
    PQfinish(conn_);
}

PgCaches& PgConnection::caches()
{
    if (!caches_) {
        static std::map<QString, std::shared_ptr<PgCaches>> kept;
        if (sharedKey_.isEmpty())
            caches_ = std::make_shared<PgCaches>();
        else if (auto& c = kept[sharedKey_]; c)
            caches_ = c;
        else
            caches_ = c = std::make_shared<PgCaches>();
    }
    return *caches_;
}

QString PgConnection::connectFailureText(const QString& server, const QString& sqlState, const QString& message)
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

bool PgConnection::connect(QString* error)
{
    std::vector<QByteArray> keys, values;
    for (const auto& [k, v] : settings_.entries()) {
        keys.push_back(k.toUtf8());
        values.push_back(v.toUtf8());
    }
    // A server that does not answer is given up after a while, not after the
    // system's TCP timeout of minutes, unless the settings say otherwise.
    if (settings_.value(QStringLiteral("connect_timeout")).isEmpty()) {
        keys.push_back("connect_timeout");
        values.push_back("10");
    }
    // The data file's schema is the only one its names reach; a held row is
    // waited on as long as a held file.
    keys.push_back("options");
    values.push_back(QStringLiteral("-c search_path=%1 -c lock_timeout=%2").arg(schema_).arg(lockWaitMs).toUtf8());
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
    PQfinish(conn_);
    prepared_.clear();
    described_.clear();
    lostSeen_ = lostCount;
    ++roundTripCount;
    ++generationCount;
    conn_ = PQconnectdbParams(k.data(), v.data(), 0);
    if (PQstatus(conn_) != CONNECTION_OK) {
        const QString message = QString::fromUtf8(PQerrorMessage(conn_));
        // libpq tells no SQLSTATE for a refused connection: its text is read.
        QString state;
        if (message.contains(QLatin1String("password authentication failed")) ||
            message.contains(QLatin1String("no password supplied")))
            state = QStringLiteral("28P01");
        else if (message.contains(QLatin1String("does not exist")) && message.contains(QLatin1String("database")))
            state = QStringLiteral("3D000");
        else if (message.contains(QLatin1String("permission denied")))
            state = QStringLiteral("42501");
        else if (message.contains(QLatin1String("no pg_hba.conf entry")) ||
                 (message.contains(QLatin1String("role")) && message.contains(QLatin1String("does not exist"))))
            state = QStringLiteral("28000");
        *error = refusedText(conn_, server_);
        if (error->isEmpty())
            *error = connectFailureText(server_, state, message);
        return false;
    }
    lockWait_ = lockWaitMs;
    // A session that failed a check is closed: the next use connects and
    // checks again, never goes on unchecked.
    const auto closeFailed = [this] {
        PQfinish(conn_);
        conn_ = nullptr;
        return false;
    };
    // The schema must be there and usable by the program's role, with the
    // change log that the cached finds read (servers made by the program's
    // earlier set-up lack it); a workstation says it is connected by a
    // shared hold that a restore or a move must take alone. One round trip.
    PgResult r;
    const QString hold = workstation ? QStringLiteral("pg_try_advisory_lock_shared(%1, 0)").arg(workstationsLockKey)
                                     : QStringLiteral("true");
    if (!exec(QStringLiteral("SELECT has_schema_privilege($1, 'USAGE'), EXISTS (SELECT 1 FROM pg_class c JOIN "
                             "pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = $1 AND c.relname = "
                             "'fz_changes'), %1")
                  .arg(hold),
              {schema_}, &r) ||
        r.rows() != 1) {
        *error = state_ == QLatin1String("3F000") || state_.isEmpty()
                     ? QStringLiteral("Данните %1 липсват на сървъра %2.").arg(schema_, server_)
                     : readFailureText();
        if (error->isEmpty())
            *error = QStringLiteral("Данните %1 липсват на сървъра %2.").arg(schema_, server_);
        return closeFailed();
    }
    if (r.text(0, 0) != QLatin1String("t")) {
        *error = QStringLiteral("Потребителят няма права за данните %1 на сървъра %2.").arg(schema_, server_);
        return closeFailed();
    }
    if (r.text(0, 1) != QLatin1String("t")) {
        *error = QStringLiteral("В данните %1 на сървъра %2 липсва дневникът на промените (таблицата fz_changes и "
                                "тригерите ѝ): базата данни е направена от по-стара версия на програмата и трябва да "
                                "бъде направена отново със scripts/server-create.")
                     .arg(schema_, server_);
        return closeFailed();
    }
    if (r.text(0, 2) != QLatin1String("t")) {
        *error = busyServerText(server_);
        return closeFailed();
    }
    return true;
}

QString PgConnection::busyServerText(const QString& server)
{
    return QStringLiteral("Данните на сървъра %1 се възстановяват или преместват в момента. "
                          "Стартирайте програмата отново, когато това приключи.")
        .arg(server);
}

QString PgConnection::sessionName()
{
    return QCoreApplication::applicationName().toLower() + QLatin1Char('@') + QSysInfo::machineHostName();
}

void PgConnection::setWorkstation(bool on)
{
    workstation = on;
}

QString PgConnection::place() const
{
    return QStringLiteral("данните %1 на сървъра %2").arg(schema_, server_);
}

QString PgConnection::qualified(const QString& table) const
{
    QString s = schema_, t = table;
    return QLatin1Char('"') + s.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QStringLiteral("\".\"") +
           t.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

void PgConnection::failWith(const QString& state, const QString& detail)
{
    state_ = state;
    detail_ = detail;
}

bool PgConnection::ensureSession()
{
    // A session opened before another found the server gone opens again
    // (outside a transaction), so that the loss is told once, not once per session.
    const bool outdated = lostSeen_ != lostCount && !transaction_;
    if (outdated || PQstatus(conn_) != CONNECTION_OK) {
        // Work of a transaction cut short must not go on outside it: the
        // session opens again once the transaction has ended.
        if (transaction_) {
            lostInTransaction_ = true;
            failWith(QStringLiteral("08006"), QString());
            return false;
        }
        QString error;
        if (!connect(&error)) {
            failWith(QStringLiteral("08006"), error);
            return false;
        }
    }
    if (lockWait_ != lockWaitMs) {
        const QByteArray set = QStringLiteral("SET lock_timeout = %1").arg(lockWaitMs).toUtf8();
        sending(set.constData());
        PGresult* r = PQexec(conn_, set.constData());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (ok)
            lockWait_ = lockWaitMs;
        else
            failWith(resultState(r), QString::fromUtf8(PQerrorMessage(conn_)));
        PQclear(r);
        return ok;
    }
    return true;
}

bool PgConnection::check(pg_result* r, PgResult* out)
{
    const ExecStatusType status = PQresultStatus(r);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        state_.clear();
        detail_.clear();
        if (out)
            out->reset(r);
        else
            PQclear(r);
        return true;
    }
    QString state = resultState(r);
    if (state.isEmpty() && PQstatus(conn_) != CONNECTION_OK)
        state = QStringLiteral("08006");
    failWith(state, QString::fromUtf8(PQerrorMessage(conn_)).trimmed());
    PQclear(r);
    if (lost())
        ++lostCount;
    // A field or table gone: an administrator altered the schema, so the
    // next set opened describes its table again.
    if (state == QLatin1String("42703") || state == QLatin1String("42P01"))
        described_.clear();
    if (transaction_ && PQstatus(conn_) != CONNECTION_OK)
        lostInTransaction_ = true;
    return false;
}

bool PgConnection::exec(const QString& sql, const QVariantList& params, PgResult* result)
{
    if (!ensureSession())
        return false;
    std::vector<QByteArray> texts(std::size_t(params.size()));
    std::vector<const char*> values(std::size_t(params.size()), nullptr);
    for (qsizetype i = 0; i < params.size(); ++i) {
        bool null = false;
        if (!sendable(params[i], &texts[std::size_t(i)], &null)) {
            failWith(QStringLiteral("22021"), QStringLiteral("character not in repertoire"));
            return false;
        }
        if (!null)
            values[std::size_t(i)] = texts[std::size_t(i)].constData();
    }
    auto it = prepared_.find(sql);
    if (it == prepared_.end()) {
        const QByteArray name = "fz" + QByteArray::number(qulonglong(prepared_.size() + 1));
        const QByteArray text = sql.toUtf8();
        sending(text.constData());
        if (!check(PQprepare(conn_, name.constData(), text.constData(), int(params.size()), nullptr), nullptr))
            return false;
        it = prepared_.emplace(sql, name).first;
    }
    // The text is made only for a test that watches the statements.
    if (statementHook)
        sending(sql.toUtf8().constData());
    else
        ++roundTripCount;
    if (!isRead(sql))
        ++generationCount;
    return check(PQexecPrepared(conn_, it->second.constData(), int(params.size()), values.data(), nullptr,
                                nullptr, 0),
                 result);
}

bool PgConnection::execScript(const QString& sql, PgResult* result)
{
    if (!ensureSession())
        return false;
    const QByteArray text = sql.toUtf8();
    sending(text.constData());
    ++generationCount;
    return check(PQexec(conn_, text.constData()), result);
}

qint32 PgConnection::writeLockKey(const QString& schema)
{
    const QByteArray digest = QCryptographicHash::hash(schema.toUtf8(), QCryptographicHash::Md5);
    return qFromBigEndian<qint32>(digest.constData());
}

bool PgConnection::begin()
{
    // The write takes its data file from every other workstation until it
    // ends, as a file's write does, in the same round trip as its BEGIN: a
    // number read inside it stays right, and the wait is lock_timeout's.
    return beginWith(QStringLiteral("BEGIN"), true);
}

bool PgConnection::beginOneMoment(Moment m)
{
    if (m == Moment::Reading)
        return beginWith(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY"), false);
    return beginWith(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ"), true);
}

bool PgConnection::beginWith(const QString& begin, bool writing)
{
    // A write takes the data file's lock and learns its transaction's id in
    // the round trip of its BEGIN: a COMMIT whose answer is lost is then
    // asked after by that id.
    const QString statements =
        writing ? begin + QStringLiteral("; SELECT pg_advisory_xact_lock(2, %1), pg_current_xact_id()")
                              .arg(writeLockKey(schema_))
                : begin;
    PgResult r;
    if (!execScript(statements, &r) || (writing && r.rows() != 1)) {
        if (PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) != PQTRANS_IDLE) {
            ++roundTripCount;
            PQclear(PQexec(conn_, "ROLLBACK"));
        }
        return false;
    }
    xid_ = writing ? QByteArray(r.bytes(0, 1).data(), qsizetype(r.bytes(0, 1).size())) : QByteArray();
    transaction_ = true;
    writing_ = writing;
    lostInTransaction_ = false;
    commitUnknown_ = false;
    return true;
}

bool PgConnection::commit()
{
    if (!transaction_)
        return false;
    if (lostInTransaction_ || PQstatus(conn_) != CONNECTION_OK) {
        transaction_ = false;
        if (caches_)
            caches_->transactionEnded(false);
        failWith(QStringLiteral("08006"), QString());
        return false;
    }
    sending("COMMIT");
    ++generationCount;
    PGresult* r = PQexec(conn_, "COMMIT");
    // A COMMIT of a transaction that failed answers ROLLBACK without an error.
    bool committed = PQresultStatus(r) == PGRES_COMMAND_OK && qstrcmp(PQcmdStatus(r), "COMMIT") == 0;
    if (!committed && PQresultStatus(r) == PGRES_COMMAND_OK) {
        PQclear(r);
        failWith(QStringLiteral("25P02"), QString());
    } else {
        check(r, nullptr);
    }
    transaction_ = false;
    // The session went with the answer: the server may have stored it.
    if (!committed && lost() && !xid_.isEmpty()) {
        const QString state = state_, detail = detail_;
        const Outcome outcome = lostCommitOutcome();
        committed = outcome == Outcome::Stored;
        commitUnknown_ = outcome == Outcome::Unknown;
        if (committed) {
            state_.clear();
            detail_.clear();
        } else {
            failWith(state.isEmpty() ? QStringLiteral("08006") : state, detail);
        }
    }
    xid_.clear();
    if (caches_)
        caches_->transactionEnded(committed);
    if (!committed)
        lockWait_ = -1;
    if (PQtransactionStatus(conn_) != PQTRANS_IDLE && PQstatus(conn_) == CONNECTION_OK)
        PQclear(PQexec(conn_, "ROLLBACK"));
    return committed;
}

PgConnection::Outcome PgConnection::lostCommitOutcome()
{
    // A session cut before its COMMIT reached the server is still "in
    // progress" until the server notices: asked again for as long as a
    // write waits for a hold.
    QElapsedTimer waited;
    waited.start();
    const QString xid = QString::fromLatin1(xid_);
    QString error;
    if (!connect(&error))
        return Outcome::Unknown;
    for (;;) {
        PgResult r;
        if (!exec(QStringLiteral("SELECT pg_xact_status($1::xid8)"), {xid}, &r) || r.rows() != 1 ||
            r.isNull(0, 0))
            return Outcome::Unknown;
        const QString status = r.text(0, 0);
        if (status == QLatin1String("committed"))
            return Outcome::Stored;
        if (status == QLatin1String("aborted"))
            return Outcome::NotStored;
        if (waited.elapsed() >= lockWaitMs)
            return Outcome::Unknown;
        QThread::msleep(50);
    }
}

void PgConnection::rollback()
{
    if (!transaction_)
        return;
    transaction_ = false;
    ++generationCount; // what was read inside may be undone
    if (caches_)
        caches_->transactionEnded(false);
    // A wait set inside the transaction is undone with it.
    lockWait_ = -1;
    if (PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) != PQTRANS_IDLE) {
        sending("ROLLBACK");
        PQclear(PQexec(conn_, "ROLLBACK"));
    }
}

bool PgConnection::inServerTransaction() const
{
    const PGTransactionStatusType status = PQtransactionStatus(conn_);
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
}

bool PgConnection::lost() const
{
    return state_.startsWith(QLatin1String("08")) || state_ == QLatin1String("57P01") ||
           state_ == QLatin1String("57P02") || state_ == QLatin1String("57P03") ||
           PQstatus(conn_) != CONNECTION_OK;
}

QString PgConnection::readFailureText() const
{
    // A read of a save that met a hold or a lost session ends the save: it
    // is told as the save's failure, as a file's is.
    const bool busy = state_ == QLatin1String("55P03") || state_ == QLatin1String("40P01") ||
                      state_ == QLatin1String("40001");
    if (transaction_ && writing_ && (lost() || busy))
        return writeFailureText(QStringLiteral("Записът не е съхранен."));
    if (lost())
        return QStringLiteral("Връзката със сървъра %1 е прекъсната и %2 не могат да бъдат прочетени.")
            .arg(server_, QStringLiteral("данните ") + schema_);
    if (state_ == QLatin1String("55P03") || state_ == QLatin1String("40P01") || state_ == QLatin1String("40001"))
        return QStringLiteral("Данните %1 на сървъра %2 са заети от друга програма и не могат да бъдат прочетени.")
            .arg(schema_, server_);
    if (state_ == QLatin1String("42501"))
        return QStringLiteral("Потребителят няма права за %1.").arg(place());
    if (state_.startsWith(QLatin1String("53")))
        return QStringLiteral("Сървърът %1 няма ресурси да прочете данните %2.").arg(server_, schema_);
    if (state_.startsWith(QLatin1String("42")) || state_ == QLatin1String("3F000"))
        return QString(); // a table or field changed or removed: the caller names it
    return QStringLiteral("Грешка при четене на %1.").arg(place());
}

QString PgConnection::writeFailureText(const QString& outcome) const
{
    if (lost())
        return QStringLiteral("Връзката със сървъра %1 е прекъсната при запис в данните %2. ").arg(server_, schema_) +
               outcome;
    if (state_ == QLatin1String("55P03") || state_ == QLatin1String("40P01") || state_ == QLatin1String("40001"))
        return QStringLiteral("Данните %1 на сървъра %2 са заети от друга програма. ").arg(schema_, server_) +
               outcome;
    if (state_ == QLatin1String("42501"))
        return QStringLiteral("Потребителят няма права за запис в %1. ").arg(place()) + outcome;
    if (state_ == QLatin1String("25006"))
        return QStringLiteral("%1 са само за четене. ").arg(QStringLiteral("Данните ") + schema_ + 
                                                             QStringLiteral(" на сървъра ") + server_) + outcome;
    if (state_.startsWith(QLatin1String("53")))
        return QStringLiteral("Няма място на сървъра %1 за данните %2. ").arg(server_, schema_) + outcome;
    if (state_.startsWith(QLatin1String("22")) || state_.startsWith(QLatin1String("23")))
        return QString();
    return QStringLiteral("Грешка при запис в %1. ").arg(place()) + outcome;
}

void PgConnection::sending(const char* sql) const
{
    ++roundTripCount;
    if (statementHook)
        statementHook(*this, sql);
}

void PgConnection::setStatementHook(StatementHook hook)
{
    statementHook = hook;
}

int PgConnection::backendPid() const
{
    return conn_ ? PQbackendPID(conn_) : 0;
}

quint64 PgConnection::roundTrips()
{
    return roundTripCount;
}

quint64 PgConnection::generation()
{
    if (!turnArmed) {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            turnArmed = true;
            QTimer::singleShot(0, app, [] {
                ++generationCount;
                turnArmed = false;
            });
        }
    }
    return generationCount;
}

void PgConnection::setLockWait(int ms)
{
    lockWaitMs = ms;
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

bool beginOnServer(PgConnection& conn, QString* error)
{
    if (conn.inTransaction()) {
        *error = QStringLiteral("Данните %1 на сървъра %2 са заети от друга програма. Записът не е съхранен.")
                     .arg(conn.schema(), conn.server());
        return false;
    }
    if (conn.begin())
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

QString questionMarksToServer(const QString& statement)
{
    QString out;
    int n = 0;
    QChar quote;
    for (const QChar c : statement) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('?')) {
            out += QLatin1Char('$') + QString::number(++n);
            continue;
        }
        out += c;
    }
    return out;
}
