#pragma once

// Rules of the record-set layer for its callers:
//
// - A read that fails (the file busy past a short wait, an I/O error, a
//   damaged file, a table changed under the set) is never an empty result.
//   Every call that reads answers whether it worked, and the compiler refuses
//   a call whose answer is dropped (-Werror=unused-result):
//     moves, finds, edit(), update(), remove(), readRows(), forEachRow(),
//     replaceAllFrom(), replaceAllRanked()      -> bool: false = failed;
//     hasCurrent(), setBookmark(), recordCount(), count(), values()
//                                               -> ReadResult<T>: check
//        failed() first, then take value(); it converts to nothing, so
//        `if (rs.hasCurrent())` or `int n = rs.count(c)` does not compile.
//   After a true, eof()/bof()/noMatch() say where the set is; after a false,
//   errorText() names the file and the set stays where it was.
// - value() reads the current row now. When that read fails it gives an
//   invalid QVariant and the set keeps the failure: the next checked call
//   fails with its text, so nothing is saved after it. A caller that writes
//   elsewhere what it read (a report file, a printout) asks readsOk() first.
// - setValue() of a field the table lacks makes the next update() fail with
//   a text naming the field; nothing of that row is stored.
// - On any false: show errorText() through Messages (common/dbfailure.h has
//   showFailure()) and stop the action. A window that shows one record at a
//   time reads everything it shows before it changes anything, and returns
//   the set to the record it still shows when a step's read failed
//   (position()/restore(); common/recordstep.h), so its next click acts on
//   that record and tries the file afresh.
// - A window checks at opening that its table has every field it writes
//   (WrittenFields in common/dbfailure.h), names the missing ones and
//   saves nothing while one is missing.

#include "platform/db/criteria.h"
#include "platform/db/setrows.h"
#include "platform/db/settypes.h"
#include "platform/db/transaction.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace db
{
class SetEngine;
class PendingOutcome;
struct Copied;
} // namespace db

// An updatable record set over a whole table in table order (rowid order).
// It sees others' changes to its rows (the current row is read when the set
// moves to it) but not rows others add after it was opened; its own added rows
// join its end. Rows that others delete are skipped by moves and finds.
class Recordset
{
public:
    using Bookmark = db::Bookmark;

    ~Recordset();

    QString tableName() const;
    QStringList fieldNames() const;
    bool hasField(const QString& name) const;
    // Whether the table declares the field a number (a key, a Yes/No) rather than a text.
    bool numberField(const QString& name) const;
    // Those of `fields` the table lacks now, each once: on a server the
    // table is described afresh, as an administrator may have altered it.
    QStringList missingFields(const QStringList& fields) const;

    bool bof() const;
    bool eof() const;
    [[nodiscard]] ReadResult<int> recordCount() const; // rows of the set that still exist

    [[nodiscard]] bool moveFirst();
    [[nodiscard]] bool moveLast();
    [[nodiscard]] bool moveNext();     // past the last row: eof()
    [[nodiscard]] bool movePrevious(); // before the first row: bof()

    // Where the set stands: on a row, or at an end. Taken and given back
    // without reading, so a window whose step could not read everything it
    // shows returns the set to the row it still shows.
    using Position = db::Position;
    Position position() const;
    // Stands on `at` again, without reading; drops an edit buffer and a
    // failed value() not yet reported (its caller reports it).
    void restore(const Position& at);

    // The rowid of the current row; valid only while the set has a current row.
    Bookmark bookmark() const;
    // Makes the row current; false when it is not (or no longer) in the set.
    [[nodiscard]] ReadResult<bool> setBookmark(Bookmark mark);
    // Whether the set is on a row that still exists.
    [[nodiscard]] ReadResult<bool> hasCurrent() const;

    // The current row's value, read from the file now; null when no value;
    // invalid when the read failed (see readsOk()).
    QVariant value(const QString& field) const;
    // The values of `fields` of the current row, as value() gives each,
    // read from the file in one statement; a failure is kept as value()'s.
    QVector<QVariant> rowValues(const QStringList& fields) const;
    // True when every value() since the last checked call was read; false
    // with errorText() set (the failure is then taken as reported).
    [[nodiscard]] bool readsOk() const;

