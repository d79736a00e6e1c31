/*
 * Runs SQL on the session's libpq connection and wraps what it answers. Parameters become text by
 * sendable() and bind(), and NULL is sent as a null pointer. Each distinct statement text is
 * prepared once on the session. Its first use goes through execPiped(), which prepares and runs it
 * in one round trip and stores its name in the session's prepared_ map; later uses go through
 * PQexecPrepared. ensureSession() must succeed before anything is sent, and check() records each
 * success or failure (SQLSTATE, detail) on the shared PgSession, where sqlState() and detail()
 * read it.
 */
#include "pgconnection.h"

#include "pgcache.h"
#include "platform/db/sqlvalue.h"

#include <libpq-fe.h>

#include <QByteArray>
#include <QLocale>
#include <QMetaType>

#include <algorithm>
#include <vector>

namespace
{

// Only a text that begins with SELECT, in any case, counts as a read; any other text, one with
// leading spaces or one beginning with WITH included, advances the session's generation in exec()
// and execPiped().
bool isRead(const QString& sql)
{
    return sql.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive);
}

// Type OIDs of the server's built-in types the schemas use.
constexpr Oid boolOid = 16, int8Oid = 20, int2Oid = 21, int4Oid = 23, float4Oid = 700, float8Oid = 701,
              numericOid = 1700;

