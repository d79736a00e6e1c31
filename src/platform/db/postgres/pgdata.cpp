/*
 * Connects the database layer to a PostgreSQL server, with each data file kept as a schema named
 * after it. pgdata::open reads the folder's server settings and wraps one connection in PgData,
 * whose openTable hands out PgRecordset objects that share that connection. A recordset's begin
 * and beginHolding both go through beginLooking, which starts the server transaction and returns
 * it as a PgTransaction. When that transaction's commit ends without the server saying whether it
 * stored, a PgPendingOutcome is kept so a later click can ask again by the transaction's id.
 * bringUp checks at start that the server's schemas have every table and field of the program's
 * scripts, changing nothing.
 */
#include "pgdata.h"

#include "pgcache.h"
#include "pgconnection.h"
#include "pgrecordset.h"
#include "pgschema.h"
#include "pgupgrade.h"

#include "platform/db/serversettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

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

    // Asks the connection about the kept transaction. Stored and NotStored are final answers.
    // Unknown gives Never, with the text the failed commit produced. NotYet falls out of the
    // switch and gives a text asking to try again later. `error` is written in both of these last
    // cases, so it must not be null.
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
    // The transaction's id and history, both read before the commit was sent; record_ names what
    // was being stored, for the NotYet text.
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

    // Only a PgRecordset on this very connection object is held; another engine's set, or a
    // recordset over a different connection, is not.
    bool holds(const db::SetEngine& set) const override
    {
        const auto* s = dynamic_cast<const PgRecordset*>(&set);
        return s && &s->connection() == conn_.get();
    }

    // Builds the record text, e.g. row 12 of table t in schema term gives "записа № 12 в таблицата
    // t на данните term", while row 0 gives only the table part. A pending outcome is kept only if
    // the commit failed, the connection reports its result unknown, and an id was read.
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

    // Stays true once set; nothing here clears pending_.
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
    bool otherWorkstations(QStringList* who, QString* error) override;

private:
    std::shared_ptr<PgConnection> conn_;
};

} // namespace

// The set argument is unused; nothing is piped before the lookup.
std::unique_ptr<db::EngineTransaction> PgRecordset::begin(const db::SetEngine*, QString* error) const
{
    std::vector<PgConnection::Piped> then;
    return beginLooking(then, error);
}

// Pipes the locked row select into BEGIN's round trip. The values and found flag filled by
// takeFresh are not used here.
std::unique_ptr<db::EngineTransaction> PgRecordset::beginHolding(qint64 row, QString* error) const
{
    // The row, read and locked as freshRow() reads it inside a transaction.
    std::vector<PgConnection::Piped> then(1);
    then[0].sql = rowSelect(true);
    then[0].params = {row};
    auto t = beginLooking(then, error);
    // then is empty when beginLooking ran inside another data file's transaction; no row was read
    // then.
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
        // Cleared so the caller finds no piped results; none of its statements were sent.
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
    // Every statement the caller asked for must have run, or the transaction is not usable.
    const bool read = std::all_of(then.begin(), then.begin() + std::ptrdiff_t(asked),
                                  [](const PgConnection::Piped& p) { return p.ran; });
    // The release running implies the look before it ran too.
    const bool looked = looking && then[asked + 2].ran;
    // A failed look is undone to its savepoint. Only if that undo also fails, or a caller's read
    // did not run, is the whole transaction rolled back as a read failure.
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
    // The schema is the file name's complete base name, lowercased: "Term.db" gives "term".
    auto conn = PgConnection::open(settings, QFileInfo(fileName).completeBaseName().toLower(), error);
    if (!conn)
        return nullptr;
    return std::make_unique<PgData>(std::move(conn));
}

std::unique_ptr<db::SetEngine> PgData::openTable(const QString& table, QString* error)
{
    auto info = pgschema::describe(*conn_, table, error);
    // describe may leave error empty, which is then taken as the table being absent. error is
    // written unconditionally here.
    if (!info) {
        if (error->isEmpty())
            *error = QStringLiteral("Таблицата %1 липсва в %2.").arg(table, conn_->place());
        return nullptr;
    }
    return std::make_unique<PgRecordset>(conn_, std::move(info));
}

bool PgData::exec(const QString& statement, const QVariantList& values, QString* error)
{
    // The statement's question marks are converted for the server. error may be null here.
    if (conn_->execHere(questionMarksToServer(statement), values))
        return true;
    if (error)
        *error = QStringLiteral("Грешка в %1: %2").arg(conn_->place(), conn_->detail());
    return false;
}

db::Rows PgData::query(const QString& statement, QString* error)
{
    PgResult r;
    // On failure an empty Rows is returned, so only error tells a failure from a query with no
    // rows.
    if (!conn_->execHere(questionMarksToServer(statement), {}, &r)) {
        if (error)
            *error = QStringLiteral("Грешка в %1: %2").arg(conn_->place(), conn_->detail());
        return {};
    }
    return r.allRows();
}

