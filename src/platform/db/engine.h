#pragma once

// What the record-set front (Recordset, Transaction, Database) and its
// engines share: the answer of a read, the values a set hands over, and the
// interfaces an engine implements. Each engine lives in a folder of its own
// (platform/db/sqlite, platform/db/postgres) and includes from here only
// this header and the other shared pieces (the criteria, the table's
// description, the set's rows, the in-memory columns), never the front or
// the other engine. engines.cpp is the one place that picks an engine.

#include "platform/db/criteria.h"
#include "platform/db/settypes.h"
#include "platform/db/setrows.h"
#include "platform/db/tableinfo.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>
#include <QVector>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class RowBits;

namespace db
{

// How messages name where a table's rows are.
struct Place {
    QString named; // "файл term.db", "данните term на сървъра host"
    QString in;    // "във файла term.db", "в данните term на сървъра host"
    QString of;    // "на файла term.db", "в данните term на сървъра host"
};

// The rows of a set that criteria match, as an engine finds them: one row
// named by its key (found without reading the table), or the rows of the
// table held in memory.
struct Hits {
    bool keyed = false;
    std::vector<qint64> rows; // keyed: the row, when it is the set's and there
    const RowBits* bits = nullptr;
    const std::vector<qint64>* keys = nullptr; // the held rows, ascending
};

// The columns a copy of rows takes from its source (by the same names).
struct Copied {
    QVector<int> target, source;
};

class SetEngine;

// A commit whose outcome the engine could not tell (a server whose answer
// was lost with it), asked after again later by the transaction's id.
class PendingOutcome
{
public:
    virtual ~PendingOutcome() = default;
    // NotYet: not known now (the server not reached, or the transaction not
    // yet ended there), to be asked again; Never: the engine cannot tell any
    // more. Either with `error` set.
    enum class Answer { Stored, NotStored, NotYet, Never };
    virtual Answer ask(QString* error) = 0;
};

// One click's transaction on an engine, begun; rolled back unless committed.
class EngineTransaction
{
public:
    virtual ~EngineTransaction() = default;
    // How heldFiles() names the data it holds ("sets.db", a schema "sets").
    virtual QString heldName() const = 0;
    // Whether the writes of `set` go inside it (a set of the same data).
    virtual bool holds(const SetEngine& set) const = 0;
    // Stores every write; false with `error` set and nothing stored (the
    // transaction then ended). `row` is the row the click wrote (0: a whole
    // table), in `table`, for a text of an outcome the engine cannot tell.
    virtual bool commit(Bookmark row, const QString& table, QString* error) = 0;
    // After a failed commit(): whether it is unknown if the writes are stored.
    virtual bool outcomeUnknown() const { return false; }
    // Then: the outcome, to be asked after at a later click.
    virtual std::shared_ptr<PendingOutcome> pendingOutcome() const { return nullptr; }
    virtual void rollback() = 0;
};

// One table of one data file as an engine reaches it. The front (Recordset)
// keeps which rows are the set's and where it stands (SetRows), the edit
// buffer and the pending failure, and asks its engine only for reads and
// writes of rows. A call that answers false has set `error`, worded for the
// user and naming the data.
class SetEngine
{
public:
    using Step = SetRows::Step;
    using Visit = std::function<void(const QStringView* values)>;

    virtual ~SetEngine() = default;

    virtual const TableInfo& info() const = 0;
    virtual Place place() const = 0;
    // Whether the rows of `other` can be read inside this engine's calls
    // (a set of the same engine and program).
    virtual bool reaches(const SetEngine& other) const = 0;
    // The table as described now, past any kept description (an
    // administrator may have altered it since).
    virtual std::shared_ptr<const TableInfo> infoNow() const { return nullptr; }

    // A new set's rows: `rows` gets the table's rows now and stands on the first.
    virtual bool open(SetRows* rows) = 0;