    // A row's stored values at one moment: what a window showed, so that its
    // save can tell whether another workstation or program changed the row
    // since. Kept by the window; the set keeps nothing of it.
    struct Unsettled;
    struct Stamp {
        Bookmark row = 0;         // 0: no row was shown
        QVector<QVariant> values; // every field, in table order
        // The window's last save had an outcome the server could not tell:
        // the row as that save stored it, if it did, asked after at the
        // window's next save (common/recordstep.h, settleSave()).
        std::shared_ptr<const Unsettled> unsettled;
    };
    struct Unsettled {
        std::shared_ptr<db::PendingOutcome> outcome;
        Stamp stored;
        bool appended = false; // the save added the row, rather than writing over it
        // Asks the engine again. NotYet: not known now, to be asked again;
        // Never: it cannot be told any more; either with `text` to tell.
        enum class Answer { Stored, NotStored, NotYet, Never };
        Answer ask(QString* text) const;
    };
    // The current row's every stored value, read in one statement as
    // rowValues() reads them (on a server, from the row already read in this
    // turn). No current row, or an edit under way: no row. Failed with
    // errorText() when the read failed.
    [[nodiscard]] ReadResult<Stamp> stamp() const;
    enum class RowChange { None, Changed, Removed };
    // The stamp's row read afresh from the data, past anything kept from an
    // earlier read, and compared value by value (no value apart from an
    // empty text); `now` gets it as read. Removed sets errorText() to the
    // layer's text of a row that is gone. Inside a Transaction that holds
    // the row (Transaction(rs, row)) it cannot change between this check and
    // the write; a server answers it from the read of the transaction's
    // BEGIN. Failed with errorText().
    [[nodiscard]] ReadResult<RowChange> changeSince(const Stamp& stamp, Stamp* now = nullptr) const;

    // Editing. addNew()/edit() start a buffer; setValue() writes into it (or,
    // with no buffer, fails); update() stores it in one transaction;
    // cancelUpdate() drops it. After addNew + update the current row is the
    // one that was current before addNew; the new row joins the end of the
    // set. A row whose key an edit changes stays in the set, and current.
    // Yes/No fields never written read 0. A save that stores nothing (a
    // trigger skipped the row) fails.
    void addNew();
    [[nodiscard]] bool edit(); // false when there is no current row or it cannot be read
    bool setValue(const QString& field, const QVariant& value);
    [[nodiscard]] bool update();
    void cancelUpdate();
    bool editing() const;
    // The rowid of the row stored by the last update() of an addNew.
    Bookmark lastModified() const;

    // Deletes the current row in one transaction; the current row then has no
    // values until the set moves.
    [[nodiscard]] bool remove();

    // Finds. findNext starts after the current row, findPrevious before it,
    // no wrap-around; on no match the current row stays where it was.
    [[nodiscard]] bool findFirst(const Criteria& criteria);
    [[nodiscard]] bool findLast(const Criteria& criteria);
    [[nodiscard]] bool findNext(const Criteria& criteria);
    [[nodiscard]] bool findPrevious(const Criteria& criteria);
    bool noMatch() const;

    // The number of rows of the set that match, counted in one query.
    [[nodiscard]] ReadResult<int> count(const Criteria& criteria) const;
    // The values of one field in the rows of the set that match, in table
    // order, read in one pass (for a window that compares them itself).
    [[nodiscard]] ReadResult<QVector<QVariant>> values(const Criteria& criteria, const QString& field) const;
    // The fields that the next finds, counts and values() will compare or
    // read, said ahead: an engine that reads a field whole for them may read
    // them together. Nothing is read now and nothing is reported; an unknown
    // field is told when it is asked for.
    void willAsk(const QStringList& fields) const;

    // Every row of the set in table order with the given fields as text (a
    // field without a value as an empty text), read in one pass: for a
    // writer that needs a large table at once. The views last only during
    // the call. False with errorText() set when the table cannot be read.
    [[nodiscard]] bool forEachRow(const QStringList& fields,
                                  const std::function<void(const QStringView* values)>& visit) const;
    // The same for the rows `rows` alone (bookmarks in any order, each row
    // visited once, in table order; those not in the set, or gone, are
    // passed over): a writer of some rows of a large table reads only those.
    [[nodiscard]] bool forEachRow(const QVector<Bookmark>& rows, const QStringList& fields,
                                  const std::function<void(const QStringView* values)>& visit) const;

