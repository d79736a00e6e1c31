#pragma once

// The values a record set hands over, shared by its front (recordset.h) and
// its engines (engine.h).

#include <QString>
#include <QStringView>
#include <QVariant>
#include <QVector>

#include <functional>
#include <optional>
#include <utility>

// The answer of a read: a value, or a failure whose text the record set holds.
template <class T> class [[nodiscard]] ReadResult
{
public:
    ReadResult(T value) : value_(std::move(value)), ok_(true) {}
    static ReadResult failure() { return ReadResult(); }

    bool failed() const { return !ok_; }
    // Only after failed() said false.
    const T& value() const&
    {
        Q_ASSERT(ok_);
        return value_;
    }
    T value() &&
    {
        Q_ASSERT(ok_);
        return std::move(value_);
    }

private:
    ReadResult() = default;
    T value_{};
    bool ok_ = false;
};

namespace db
{

// A row of a set: the file's rowid, or the server table's key.
using Bookmark = qint64;

// Where a set stands: on a row, or at an end.
struct Position {
    Bookmark row = 0;
    bool bof = true;
    bool eof = true;
};

// Rows of values, in table order.
using Rows = QVector<QVector<QVariant>>;

// The rows of a refill, handed over one at a time: true with a row's
// values, false when there are no more.
using RowSource = std::function<bool(QVariant* values)>;

// A caller's rank of a stored value, given as its text (value().toString(),
// empty for no value); none leaves the row out.
using Rank = std::function<std::optional<qint64>(QStringView text)>;
// The rows of a set whose `field` ranks from `lowest` to `highest`,
// highest first, equal ranks in table order.
struct RankedRows {
    QString field;
    Rank rank;
    qint64 lowest = 0;
    qint64 highest = 0;
};

} // namespace db