    // The set's first row in the step's direction (from `from` for After
    // and Before) into *row, none when there is none.
    virtual bool step(const SetRows& set, Step s, qint64 from, std::optional<qint64>* row) const = 0;
    virtual bool exists(qint64 row, bool* found) const = 0;
    virtual bool countRows(const SetRows& set, int* n) const = 0;
    // The stored values of the `count` columns `columns` of `row` into
    // `values` (as many), *found false when it is gone.
    virtual bool read(qint64 row, const int* columns, int count, QVariant* values, bool* found) const = 0;
    // Every stored value of `row` read now, past anything kept from an
    // earlier read; inside a transaction the engine may hold the row.
    virtual bool freshRow(qint64 row, QVector<QVariant>* values, bool* found) const = 0;
    // The set left its row or dropped its buffer: nothing read of it is kept.
    virtual void rowLeft() const {}
    // The columns the next finds and values() will ask for: an engine that
    // reads columns whole may read them in one statement with the first.
    virtual void willAsk(const std::vector<int>& columns) const { (void)columns; }

    // A write of one row: Stored; Failed with `error` set; or Nothing when
    // no row was changed (a trigger skipped it, or the row is gone).
    enum class Written { Stored, Failed, Nothing };
    // Adds a row (`adding`) or changes `row` to `values` (by column). When
    // stored: *key is the row's key after the write (the new row's, or where
    // a changed key moved it); none with *keyUnread (and `error`) when where
    // the row went could not be read.
    virtual Written store(bool adding, qint64 row, const std::map<int, QVariant>& values,
                          std::optional<qint64>* key, bool* keyUnread) = 0;
    virtual Written remove(qint64 row) = 0;
    // The text of a write that changed no row of a row that is there.
    virtual QString nothingWrittenText(bool removing) const = 0;
    // The table lacks a row the program needs, `row` saying which.
    virtual QString lacksRowText(const QString& row) const = 0;

    // The set's rows that `criteria` match; false with `error` set.
    virtual bool match(const Criteria& criteria, const SetRows& set, Hits* hits) const = 0;
    // The stored values of `column` in the matching rows of the set, in table order.
    virtual bool values(const Criteria& criteria, const SetRows& set, int column,
                        QVector<QVariant>* out) const = 0;
    // The set's rows (or of them those of `only`) with `columns` as text,
    // in table order, each visited once.
    virtual bool visitRows(const SetRows& set, const QVector<int>& columns, const QVector<Bookmark>* only,
                           const Visit& visit) const = 0;
    virtual bool readRows(const SetRows& set, const QVector<int>& columns, Rows& rows,
                          QVector<Bookmark>* marks) const = 0;

    // Replaces every row of the table by copies of the rows `marks` of
    // `source` (reached, see reaches()), in one transaction; *last gets the
    // largest key then, none when the table is empty.
    virtual bool replaceFrom(const SetEngine& source, const QVector<Bookmark>& marks, const Copied& columns,
                             std::optional<qint64>* last) = 0;
    // The same with the rows of `source` (whose set is `sourceRows`) that
    // `which` ranks, its field the column `ranked` of the source.
    virtual bool replaceRanked(const SetEngine& source, const SetRows& sourceRows, const RankedRows& which,
                               int ranked, const Copied& columns, std::optional<qint64>* last) = 0;

    // Replaces every row of the table by the rows `next` gives, one call a
    // row (true with the values of `columns` in `values`, the key among them
    // kept as given; false when there are no more), in one transaction, or
    // a part of the one open; then the table gives no key below `nextKey`
    // (0: as its rows and counter leave it); *last gets the largest key then,
    // none when the table is empty. On failure the table is as it was.
    virtual bool refill(const QVector<int>& columns, const RowSource& next, qint64 nextKey,
                        std::optional<qint64>* last) = 0;

    // A click's transaction on this set's data, reading also those of
    // `copiesFrom` (reached) when given; nullptr with `error` set.
    virtual std::unique_ptr<EngineTransaction> begin(const SetEngine* copiesFrom, QString* error) const = 0;
    // The same for a save over `row`, which the transaction holds from its
    // start until it ends, and freshRow() then reads as it is under that
    // hold: each engine as it can (a server reads and locks the row in
    // BEGIN's round trip and freshRow() answers from that read; a file reads
    // the row, is taken whole by BEGIN, and freshRow() reads the row in it).
    // nullptr with `error` set when it could not begin or that read failed.
    virtual std::unique_ptr<EngineTransaction> beginHolding(qint64 row, QString* error) const = 0;
    // A failure that ends any save however it is told (a lost session),
    // worded as the save's; empty when there is none.
    virtual QString lostSaveText() const { return QString(); }

