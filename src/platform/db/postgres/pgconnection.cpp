#include "pgconnection.h"

#include "pgcache.h"
#include "pgfailuretext.h"
#include "platform/db/sqlvalue.h"

#include <libpq-fe.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QLocale>
#include <QMetaType>
#include <QSysInfo>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <vector>

namespace
{

bool isRead(const QString& sql)
{
    return sql.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive);
}

// Type OIDs of the server's built-in types the schemas use.
constexpr Oid boolOid = 16, int8Oid = 20, int2Oid = 21, int4Oid = 23, float4Oid = 700, float8Oid = 701,
              numericOid = 1700;

// The data files' handles by server and schema, while a Database holds them.
std::map<QString, std::weak_ptr<PgConnection>>& handles()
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
    return valueOf(type(column), bytes(row, column));
}

unsigned PgResult::type(int column) const
{
    return PQftype(r_, column);
}

QVariant PgResult::valueOf(unsigned type, std::string_view bytes)
{
    switch (type) {
    case int8Oid:
    case int4Oid:
    case int2Oid:
        return qlonglong(QByteArray(bytes.data(), qsizetype(bytes.size())).toLongLong());
    case boolOid:
        return qlonglong(!bytes.empty() && bytes[0] == 't' ? 1 : 0);
    case float8Oid:
    case float4Oid:
    case numericOid:
        return QByteArray(bytes.data(), qsizetype(bytes.size())).toDouble();
    default:
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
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

PgConnection::PgConnection(std::shared_ptr<PgSession> session, const QString& schema)
    : s_(std::move(session)), schema_(schema)
{
    ++s_->files_;
}

std::shared_ptr<PgConnection> PgConnection::open(const ServerSettings& settings, const QString& schema,
                                                 QString* error)
{
    const QString key = settings.key() + QLatin1Char('\n') + schema;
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

PgConnection::~PgConnection()
{
    // A transaction is never left open on a session that outlives its owner.
    if (joined_ && !nested_)
        rollback();
    auto& joined = s_->joined_;
    joined.erase(std::remove(joined.begin(), joined.end(), this), joined.end());
    if (s_->owner_ == this)
        s_->owner_ = nullptr;
    if (--s_->files_ == 0)
        s_->disconnectLater();
}

const QString& PgConnection::server() const
{
    return s_->server_;
}

const QString& PgConnection::sqlState() const
{
    return s_->state_;
}

const QString& PgConnection::detail() const
{
    return s_->detail_;
}

bool PgConnection::commitUnknown() const
{
    return s_->commitUnknown_;
}

QByteArray PgConnection::transactionId() const
{
    return s_->transaction_ ? s_->xid_ : QByteArray();
}

QByteArray PgConnection::transactionHistory() const
{
    return s_->transaction_ ? s_->history_ : QByteArray();
}

quint64 PgConnection::generation() const
{
    return s_->generation();
}

int PgConnection::backendPid() const
{
    return s_->backendPid();
}

PgCaches& PgConnection::caches()
{
    return s_->caches();
}

std::map<QString, std::shared_ptr<const PgTable>>& PgConnection::described()
{
    return s_->described_[schema_];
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

QString PgConnection::place() const
{
    return QStringLiteral("данните %1 на сървъра %2").arg(schema_, server());
}

QString PgConnection::qualified(const QString& table) const
{
    return qualifiedIn(schema_, table);
}

QString PgConnection::qualifiedIn(const QString& schema, const QString& table)
{
    QString s = schema, t = table;
    return QLatin1Char('"') + s.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QStringLiteral("\".\"") +
           t.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

void PgConnection::failWith(const QString& state, const QString& detail) const
{
    s_->state_ = state;
    s_->detail_ = detail;
    s_->refused_.clear();
}

bool PgConnection::ensureSession()
{
    PgSession& s = *s_;
    if (PQstatus(s.conn_) != CONNECTION_OK || !s.checked_.count(schema_)) {
        // Work of a transaction cut short must not go on outside it: the
        // session opens again once the transaction has ended.
        if (s.transaction_ && PQstatus(s.conn_) != CONNECTION_OK) {
            s.lostInTransaction_ = true;
            failWith(QStringLiteral("08006"), QString());
            return false;
        }
        QString error;
        if (!connect(&error)) {
            failWith(QStringLiteral("08006"), error);
            if (error != connectFailureText(server(), QString(), QString()))
                s.refused_ = error;
            return false;
        }
    }
    if (s.lockWait_ != s.wantedLockWait_) {
        const QByteArray set = QStringLiteral("SET lock_timeout = %1").arg(s.wantedLockWait_).toUtf8();
        sending(set.constData());
        PGresult* r = PQexec(s.conn_, set.constData());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (ok)
            s.lockWait_ = s.wantedLockWait_;
        else
            failWith(resultState(r), QString::fromUtf8(PQerrorMessage(s.conn_)));
        PQclear(r);
        return ok;
    }
    return true;
}

bool PgConnection::check(pg_result* r, PgResult* out)
{
    PgSession& s = *s_;
    const ExecStatusType status = PQresultStatus(r);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        s.state_.clear();
        s.detail_.clear();
        s.refused_.clear();
        if (out)
            out->reset(r);
        else
            PQclear(r);
        return true;
    }
    QString state = resultState(r);
    if (state.isEmpty() && PQstatus(s.conn_) != CONNECTION_OK)
        state = QStringLiteral("08006");
    failWith(state, QString::fromUtf8(PQerrorMessage(s.conn_)).trimmed());
    PQclear(r);
    // A field or table gone: an administrator altered the schema, so the
    // next set opened describes its table again.
    if (state == QLatin1String("42703") || state == QLatin1String("42P01"))
        s.described_.clear();
    if (s.transaction_ && PQstatus(s.conn_) != CONNECTION_OK)
        s.lostInTransaction_ = true;
    return false;
}

bool PgConnection::bind(const QVariantList& params, Bound* out) const
{
    out->texts.assign(std::size_t(params.size()), QByteArray());
    out->values.assign(std::size_t(params.size()), nullptr);
    for (qsizetype i = 0; i < params.size(); ++i) {
        bool null = false;
        if (!sendable(params[i], &out->texts[std::size_t(i)], &null)) {
            failWith(QStringLiteral("22021"), QStringLiteral("character not in repertoire"));
            return false;
        }
        if (!null)
            out->values[std::size_t(i)] = out->texts[std::size_t(i)].constData();
    }
    return true;
}

QByteArray PgConnection::statementName(std::size_t preparing) const
{
    return "fz" + QByteArray::number(qulonglong(s_->prepared_.size() + preparing + 1));
}

bool PgConnection::exec(const QString& sql, const QVariantList& params, PgResult* result)
{
    if (!ensureSession())
        return false;
    PgSession& s = *s_;
    Bound bound;
    if (!bind(params, &bound))
        return false;
    const auto it = s.prepared_.find(sql);
    if (it == s.prepared_.end()) {
        // Its first use: prepared and run in one round trip.
        Piped first{sql, params, {}, false};
        execPiped({&first});
        if (first.ran && result)
            *result = std::move(first.result);
        return first.ran;
    }
    // The text is made only for a test that watches the statements.
    if (s.hook_)
        sending(sql.toUtf8().constData());
    else
        ++s.roundTrips_;
    if (!isRead(sql))
        ++s.generation_;
    return check(PQexecPrepared(s.conn_, it->second.constData(), int(params.size()), bound.values.data(),
                                nullptr, nullptr, 0),
                 result);
}

std::size_t PgConnection::execPiped(const std::vector<Piped*>& statements)
{
    if (!ensureSession())
        return 0;
    PgSession& s = *s_;
    const std::size_t n = statements.size();
    std::vector<Bound> bound(n);
    std::vector<QByteArray> names(n);
    std::vector<bool> preparing(n, false);
    std::size_t newNames = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!bind(statements[i]->params, &bound[i]))
            return 0;
        const auto it = s.prepared_.find(statements[i]->sql);
        preparing[i] = it == s.prepared_.end();
        names[i] = preparing[i] ? statementName(newNames++) : it->second;
    }
    // One round trip: every statement is sent, then one Sync, then the
    // answers are read in order. After a failure the server passes over
    // the rest up to the Sync.
    ++s.roundTrips_;
    bool sent = PQenterPipelineMode(s.conn_) == 1;
    for (std::size_t i = 0; i < n && sent; ++i) {
        const QByteArray text = statements[i]->sql.toUtf8();
        if (s.hook_)
            s.hook_(*this, text.constData());
        if (!isRead(statements[i]->sql))
            ++s.generation_;
        const int count = int(statements[i]->params.size());
        if (preparing[i])
            sent = PQsendPrepare(s.conn_, names[i].constData(), text.constData(), count, nullptr) == 1;
        sent = sent && PQsendQueryPrepared(s.conn_, names[i].constData(), count, bound[i].values.data(),
                                           nullptr, nullptr, 0) == 1;
    }
    sent = sent && PQpipelineSync(s.conn_) == 1;
    // The answers up to the Sync; a null between two statements' answers,
    // two in a row when the connection went.
    std::vector<PGresult*> answers;
    for (int nulls = 0; sent && nulls < 2;) {
        PGresult* r = PQgetResult(s.conn_);
        if (!r) {
            ++nulls;
            continue;
        }
        nulls = 0;
        if (PQresultStatus(r) == PGRES_PIPELINE_SYNC) {
            PQclear(r);
            break;
        }
        answers.push_back(r);
    }
    std::size_t ran = 0, at = 0;
    bool failed = false;
    for (std::size_t i = 0; i < n; ++i) {
        for (int part = preparing[i] ? 0 : 1; part < 2; ++part) {
            PGresult* r = at < answers.size() ? answers[at++] : nullptr;
            if (failed) {
                PQclear(r);
                continue;
            }
            if (!r) {
                failWith(QStringLiteral("08006"), QString::fromUtf8(PQerrorMessage(s.conn_)).trimmed());
                if (s.transaction_)
                    s.lostInTransaction_ = true;
                failed = true;
                continue;
            }
            PgResult* out = part == 1 ? &statements[i]->result : nullptr;
            if (!check(r, out)) {
                failed = true;
                continue;
            }
            if (part == 0)
                s.prepared_.emplace(statements[i]->sql, names[i]);
        }
        statements[i]->ran = !failed;
        if (!failed)
            ++ran;
    }
    while (at < answers.size())
        PQclear(answers[at++]);
    // A connection that cannot leave the pipeline is of no more use: the
    // next statement connects again (a transaction under way is lost).
    if (PQpipelineStatus(s.conn_) != PQ_PIPELINE_OFF && PQexitPipelineMode(s.conn_) != 1) {
        if (!failed)
            failWith(QStringLiteral("08006"), QString::fromUtf8(PQerrorMessage(s.conn_)).trimmed());
        if (s.transaction_)
            s.lostInTransaction_ = true;
        s.disconnect();
        return 0;
    }
    return ran;
}

bool PgConnection::execHere(const QString& sql, const QVariantList& params, PgResult* result)
{
    // The program's own statements name every schema: a change of the path
    // is only for these, on the session as it is after connecting again.
    if (!ensureSession())
        return false;
    if (s_->searchPath_.isEmpty() && s_->reaching_ != schema_) {
        if (!exec(QStringLiteral("SELECT set_config('search_path', $1, false)"), {schema_}))
            return false;
        s_->reaching_ = schema_;
    }
    return exec(sql, params, result);
}

bool PgConnection::execScript(const QString& sql, PgResult* result)
{
    if (!ensureSession())
        return false;
    const QByteArray text = sql.toUtf8();
    sending(text.constData());
    ++s_->generation_;
    return check(PQexec(s_->conn_, text.constData()), result);
}

void PgConnection::sending(const char* sql) const
{
    s_->sending(*this, sql);
}

qint32 PgConnection::writeLockKey(const QString& schema)
{
    const QByteArray digest = QCryptographicHash::hash(schema.toUtf8(), QCryptographicHash::Md5);
    return qFromBigEndian<qint32>(digest.constData());
}

QString PgConnection::lockAndId(const QString& key)
{
    return QStringLiteral("SELECT pg_advisory_xact_lock(2, %1), pg_current_xact_id(), %2").arg(key, historySql());
}

QString PgConnection::historySql()
{
    // The cluster (its initdb) and the timeline of its write-ahead log: a
    // promoted standby or a recovered backup writes on a timeline of its
    // own and hands out again the ids the old one had given. Every role may
    // call both functions; a standby, which writes nothing, has no timeline.
    return QStringLiteral("(SELECT system_identifier::text FROM pg_control_system()) || '.' || CASE WHEN "
                          "pg_is_in_recovery() THEN '' ELSE left(pg_walfile_name(pg_current_wal_lsn()), 8) END");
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
    PgSession& s = *s_;
    if (s.transaction_) {
        if (!writing || !s.writing_) {
            failWith(QStringLiteral("25001"), QString());
            return false;
        }
        return join();
    }
    // A write takes the data file's lock and learns its transaction's id in
    // the round trip of its BEGIN: a COMMIT whose answer is lost is then
    // asked after by that id.
    const QString statements =
        writing ? begin + QStringLiteral("; ") + lockAndId(QString::number(writeLockKey(schema_))) : begin;
    PgResult r;
    if (!execScript(statements, &r) || (writing && r.rows() != 1)) {
        endFailedBegin();
        return false;
    }
    began(writing ? &r : nullptr);
    return true;
}

void PgConnection::endFailedBegin()
{
    // The failure stays the one told: the ROLLBACK's answer is not looked at.
    if (PQstatus(s_->conn_) == CONNECTION_OK && PQtransactionStatus(s_->conn_) != PQTRANS_IDLE) {
        ++s_->roundTrips_;
        PQclear(PQexec(s_->conn_, "ROLLBACK"));
    }
}

void PgConnection::began(const PgResult* lockAndId)
{
    PgSession& s = *s_;
    const bool writing = lockAndId != nullptr;
    const auto bytes = [lockAndId](int column) {
        const std::string_view b = lockAndId ? lockAndId->bytes(0, column) : std::string_view();
        return QByteArray(b.data(), qsizetype(b.size()));
    };
    s.xid_ = bytes(1);
    s.history_ = bytes(2);
    s.transaction_ = true;
    s.writing_ = writing;
    s.lostInTransaction_ = false;
    s.commitUnknown_ = false;
    s.owner_ = this;
    s.joined_.push_back(this);
    joined_ = true;
    nested_ = false;
}

bool PgConnection::beginThen(std::vector<Piped>& then)
{
    PgSession& s = *s_;
    if (s.transaction_) {
        if (!begin())
            return false;
        for (Piped& p : then)
            if (!(p.ran = exec(p.sql, p.params, &p.result)))
                break;
        return true;
    }
    // BEGIN, the data file's lock with the transaction's id, and `then`, as
    // begin() sends the first two.
    Piped begin{QStringLiteral("BEGIN"), {}, {}, false};
    Piped lock{lockAndId(QStringLiteral("$1::int")), {writeLockKey(schema_)}, {}, false};
    std::vector<Piped*> all{&begin, &lock};
    for (Piped& p : then)
        all.push_back(&p);
    execPiped(all);
    if (!begin.ran || !lock.ran || lock.result.rows() != 1) {
        endFailedBegin();
        return false;
    }
    began(&lock.result);
    return true;
}

bool PgConnection::join()
{
    // Its own savepoint first, so that a lock not given, or a rollback of
    // this file alone, leaves the other file's writes as they are.
    const QString savepoint = joinSavepoint();
    if (!execScript(QStringLiteral("SAVEPOINT %1; SELECT pg_advisory_xact_lock(2, %2)")
                        .arg(savepoint)
                        .arg(writeLockKey(schema_)))) {
        const QString state = sqlState(), detail = s_->detail_;
        if (PQstatus(s_->conn_) == CONNECTION_OK && PQtransactionStatus(s_->conn_) == PQTRANS_INERROR)
            undoJoin(savepoint);
        failWith(state, detail);
        return false;
    }
    s_->joined_.push_back(this);
    joined_ = true;
    nested_ = true;
    return true;
}

QString PgConnection::joinSavepoint() const
{
    return QStringLiteral("fz_join_") + QString::number(quint32(writeLockKey(schema_)));
}

void PgConnection::undoJoin(const QString& savepoint)
{
    const QByteArray undo =
        QStringLiteral("ROLLBACK TO SAVEPOINT %1; RELEASE SAVEPOINT %1").arg(savepoint).toUtf8();
    sending(undo.constData());
    PQclear(PQexec(s_->conn_, undo.constData()));
}

bool PgConnection::commit()
{
    PgSession& s = *s_;
    if (!joined_)
        return false;
    if (nested_) {
        // Stored with the transaction it joined, when that one commits.
        joined_ = nested_ = false;
        s.joined_.erase(std::remove(s.joined_.begin(), s.joined_.end(), this), s.joined_.end());
        if (s.lostInTransaction_ || PQstatus(s.conn_) != CONNECTION_OK) {
            failWith(QStringLiteral("08006"), QString());
            return false;
        }
        return true;
    }
    if (s.lostInTransaction_ || PQstatus(s.conn_) != CONNECTION_OK) {
        s.transactionOver();
        s.caches().transactionEnded(false);
        failWith(QStringLiteral("08006"), QString());
        return false;
    }
    sending("COMMIT");
    PGresult* r = PQexec(s.conn_, "COMMIT");
    // A COMMIT of a transaction that failed answers ROLLBACK without an error.
    bool committed = PQresultStatus(r) == PGRES_COMMAND_OK && qstrcmp(PQcmdStatus(r), "COMMIT") == 0;
    if (!committed && PQresultStatus(r) == PGRES_COMMAND_OK) {
        PQclear(r);
        failWith(QStringLiteral("25P02"), QString());
    } else {
        check(r, nullptr);
    }
    s.transactionOver();
    // The session went with the answer: the server may have stored it.
    if (!committed && lost() && !s.xid_.isEmpty()) {
        const QString state = sqlState(), detail = s.detail_;
        const Outcome outcome = lostCommitOutcome();
        committed = outcome == Outcome::Stored;
        s.commitUnknown_ = outcome == Outcome::Unknown || outcome == Outcome::NotYet;
        if (committed)
            failWith(QString(), QString());
        else
            failWith(state.isEmpty() ? QStringLiteral("08006") : state, detail);
    }
    s.caches().transactionEnded(committed, s.xid_);
    s.xid_.clear();
    s.history_.clear();
    // What was read inside stays as stored; what was undone is read again.
    if (!committed) {
        ++s.generation_;
        s.lockWait_ = -1;
    }
    if (PQtransactionStatus(s.conn_) != PQTRANS_IDLE && PQstatus(s.conn_) == CONNECTION_OK)
        PQclear(PQexec(s.conn_, "ROLLBACK"));
    return committed;
}

PgConnection::Outcome PgConnection::lostCommitOutcome()
{
    const QString xid = QString::fromLatin1(s_->xid_);
    const QByteArray history = s_->history_;
    s_->disconnect();
    return outcomeOf(xid, history);
}

PgConnection::Outcome PgConnection::outcomeOf(const QString& xid, const QByteArray& history)
{
    // A server of another history (a promoted standby, a recovered backup)
    // may have given the id to another transaction: its answer is not this
    // one's.
    if (history.isEmpty())
        return Outcome::Unknown;
    // A server that restarts refuses connections for a few seconds, and a
    // session cut before its COMMIT reached the server is still "in
    // progress" until the server notices: asked again for twice as long as
    // a write waits for a hold.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        QString error;
        PgResult r;
        if (connect(&error)) {
            if (exec(QStringLiteral("SELECT pg_xact_status($1::xid8), %1").arg(historySql()), {xid}, &r)) {
                if (r.rows() != 1 || r.isNull(0, 0) ||
                    r.bytes(0, 1) != std::string_view(history.constData(), std::size_t(history.size())))
                    return Outcome::Unknown;
                const QString status = r.text(0, 0);
                if (status == QLatin1String("committed"))
                    return Outcome::Stored;
                if (status == QLatin1String("aborted"))
                    return Outcome::NotStored;
            } else if (!lost()) {
                return Outcome::Unknown;
            }
        }
        if (waited.elapsed() >= 2 * qint64(s_->wantedLockWait_))
            return Outcome::NotYet;
        QThread::msleep(50);
    }
}

void PgConnection::rollback()
{
    PgSession& s = *s_;
    if (!joined_)
        return;
    ++s.generation_; // what was read inside may be undone
    s.caches().transactionEnded(false);
    const bool connected = PQstatus(s.conn_) == CONNECTION_OK && PQtransactionStatus(s.conn_) != PQTRANS_IDLE;
    if (nested_) {
        // This file's writes alone; the transaction it joined goes on.
        joined_ = nested_ = false;
        s.joined_.erase(std::remove(s.joined_.begin(), s.joined_.end(), this), s.joined_.end());
        if (connected)
            undoJoin(joinSavepoint());
        return;
    }
    s.transactionOver();
    // A wait set inside the transaction is undone with it.
    s.lockWait_ = -1;
    if (connected) {
        sending("ROLLBACK");
        PQclear(PQexec(s.conn_, "ROLLBACK"));
    }
}

bool PgConnection::inServerTransaction() const
{
    const PGTransactionStatusType status = PQtransactionStatus(s_->conn_);
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
}

bool PgConnection::lost() const
{
    const QString& state = sqlState();
    return state.startsWith(QLatin1String("08")) || state == QLatin1String("57P01") ||
           state == QLatin1String("57P02") || state == QLatin1String("57P03") ||
           PQstatus(s_->conn_) != CONNECTION_OK;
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