bool pgdata::bringUp(const QString& folder, const QString& schemaDir, const QString& program,
                     const QString& commandPrefix, QString* error)
{
    ServerSettings settings;
    if (!settings.read(folder, error))
        return false;
    const QDir schemas(schemaDir);
    // Only .sql files, sorted by name; each one names a schema.
    const QStringList names = schemas.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    if (names.isEmpty()) {
        *error = QStringLiteral("Схемите на файловете с данни липсват в %1.").arg(schemaDir);
        return false;
    }
    // Each data file's schema is there, usable and not being restored: the
    // check of its first opening, which the windows' openings then reuse.
    std::vector<std::shared_ptr<PgConnection>> files;
    // Returns at the first schema whose connection cannot be opened, keeping that connection's
    // error.
    for (const QString& name : names) {
        auto conn = PgConnection::open(settings, QFileInfo(name).completeBaseName().toLower(), error);
        if (!conn)
            return false;
        files.push_back(std::move(conn));
    }
    PgResult r;
    // One catalog query on the first connection is read for all the schemas of the database.
    if (!files.front()->exec(pgupgrade::catalogQuery(), {}, &r)) {
        *error = files.front()->readFailureText();
        if (error->isEmpty())
            *error = QStringLiteral("Грешка при четене на данните на сървъра %1.").arg(files.front()->server());
        return false;
    }
    std::vector<QStringList> rows;
    for (int i = 0; i < r.rows(); ++i)
        rows.push_back({r.text(i, 0), r.text(i, 1), r.text(i, 2), r.text(i, 3)});
    const pgupgrade::Catalog catalog = pgupgrade::readCatalog(rows);
    QStringList lacking;
    for (const QString& name : names) {
        const QString schema = QFileInfo(name).completeBaseName().toLower();
        QFile file(schemas.filePath(name));
        pgschema::Script script;
        // Any error readScript set is replaced by the text asking to reinstall.
        if (!file.open(QIODevice::ReadOnly) ||
            !pgschema::readScript(schema, file.readAll(), &script, error) || file.error() != QFileDevice::NoError) {
            *error = QStringLiteral("Схемата %1 на програмата не може да бъде прочетена. Инсталирайте програмата "
                                    "отново.")
                         .arg(file.fileName());
            return false;
        }
        const auto there = catalog.schemas.find(schema);
        // A schema missing on the server is compared against an empty one, so all its tables count
        // as lacking.
        const pgupgrade::Gained gained = pgupgrade::gained(
            schema, script, there == catalog.schemas.end() ? pgupgrade::SchemaOnServer() : there->second, QString());
        for (const QString& table : gained.tables)
            lacking << QStringLiteral("таблицата %1 в данните %2").arg(table, schema);
        for (const QString& field : gained.fields)
            lacking << QStringLiteral("полето %1 в данните %2").arg(field, schema);
    }
    if (lacking.isEmpty())
        return true;
    *error = QStringLiteral("Данните на сървъра %1 (базата данни %2) са от по-стара версия на програмата: липсват %3. "
                            "Администраторът на сървъра трябва да ги добави с командата „sudo %4server-upgrade %5 %2“ "
                            "и програмата да бъде стартирана отново.")
                 .arg(files.front()->server(), catalog.database, lacking.join(QStringLiteral(", ")), commandPrefix,
                      program);
    return false;
}

// Lists other sessions in this database granted the advisory lock keyed (workstationsLockKey, 0),
// in its two-integer form (objsubid 2). Each is named by application name, else user, else "a
// program", followed by the client address if there is one, sorted.
bool PgData::otherWorkstations(QStringList* who, QString* error)
{
    // Every workstation's session holds the workstations' lock shared.
    PgResult r;
    if (!conn_->execHere(QStringLiteral("SELECT coalesce(nullif(a.application_name, ''), a.usename::text, 'a program') || "
                                        "coalesce(' ' || host(a.client_addr), '') "
                                        "FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
                                        "WHERE l.locktype = 'advisory' AND l.granted AND l.pid <> pg_backend_pid() "
                                        "AND l.database = (SELECT oid FROM pg_database WHERE datname = "
                                        "current_database()) AND l.classid = %1 AND l.objid = 0 AND l.objsubid = 2 "
                                        "ORDER BY 1")
                             .arg(PgConnection::workstationsLockKey),
                         {}, &r)) {
        *error = QStringLiteral("Грешка в %1: %2").arg(conn_->place(), conn_->detail());
        return false;
    }
    // who is only touched on success.
    who->clear();
    for (int i = 0; i < r.rows(); ++i)
        who->append(r.text(i, 0));
    return true;
}

void pgdata::setLockWait(int ms)
{
    PgSession::setLockWait(ms);
}

int pgdata::lockWait()
{
    return PgSession::lockWait();
}