    mutable QString error;

    // The failure texts every engine words alike.
    bool fail(const QString& text) const;
    QString noCurrentText() const;
    QString goneText() const;
    QString unknownFieldText(const QString& field) const;
    QString notEditingText() const;
    // A read that failed for a cause the engine does not name.
    QString unreadableText() const;
    // A write the table refused for its values, followed by `outcome`.
    QString refusedText(const QString& outcome) const;
    static QString outcomeText(bool removing);
    // Two sets of different engines in one call.
    QString mixedText(const SetEngine& other) const;
};

// The declarations of SetEngine's calls that every engine implements,
// written once: an engine's class lists them with FZ_SET_ENGINE_CALLS.
#define FZ_SET_ENGINE_CALLS                                                                                  \
    const TableInfo& info() const override;                                                                  \
    db::Place place() const override;                                                                        \
    bool reaches(const db::SetEngine& other) const override;                                                 \
    bool open(SetRows* rows) override;                                                                       \
    bool step(const SetRows& set, Step s, qint64 from, std::optional<qint64>* row) const override;           \
    bool exists(qint64 row, bool* found) const override;                                                     \
    bool countRows(const SetRows& set, int* n) const override;                                               \
    bool read(qint64 row, const int* columns, int count, QVariant* values, bool* found) const override;      \
    bool freshRow(qint64 row, QVector<QVariant>* values, bool* found) const override;                        \
    Written store(bool adding, qint64 row, const std::map<int, QVariant>& values,                            \
                  std::optional<qint64>* key, bool* keyUnread) override;                                     \
    Written remove(qint64 row) override;                                                                     \
    QString nothingWrittenText(bool removing) const override;                                                \
    QString lacksRowText(const QString& row) const override;                                                 \
    bool match(const Criteria& criteria, const SetRows& set, db::Hits* hits) const override;                 \
    bool values(const Criteria& criteria, const SetRows& set, int column, QVector<QVariant>* out)            \
        const override;                                                                                      \
    bool visitRows(const SetRows& set, const QVector<int>& columns, const QVector<db::Bookmark>* only,       \
                   const Visit& visit) const override;                                                       \
    bool readRows(const SetRows& set, const QVector<int>& columns, db::Rows& rows,                           \
                  QVector<db::Bookmark>* marks) const override;                                              \
    bool replaceFrom(const db::SetEngine& source, const QVector<db::Bookmark>& marks,                        \
                     const db::Copied& columns, std::optional<qint64>* last) override;                       \
    bool replaceRanked(const db::SetEngine& source, const SetRows& sourceRows, const db::RankedRows& which,  \
                       int ranked, const db::Copied& columns, std::optional<qint64>* last) override;         \
    bool refill(const QVector<int>& columns, const db::RowSource& next, qint64 nextKey,                     \
                std::optional<qint64>* last) override;                                                       \
    std::unique_ptr<db::EngineTransaction> begin(const db::SetEngine* copiesFrom, QString* error)            \
        const override;                                                                                      \
    std::unique_ptr<db::EngineTransaction> beginHolding(qint64 row, QString* error) const override;

// One data file open on an engine, as Database uses it.
class DataEngine
{
public:
    virtual ~DataEngine() = default;
    // The engine's reach to the table (by name in any letter case); nullptr
    // with `error` naming the table and the data when it is not there.
    virtual std::unique_ptr<SetEngine> openTable(const QString& table, QString* error) = 0;
    // Statements of tests and tools; `values` bound to its "?" in order.
    virtual bool exec(const QString& statement, const QVariantList& values, QString* error) = 0;
    virtual Rows query(const QString& statement, QString* error) = 0;
    // The other workstations connected to the data now, each as the server
    // names it ("fiscora@office-pc 10.0.0.7"); data files have none.
    // False with `error` when that cannot be told.
    virtual bool otherWorkstations(QStringList* who, QString* error)
    {
        (void)error;
        who->clear();
        return true;
    }
    // Bytes the in-memory columns of the data take.
    virtual std::size_t heldBytes() const { return 0; }
    // The data's file was removed since it was opened (data on a server
    // have no file of the folder: never).
    virtual bool removed() const { return false; }
};

} // namespace db
