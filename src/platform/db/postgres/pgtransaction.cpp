#include "pgconnection.h"

#include "pgcache.h"

#include <libpq-fe.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <string_view>
#include <vector>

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
