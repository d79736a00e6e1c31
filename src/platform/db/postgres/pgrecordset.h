#pragma once

#include "pgconnection.h"
#include "platform/db/engine.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class RowBits;
struct PgTable;

// A record set's engine when its data file is a schema on a PostgreSQL
// server: the same rules as on a file, in the server's SQL. The table's key
// stands for a file's rowid: table order, bookmarks and the set's rows
// (those there when it opened, and those it added) go by it.
//
// One difference: a value is read with the whole current row in one round
// trip, answered from it until the set moves, the program writes anything,
// or the event loop turns, so a click that shows a record reads it once;
// another workstation's change shows from the next click on. Finds and
// counts answer from the table held in memory (PgCaches), brought up to
// date as often, and so do the stored values of the rows they match; once
// the table's keys are held, so do the steps and a new set's bounds too
// (outside a transaction, where the server answers them). Inside a
// transaction a row read afresh is held (FOR UPDATE) until it ends; a save's
// row comes back as stored (RETURNING) and is kept for the read that shows
// it. Copies are made inside the server, keyed past the table's counter; a
// ranked copy reads and ranks its field here first.
class PgRecordset : public db::SetEngine
{
public:
    PgRecordset(std::shared_ptr<PgConnection> conn, std::shared_ptr<const PgTable> table);
    ~PgRecordset() override;

    FZ_SET_ENGINE_CALLS
    // The table as the server describes it now.
    std::shared_ptr<const TableInfo> infoNow() const override;
    void rowLeft() const override;
    void willAsk(const std::vector<int>& columns) const override;
    // A lost session, told as the save's failure.
    QString lostSaveText() const override;
    // The data file it is of.
    const PgConnection& connection() const { return *conn_; }

private:
    QString membership(const SetRows& set, QVariantList& binds) const;
    bool firstKey(const QString& sql, const QVariantList& binds, std::optional<qint64>* out) const;
    // The cached rows of the table (`keys`) that match; nullptr with the
    // error set when the fields are unknown or the rows cannot be read.
    const RowBits* matches(const Criteria& criteria, const std::vector<qint64>** keys) const;
    // Every stored value of `row` (none when it is gone), read in one round
    // trip and kept until the set moves, the program writes anything, or the
    // event loop turns; nullptr with the error set.
    const QVector<QVariant>* storedRow(qint64 row) const;
    // Keeps `values` as `row`'s stored values for this generation; `held`
    // when this session's open transaction locked or wrote the row.
    void keepRow(qint64 row, const QVector<QVariant>& values, bool held) const;
    // The fields' list of a read or a RETURNING.
    QString columnList() const;
    // The read of one row by its key ($1), locked for the transaction when `locking`.
    QString rowSelect(bool locking) const;
    // BEGIN with the data file's lock, `then` and the change logs' look in
    // one round trip; nullptr with `error` set when it could not begin or a
    // statement of `then` failed (nothing then held). Inside another data
    // file's transaction it joins that one and runs nothing of `then`,
    // which it empties.
    std::unique_ptr<db::EngineTransaction> beginLooking(std::vector<PgConnection::Piped>& then,
                                                        QString* error) const;
    // Takes that read's answer `r` as freshRow() gives it.
    void takeFresh(qint64 row, const PgResult& r, bool locking, QVector<QVariant>* values, bool* found) const;
    // `row` was read under the open transaction's lock, or written by it,
    // in this generation: as stored, as no other session can change it.
    bool heldNow(qint64 row) const;
    // Empties the table and runs `fill` (a failure text, empty when it
    // worked), in one transaction or a savepoint of the one open; *last
    // gets the largest key then. On failure the table is as it was.
    bool emptiedAndFilled(const std::function<QString()>& fill, std::optional<qint64>* last);
    bool replaceRows(const PgRecordset& source, const QVector<db::Bookmark>& marks, const db::Copied& columns,
                     std::optional<qint64>* last);
    // The same as emptiedAndFilled() by `insert` (with `binds`), which must
    // add `rows` rows, with the table emptied at once (TRUNCATE), all in one
    // round trip after which the savepoint is released or the transaction
    // committed. None, nothing changed, when the table cannot be emptied so
    // now (the right is not given, or another session reads the table).
    std::optional<bool> truncatedAndFilled(const QString& insert, const QVariantList& binds, int rows,
                                           const PgRecordset& source, std::optional<qint64>* last);

    QString readErrorText() const;
    QString writeErrorText(bool removing) const;

    std::shared_ptr<PgConnection> conn_;
    std::shared_ptr<const PgTable> table_;
    mutable bool rowRead_ = false;
    mutable qint64 readRow_ = 0;
    mutable quint64 readGeneration_ = 0;
    mutable QVector<QVariant> readValues_;
    mutable bool readHeld_ = false; // the row read is locked by the open transaction
};