// Empty when there is no result or it carries no SQLSTATE, as after a lost connection; check()
// then uses 08006 when the connection is also down.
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
    // A null leaves `out` untouched; bind() then keeps a null pointer for it, which libpq sends as
    // SQL NULL.
    if (*null)
        return true;
    switch (v.typeId()) {
    // The server reads "1" and "0" both as a boolean and as an integer.
    case QMetaType::Bool:
        *out = v.toBool() ? "1" : "0";
        return true;
    // Whole numbers go as the text QVariant::toByteArray gives for them.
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
    // A float is widened to double first, so 0.1f goes as "0.10000000149011612", not "0.1".
    case QMetaType::Double:
    case QMetaType::Float:
        // The shortest text that reads back as the same number.
        *out = QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
        return true;
    // Every other type goes as its QVariant text. A NUL or an unpaired surrogate makes bind() fail
    // with 22021 instead of sending a changed text.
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

// PQclear on a null result does nothing, so an empty or moved-from PgResult is destroyed without
// harm.
PgResult::~PgResult()
{
    PQclear(r_);
}

// The self-move check keeps the result from being freed and then kept.
PgResult& PgResult::operator=(PgResult&& o) noexcept
{
    if (this != &o) {
        PQclear(r_);
        r_ = o.r_;
        o.r_ = nullptr;
    }
    return *this;
}

// Takes ownership of `r` and frees the result it held before.
void PgResult::reset(pg_result* r)
{
    PQclear(r_);
    r_ = r;
}

// Zero for an empty PgResult, so allRows() and loops over rows() do nothing on it. The other
// accessors expect a result and indices in range.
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

// PQgetvalue gives an empty text for NULL, so NULL and any text that is not a number read as 0.
qint64 PgResult::number(int row, int column) const
{
    return QByteArray(PQgetvalue(r_, row, column)).toLongLong();
}

// Points into the result's own memory, so the view is invalid after reset(), a move-assignment or
// destruction.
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

// Maps the server's text form by type OID. The integer types give a qlonglong, and a boolean gives
// 1 for "t" and 0 otherwise. Floats and numeric give a double, so a numeric "12.345" becomes
// 12.345 and loses digits past a double's precision. Every other type gives a QString.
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

// Converts each cell through value(), so NULL cells become an invalid QVariant.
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

// PQcmdTuples gives "3" for "UPDATE 3" and an empty text for commands without a count, which reads
// as 0.
int PgResult::affected() const
{
    return r_ ? QByteArray(PQcmdTuples(r_)).toInt() : 0;
}

PgConnection::PgConnection(std::shared_ptr<PgSession> session, const QString& schema)
    : s_(std::move(session)), schema_(schema)
{
    // Counts the handles on the session; the destructor hands the session to disconnectLater()
    // when the last one goes.
    ++s_->files_;
}

// Rolls back only a transaction this handle began itself. A joined one belongs to another data
// file, which ends it.
PgConnection::~PgConnection()
{
    // A transaction is never left open on a session that outlives its owner.
    if (joined_ && !nested_)
        rollback();
    // Drops this handle from the session's joined list and from ownership, so the session points
    // at no destroyed handle.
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

QString PgConnection::place() const
{
    return QStringLiteral("данните %1 на сървъра %2").arg(schema_, server());
}

QString PgConnection::qualified(const QString& table) const
{
    return qualifiedIn(schema_, table);
}

// Doubles embedded quotes: schema a"b and table t give "a""b"."t".
QString PgConnection::qualifiedIn(const QString& schema, const QString& table)
{
    QString s = schema, t = table;
    return QLatin1Char('"') + s.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QStringLiteral("\".\"") +
           t.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// Changes the shared session through a const handle. It clears refused_, so only ensureSession()
// sets it, after the failure.
void PgConnection::failWith(const QString& state, const QString& detail) const
{
    s_->state_ = state;
    s_->detail_ = detail;
    s_->refused_.clear();
}

bool PgConnection::ensureSession()
{
    PgSession& s = *s_;
    // Reconnects when the connection is down or this schema has not passed checkSchema() on it.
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
            // Keeps the connect error in refused_ only when it differs from the plain text
            // connectFailureText() gives with no state and no message.
            if (error != connectFailureText(server(), QString(), QString()))
                s.refused_ = error;
            return false;
        }
    }
    // The lock wait that is set is reapplied here with a plain PQexec when it differs from the
    // wanted one. On failure the SQLSTATE is kept and nothing else runs.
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

// Owns `r` in every case: it is handed to `out` or freed. A success clears the session's last
// failure, so sqlState() always refers to the latest statement.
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

// `texts` is sized once and never grows, so the pointers kept in `values` stay valid as long as
// `out` does. The first value that cannot be sent stops the binding.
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

// Numbers names after those already prepared: with 3 prepared, preparing 0 gives "fz4" and
// preparing 1 gives "fz5".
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
    // The name is stored only once the prepare has been answered without an error, so a text whose
    // prepare failed is prepared again on its next use.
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
    // A write advances the generation before it is sent, whether or not it succeeds.
    if (!isRead(sql))
        ++s.generation_;
    return check(PQexecPrepared(s.conn_, it->second.constData(), int(params.size()), bound.values.data(),
                                nullptr, nullptr, 0),
                 result);
}

// Names are chosen before anything is sent, and a new statement gets two answers (prepare,
// execute) while a prepared one gets one. For A new and B prepared the answers are: prepare A,
// execute A, execute B, Sync.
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
    // When any send fails, no answers are read. The matching loop below then finds no answer and
    // reports 08006 for the first statement.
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
        // Part 0 is the prepare's answer and part 1 the execution's. After the first failure the
        // remaining answers are freed unchecked, and `ran` counts only the statements before it.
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
    // Frees answers beyond those the statements expected.
    while (at < answers.size())
        PQclear(answers[at++]);
    // A connection that cannot leave the pipeline is of no more use: the
    // next statement connects again (a transaction under way is lost).
    if (PQpipelineStatus(s.conn_) != PQ_PIPELINE_OFF && PQexitPipelineMode(s.conn_) != 1) {
        // A failure already recorded is kept as the one failure() tells.
        if (!failed)
            failWith(QStringLiteral("08006"), QString::fromUtf8(PQerrorMessage(s.conn_)).trimmed());
        if (s.transaction_)
            s.lostInTransaction_ = true;
        s.disconnect();
        return 0;
    }
    return ran;
}

// Passes pointers into the caller's vector, so each result and `ran` flag is written back into its
// element.
bool PgConnection::execAll(std::vector<Piped>& statements)
{
    std::vector<Piped*> all;
    for (Piped& p : statements)
        all.push_back(&p);
    return execPiped(all) == statements.size();
}

bool PgConnection::execHere(const QString& sql, const QVariantList& params, PgResult* result)
{
    // The program's own statements name every schema: a change of the path
    // is only for these, on the session as it is after connecting again.
    if (!ensureSession())
        return false;
    // Only a session with no fixed search path (the program's) is redirected. reaching_ remembers
    // the schema set, so repeated calls on one schema cost no extra round trip.
    if (s_->searchPath_.isEmpty() && s_->reaching_ != schema_) {
        if (!exec(QStringLiteral("SELECT set_config('search_path', $1, false)"), {schema_}))
            return false;
        s_->reaching_ = schema_;
    }
    return exec(sql, params, result);
}

// PQexec without parameters lets one text hold several statements. The text is not prepared, and
// it always advances the generation.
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

// Numbers each "?" outside quotes in order: "a = ? AND b = '?' AND c = ?" becomes "a = $1 AND b =
// '?' AND c = $2". A doubled quote inside a quoted text closes and reopens the quote, so it stays
// inside.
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
