#pragma once

#include "platform/db/tablecache.h"

#include <QString>
#include <QVariant>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class PgConnection;
class PgResult;
struct PgTable;

// The stored values (not folded) of one column of the rows a table holds,
// in the order of their keys: the bytes as the server sent them, made into
// values only for the rows asked for.
class PgStoredValues
{
public:
    std::size_t size() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }
    void clear();
    QVariant at(std::size_t i) const;
    // Row `row`'s value in column `column` of `r`, put at `i` or after the last.
    void set(std::size_t i, const PgResult& r, int row, int column);
    void append(const PgResult& r, int row, int column);
    void erase(std::size_t i);
    void reserve(std::size_t n);

private:
    unsigned type_ = 0;
    std::vector<std::string> bytes_;
    std::vector<bool> null_;
};

// The tables the finds and counts of a session's data files hold in memory,
// as a file's connection holds them, kept current through each schema's
// change log (fz_changes): each table is read whole once, and afterwards only the rows
// that any session added, changed or removed are read again.
//
// The log is looked at before a cached find or count, at most once per
// generation (a turn of the event loop, or a write of the program): one
// round trip for the keys changed since the last look in every data file, and one per table
// that has changes: its changed rows by their keys, or, when most of it
// changed, the whole table with every column held, in one statement. A look keeps as its mark the oldest
// transaction of this database still open then, so a transaction that commits after a later one is still
// seen, and one held open in another database is not.
class PgCaches
{
public:
    // The rows of `table` with `columns` held, current as of this
    // generation; nullptr with `error` (Bulgarian) set when they could not
    // be read.
    TableCache* rows(PgConnection& conn, const std::shared_ptr<const PgTable>& table,
                     const std::vector<int>& columns, QString* error);
    // Whether the table holds the row `key`, from its held keys brought up
    // to date as for a find; none when its keys are not held, or inside a
    // transaction (where a row is checked on the server itself).
    std::optional<bool> holds(PgConnection& conn, const std::shared_ptr<const PgTable>& table, qint64 key);
    // The table's keys, ascending, from its held keys brought up to date as
    // for a find; nullptr when they are not held, or inside a transaction
    // unless `inside` is Answer (a new set's bounds there: the counts of the
    // same transaction read the same held rows) or the change logs were
    // looked at under the transaction's lock of the table's data file.
    enum class Inside { Refuse, Answer };
    const std::vector<qint64>* keys(PgConnection& conn, const std::shared_ptr<const PgTable>& table,
                                    Inside inside = Inside::Refuse);
    // The stored values (not folded) of `column` of the rows rows() gave
    // for `table` with `held` this generation, in the order of their keys;
    // kept current with them from the first call on, and read in the same
    // statement as the held columns that were missing. nullptr with `error`
    // set when they could not be read.
    const PgStoredValues* stored(PgConnection& conn, const std::shared_ptr<const PgTable>& table, int column,
                                 const std::vector<int>& held, QString* error);
    // The columns the next finds and values of `table` will ask for, held
    // and with their stored values: read with the first asked for, in one
    // statement.
    void willAsk(const std::shared_ptr<const PgTable>& table, const std::vector<int>& columns);
    // A row this session added, changed or removed: read again before the
    // next use.
    void noteChange(const PgTable& table, qint64 key);
    // A row this session wrote, as the writing statement answered it (the
    // key, then every column in table order): held as it is, not read again.
    void noteStored(const PgConnection& conn, const PgTable& table, qint64 key, const PgResult& r);
    // A change of many rows of the table: read whole before the next use.
    void noteWholeTable(const PgTable& table);
    // The session's transaction ended: when it did not commit, what was read
    // inside it is read again. A write transaction's id `xid`, once stored:
    // its rows were noted as the record sets wrote them, so the change log's
    // rows of it are not read again.
    void transactionEnded(bool committed, const QByteArray& xid = QByteArray());

    // The look at the change logs that the next find or count would make,
    // to go with the statements that begin a click's transaction: false
    // when no table is held (the first find looks by itself).
    bool pendingLook(const PgConnection& conn, QString* sql, QVariantList* params) const;
    // That look's answer, taken as the find's own look would take it: none
    // is due again in this generation. False when it was not taken (the
    // next find looks by itself).
    bool tookLook(PgConnection& conn, const PgResult& r);
    // A write of this session sent at generation `before`, which moved it
    // to `after`, whose rows were noted (noteStored(), noteChange()): a look
    // made in `before` holds for `after` too, as the look passes over this
    // session's own writes.
    void wroteNoted(quint64 before, quint64 after);

    // Rows read by the looks and refreshes, and whole tables read, since the
    // session opened (measurements and tests).
    quint64 rowsRead() const { return rowsRead_; }
    quint64 tablesRead() const { return tablesRead_; }

private:
    struct Entry {
        std::shared_ptr<const PgTable> table;
        std::unique_ptr<TableCache> cache;
        // Rows changed since they were read, to read again before the next use.
        std::vector<qint64> noted;
        // The columns held before the rows were dropped, or asked for ahead:
        // read with the first columns asked for, in the same statement.
        std::vector<int> heldBefore;
        // Stored values by column, beside the folded ones; empty while the
        // rows are not held.
        std::map<int, PgStoredValues> stored;
    };
    Entry& entryOf(const TableCache& cache);
    static void drop(Entry& e);
    static void dropChanged(Entry& e);

    TableCache* cacheOf(const std::shared_ptr<const PgTable>& table);
    bool look(PgConnection& conn, QString* error);
    void lookStatement(const PgConnection& conn, QString* sql, QVariantList* params) const;
    // Takes a look's answer (none: its statement failed); false with `error` set.
    bool takeLook(PgConnection& conn, const PgResult* answer, QString* error);
    QByteArray ownList(const QByteArray& current) const;
    void lookedNow(const PgConnection& conn);
    bool lookedUnderLock(const PgConnection& conn) const;
    // Puts the row `key` as row `row` of `r` has it (the held columns at
    // `heldAt`, the stored ones at `storedAt`), or drops it when `r` is null.
    void put(Entry& e, qint64 key, const PgResult* r, int row, const std::vector<int>& heldAt,
             const std::vector<int>& storedAt, bool inTransaction);
    bool reread(PgConnection& conn, Entry& e, const std::vector<qint64>& keys, QString* error);
    bool load(PgConnection& conn, Entry& e, const std::vector<int>& columns, QString* error);

    std::vector<Entry> entries_;
    QString mark_; // the last look's mark (an xid8), empty before the first
    // The program's own stored transactions the next looks pass over.
    std::vector<QByteArray> own_;
    QString database_;                 // the database the rows came from
    QString history_;                  // and the server's history (PgConnection::historySql())
    std::map<QString, QString> logOf_; // each data file's log, by schema
    quint64 lookedAt_ = 0;
    // The writing transaction and data file of the last look when it was
    // made under that file's lock.
    std::pair<QByteArray, QString> lockedLook_;
    // Rows read while a transaction was open, to read again if it rolls back.
    std::vector<std::pair<TableCache*, qint64>> readInTransaction_;
    std::vector<TableCache*> loadedInTransaction_;
    quint64 rowsRead_ = 0;
    quint64 tablesRead_ = 0;
};