    // The text of the last failure, naming the file.
    QString errorText() const;
    // The same for a read a save made before it stored anything: a server
    // session found lost is told as the save's failure ("… при запис …
    // Записът не е съхранен."), as the user clicked to store.
    QString saveFailureText() const;
    // Where the set's rows are, as a message says it: "във файла term.db",
    // or on a server "в данните term на сървъра host".
    QString whereText() const;
    // Whose the table is, as a message says it: "на файла term.db", or on
    // a server "в данните term на сървъра host".
    QString ownerText() const;
    // The text of a table that lacks a row the program needs, `row` saying
    // which: "Файлът free.db, таблица serv: липсва записът <row>.", or on a
    // server "Таблицата serv в данните free на сървъра host няма запис <row>.".
    QString lacksRowText(const QString& row) const;

    // Whole-table work for scratch copies (a list rebuilt from empty).
    using Rows = db::Rows;
    // The values of `fields` in every row of the set, in table order, read in
    // one pass, with each row's bookmark in `marks` when given. False with
    // errorText() naming the file when the read fails.
    [[nodiscard]] bool readRows(const QStringList& fields, Rows& rows,
                                QVector<Bookmark>* marks = nullptr) const;
    // Deletes every row of the table and adds a copy of `fields` of each of
    // the `source` set's rows `marks`, in that order (the fields bear the
    // same names in both tables), copied inside the engine in one
    // transaction: on failure the table is as it was and errorText() names
    // the file. The set then holds exactly the new rows, the first one current.
    [[nodiscard]] bool replaceAllFrom(const Recordset& source, const QVector<Bookmark>& marks,
                                      const QStringList& fields);

    // A caller's rank of a stored value, and the rows of a set whose field
    // ranks within bounds (engine.h).
    using Rank = db::Rank;
    using RankedRows = db::RankedRows;
    // The same as replaceAllFrom() with the rows `which` of `source`,
    // selected, ranked, ordered and copied inside the engine in one pass.
    // On failure errorText() names the file at fault, the source's included.
    [[nodiscard]] bool replaceAllRanked(const Recordset& source, const RankedRows& which,
                                        const QStringList& fields);

    // Replaces every row of the table by the rows `next` gives (the values
    // of `fields` in that order, the key among them kept as given), in one
    // transaction or a part of the one open; then the table gives no key
    // below `nextKey` (0: as its rows leave it), a number never given twice.
    // On failure the table is as it was and errorText() names the file. The
    // set then holds exactly the new rows, the first one current.
    using RowSource = db::RowSource;
    [[nodiscard]] bool refill(const QStringList& fields, const RowSource& next, qint64 nextKey = 0);

    // Sets of different engines in one call (a copy, a transaction) are
    // refused with errorText() set, nothing changed.

private:
    friend class Database;
    friend class Transaction;
    explicit Recordset(std::unique_ptr<db::SetEngine> engine);
    // nullptr with `error` set when the table cannot be read.
    static std::unique_ptr<Recordset> create(std::unique_ptr<db::SetEngine> engine, QString* error);

    enum class Mode { None, Edit, New };
    // False, with the pending value() failure as the error, when one waits
    // to be reported; a checked call starts with it.
    bool takePending() const;
    void keepPending() const;
    bool fail(const QString& text) const;
    // The edit buffer dropped; `left`: the set's row too (nothing read of
    // it is kept).
    void dropBuffer(bool left = true);
    SetRows::Stepper stepper() const;
    bool goToEnd(SetRows::Step s);
    bool find(const Criteria& criteria, SetRows::Step s);
    // The row value() reads: the edited one, or the current one; none at an end.
    std::optional<qint64> readRow() const;
    // The columns of `fields`; false with the error set when one is missing.
    bool columnsOf(const QStringList& fields, QVector<int>* columns) const;
    bool copiedColumns(const Recordset& source, const QStringList& fields, db::Copied* columns) const;
    bool reaches(const Recordset& source) const;
    // False with the error set when the click's open transaction does not
    // hold the table's data (Transaction::writeFault()).
    bool mayReplace() const;
    bool replaced(bool ok, const std::optional<qint64>& last);

    std::unique_ptr<db::SetEngine> e;
    SetRows rows_;
    bool noMatch_ = false;
    Mode mode_ = Mode::None;
    qint64 editRow_ = 0;
    std::map<int, QVariant> buffer_;
    qint64 lastModified_ = 0;
    QString badField_;            // a field setValue() was given that the table lacks
    mutable QString pendingRead_; // a value() that failed, not yet reported
};
