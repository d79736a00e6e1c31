#pragma once

#include "platform/db/recordset.h"
#include "platform/db/setrows.h"

#include <limits>
#include <map>
#include <memory>
#include <vector>

class PgConnection;
class RowBits;
struct PgTable;

// A Recordset's work when its data file is a schema on a PostgreSQL server:
// the same rules as on a file (see recordset.h), in the server's SQL. The
// table's key stands for a file's rowid: table order, bookmarks and the set's
// rows (those there when it opened, and those it added) go by it.
//
// One difference: value() reads the whole current row in one round trip and
// answers from it until the set moves, the program writes anything, or the
// event loop turns, so a click that shows a record reads it once; another
// workstation's change shows from the next click on. Finds and counts answer
// from the table held in memory (PgCaches), brought up to date as often, and
// so do the stored values of the rows they match; once the table's keys are
// held, so do the steps and a new set's bounds too (outside a transaction,
// where the server answers them).
class PgRecordset
{
public:
    using Bookmark = Recordset::Bookmark;

    // nullptr with `error` set when the table cannot be read.
    static std::unique_ptr<PgRecordset> create(std::shared_ptr<PgConnection> conn,
                                               std::shared_ptr<const PgTable> table, QString* error);
    ~PgRecordset();

    const std::shared_ptr<PgConnection>& connection() const { return conn_; }
    QString tableName() const;
    QStringList fieldNames() const;
    bool hasField(const QString& name) const;
    // Those of `fields` the table lacks as the server describes it now (a
    // set's own description stays as it was opened).
    QStringList missingNow(const QStringList& fields) const;

    bool bof() const { return rows_.bof; }
    bool eof() const { return rows_.eof; }
    ReadResult<int> recordCount() const;
    bool moveFirst();
    bool moveLast();
    bool moveNext();
    bool movePrevious();
    Recordset::Position position() const { return {rows_.current, rows_.bof, rows_.eof}; }
    void restore(const Recordset::Position& at);
    Bookmark bookmark() const { return rows_.onRow() ? rows_.current : 0; }
    ReadResult<bool> setBookmark(Bookmark mark);
    ReadResult<bool> hasCurrent() const;

    QVariant value(const QString& field) const;
    QVector<QVariant> rowValues(const QStringList& fields) const;
    bool readsOk() const { return !takePending(); }
    // Every stored value of `row` read now, past the row kept from this turn;
    // inside a transaction the row is held (FOR UPDATE) until it ends.
    // `found` false when the row is gone; false with errorText() set when
    // the read failed.
    bool freshRow(qint64 row, QVector<QVariant>* values, bool* found) const;

    void addNew();
    bool edit();
    bool setValue(const QString& field, const QVariant& value);
    bool update();
    void cancelUpdate() { dropBuffer(); }
    bool editing() const { return mode_ != Mode::None; }
    Bookmark lastModified() const { return lastModified_; }
    bool remove();

    bool findFirst(const Criteria& c);
    bool findLast(const Criteria& c);
    bool findNext(const Criteria& c);
    bool findPrevious(const Criteria& c);
    bool noMatch() const { return noMatch_; }
    ReadResult<int> count(const Criteria& c) const;
    ReadResult<QVector<QVariant>> values(const Criteria& c, const QString& field) const;
    bool forEachRow(const QStringList& fields, const std::function<void(const QStringView* values)>& visit) const;
    bool forEachRow(const QVector<Bookmark>& rows, const QStringList& fields,
                    const std::function<void(const QStringView* values)>& visit) const;
    QString errorText() const { return error_; }
    bool readRows(const QStringList& fields, Recordset::Rows& rows, QVector<Bookmark>* marks) const;
    bool replaceAllFrom(const PgRecordset& source, const QVector<Bookmark>& marks, const QStringList& fields);
    bool replaceAllRanked(const PgRecordset& source, const Recordset::RankedRows& which, const QStringList& fields);

private:
    using Step = SetRows::Step;
    enum class Mode { None, Edit, New };

    PgRecordset() = default;
    bool takePending() const;
    bool fail(const QString& text) const;
    void dropBuffer();
    SetRows::Stepper stepper() const;
    bool goToEnd(Step s);
    QString membership(QVariantList& binds) const;
    bool step(Step s, qint64 from, std::optional<qint64>* out) const;
    bool firstKey(const QString& sql, const QVariantList& binds, std::optional<qint64>* out) const;
    bool exists(qint64 r, bool* found) const;
    bool find(const Criteria& criteria, Step s);
    // The cached rows of the table (`keys`) that match; nullptr with the
    // error set when the fields are unknown or the rows cannot be read.
    const RowBits* matches(const Criteria& criteria, const std::vector<qint64>** keys) const;
    // Every stored value of `row` (none when it is gone), read in one round
    // trip and kept until the set moves, the program writes anything, or the
    // event loop turns; nullptr with the failure kept for the next checked call.
    const QVector<QVariant>* storedRow(qint64 row) const;
    // Keeps `values` as `row`'s stored values for this generation; `held`
    // when this session's open transaction locked or wrote the row.
    void keepRow(qint64 row, const QVector<QVariant>& values, bool held) const;
    // The fields' list of a read or a RETURNING.
    QString columnList() const;
    bool replaceRows(const PgRecordset& source, const QVector<Bookmark>& marks, const QStringList& fields);
    // The rows of the set, or of them those of `only`, in one statement.
    bool visitRows(const QStringList& fields, const QVector<Bookmark>* only,
                   const std::function<void(const QStringView* values)>& visit) const;

    QString readErrorText() const;
    QString writeErrorText(bool removing) const;
    QString noCurrentText() const;
    QString unknownFieldText(const QString& field) const;
    QString notEditingText() const;
    QString goneText() const;

    std::shared_ptr<PgConnection> conn_;
    std::shared_ptr<const PgTable> table_;
    SetRows rows_; // by the table's key
    bool noMatch_ = false;
    Mode mode_ = Mode::None;
    qint64 editRow_ = 0;
    std::map<int, QVariant> buffer_;
    qint64 lastModified_ = 0;
    QString badField_;
    mutable QString error_;
    mutable QString pendingRead_;
    mutable bool rowRead_ = false;
    mutable qint64 readRow_ = 0;
    mutable quint64 readGeneration_ = 0;
    mutable QVector<QVariant> readValues_;
    mutable bool readHeld_ = false; // the row read is locked by the open transaction
};
