#include "pgdata.h"

#include "pgcache.h"
#include "pgconnection.h"
#include "pgrecordset.h"
#include "pgschema.h"

#include "platform/db/serversettings.h"

#include <QFileInfo>

#include <algorithm>

namespace
{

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
        const bool stored =
            commitOnServer(*conn_, error, row ? QStringLiteral("записа № %1 в ").arg(row) + where : where);
        unknown_ = !stored && conn_->commitUnknown();
        return stored;
    }

    bool outcomeUnknown() const override { return unknown_; }

    void rollback() override { conn_->rollback(); }

private:
    std::shared_ptr<PgConnection> conn_;
    bool unknown_ = false;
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
    std::vector<PgConnection::Piped> then;
    return beginLooking(then, error);
}

std::unique_ptr<db::EngineTransaction> PgRecordset::beginHolding(qint64 row, QString* error) const
{
    // The row, read and locked as freshRow() reads it inside a transaction.
    std::vector<PgConnection::Piped> then(1);
    then[0].sql = rowSelect(true);
    then[0].params = {row};
    auto t = beginLooking(then, error);
    if (t && !then.empty()) {
        bool found = false;
        QVector<QVariant> values;
        takeFresh(row, then[0].result, true, &values, &found);
    }
    return t;
}

std::unique_ptr<db::EngineTransaction> PgRecordset::beginLooking(std::vector<PgConnection::Piped>& then,
                                                                 QString* error) const
{
    // Inside another data file's transaction there is no BEGIN to go with.
    if (conn_->inServerTransaction()) {
        then.clear();
        if (!beginOnServer(*conn_, error))
            return nullptr;
        return std::make_unique<PgTransaction>(conn_);
    }
    // The change logs' look that the click's finds and counts would make
    // after its writes goes in BEGIN's round trip too, after the lock, so
    // that it also answers for the data file inside the transaction. It has
    // a savepoint of its own: a look that failed leaves the transaction as
    // it was, and the next find looks again by itself.
    const std::size_t asked = then.size();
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
    const bool read = std::all_of(then.begin(), then.begin() + std::ptrdiff_t(asked),
                                  [](const PgConnection::Piped& p) { return p.ran; });
    const bool looked = looking && then[asked + 2].ran;
    if (!read ||
        (looking && !looked &&
         !conn_->execScript(QStringLiteral("ROLLBACK TO SAVEPOINT fz_look; RELEASE SAVEPOINT fz_look")))) {
        // Told as the transaction's own read would tell it.
        *error = readErrorText();
        t->rollback();
        return nullptr;
    }
    if (looked)
        conn_->caches().tookLook(*conn_, then[asked + 1].result);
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
