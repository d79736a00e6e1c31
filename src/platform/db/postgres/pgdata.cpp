#include "pgdata.h"

#include "pgcache.h"
#include "pgconnection.h"
#include "pgrecordset.h"
#include "pgschema.h"

#include "platform/db/serversettings.h"

#include <QFileInfo>

namespace
{

// A commit of the server whose answer was lost and that the server could
// not tell then: asked after by the transaction's id at a later click.
class PgPendingOutcome : public db::PendingOutcome
{
public:
    PgPendingOutcome(std::shared_ptr<PgConnection> conn, QString xid, QByteArray history, QString record,
                     QString unknownText)
        : conn_(std::move(conn)), xid_(std::move(xid)), history_(std::move(history)), record_(std::move(record)),
          unknownText_(std::move(unknownText))
    {
    }

    Answer ask(QString* error) override
    {
        switch (conn_->outcomeOf(xid_, history_)) {
        case PgConnection::Outcome::Stored:
            return Answer::Stored;
        case PgConnection::Outcome::NotStored:
            return Answer::NotStored;
        case PgConnection::Outcome::Unknown:
            *error = unknownText_;
            return Answer::Never;
        case PgConnection::Outcome::NotYet:
            break;
        }
        *error = QStringLiteral("Сървърът %1 още не отговаря за съхраняването на %2. Нищо не е записано "
                                "отново: опитайте пак след малко.")
                     .arg(conn_->server(), record_);
        return Answer::NotYet;
    }

private:
    std::shared_ptr<PgConnection> conn_;
    QString xid_;
    QByteArray history_;
    QString record_, unknownText_;
};

// A click's transaction on the server. One session reaches every schema of
// the database: a copy from another data file reads it inside this
// transaction as it is.
class PgTransaction : public db::EngineTransaction
{
public:
    explicit PgTransaction(std::shared_ptr<PgConnection> conn) : conn_(std::move(conn)) {}

    QString heldName() const override { return conn_->schema(); }

    bool commit(db::Bookmark row, const QString& table, QString* error) override
    {
        const QString where = QStringLiteral("таблицата %1 на данните %2").arg(table, conn_->schema());
        const QString record = row ? QStringLiteral("записа № %1 в ").arg(row) + where : where;
        const QString xid = QString::fromLatin1(conn_->transactionId());
        const QByteArray history = conn_->transactionHistory();
        const bool stored = commitOnServer(*conn_, error, record);
        if (!stored && conn_->commitUnknown() && !xid.isEmpty())
            pending_ = std::make_shared<PgPendingOutcome>(conn_, xid, history, record, *error);
        return stored;
    }

    bool outcomeUnknown() const override { return pending_ != nullptr; }
    std::shared_ptr<db::PendingOutcome> pendingOutcome() const override { return pending_; }

    void rollback() override { conn_->rollback(); }

private:
    std::shared_ptr<PgConnection> conn_;
    std::shared_ptr<db::PendingOutcome> pending_;
};

// A data file of a program whose folder names a server: the schema of that
// name in the server's database, as Database uses it.
class PgData : public db::DataEngine
{
public:
    explicit PgData(std::shared_ptr<PgConnection> conn) : conn_(std::move(conn)) {}

    std::unique_ptr<db::SetEngine> openTable(const QString& table, QString* error) override;
    bool exec(const QString& statement, const QVariantList& values, QString* error) override;
    db::Rows query(const QString& statement, QString* error) override;

private:
    std::shared_ptr<PgConnection> conn_;
};

} // namespace

std::unique_ptr<db::EngineTransaction> PgRecordset::begin(const db::SetEngine*, QString* error) const
{
    if (!beginOnServer(*conn_, error))
        return nullptr;
    return std::make_unique<PgTransaction>(conn_);
}

std::unique_ptr<db::EngineTransaction> PgRecordset::beginHolding(qint64 row, QString* error) const
{
    // Inside another data file's transaction there is no BEGIN to go with.
    if (conn_->inServerTransaction())
        return begin(nullptr, error);
    // The row, read and locked as freshRow() reads it inside a transaction,
    // and the change logs' look that the click's finds and counts would
    // make after its write, go in BEGIN's round trip. The look has a
    // savepoint of its own: a look that failed leaves the transaction as it
    // was, and the next find looks again by itself.
    std::vector<PgConnection::Piped> then(1);
    then[0].sql = rowSelect(true);
    then[0].params = {row};
    QString look;
    QVariantList lookValues;
    const bool looking = conn_->caches().pendingLook(*conn_, &look, &lookValues);
    if (looking) {
        then.push_back({QStringLiteral("SAVEPOINT fz_look"), {}, {}, false});
        then.push_back({look, lookValues, {}, false});
        then.push_back({QStringLiteral("RELEASE SAVEPOINT fz_look"), {}, {}, false});
    }
    if (!beginOnServer(*conn_, error, &then))
        return nullptr;
    auto t = std::make_unique<PgTransaction>(conn_);
    bool found = false;
    QVector<QVariant> values;
    const bool held =
        then[0].ran &&
        (!looking || then[3].ran ||
         conn_->execScript(QStringLiteral("ROLLBACK TO SAVEPOINT fz_look; RELEASE SAVEPOINT fz_look")));
    if (!held) {
        // Told as the transaction's own read of the row would tell it.
        *error = readErrorText();
        t->rollback();
        return nullptr;
    }
    takeFresh(row, then[0].result, true, &values, &found);
    if (looking && then[2].ran)
        conn_->caches().tookLook(*conn_, then[2].result);
    return t;
}

std::unique_ptr<db::DataEngine> pgdata::open(const QString& folder, const QString& fileName, QString* error)
{
    ServerSettings settings;
    if (!settings.read(folder, error))
        return nullptr;
    auto conn = PgConnection::open(settings, QFileInfo(fileName).completeBaseName().toLower(), error);
    if (!conn)
        return nullptr;
    return std::make_unique<PgData>(std::move(conn));
}

std::unique_ptr<db::SetEngine> PgData::openTable(const QString& table, QString* error)
{
    auto info = pgschema::describe(*conn_, table, error);
    if (!info) {
        if (error->isEmpty())
            *error = QStringLiteral("Таблицата %1 липсва в %2.").arg(table, conn_->place());
        return nullptr;
    }
    return std::make_unique<PgRecordset>(conn_, std::move(info));
}

bool PgData::exec(const QString& statement, const QVariantList& values, QString* error)
{
    if (conn_->execHere(questionMarksToServer(statement), values))
        return true;
    if (error)
        *error = QStringLiteral("Грешка в %1: %2").arg(conn_->place(), conn_->detail());
    return false;
}

db::Rows PgData::query(const QString& statement, QString* error)
{
    PgResult r;
    if (!conn_->execHere(questionMarksToServer(statement), {}, &r)) {
        if (error)
            *error = QStringLiteral("Грешка в %1: %2").arg(conn_->place(), conn_->detail());
        return {};
    }
    return r.allRows();
}

void pgdata::setLockWait(int ms)
{
    PgSession::setLockWait(ms);
}
