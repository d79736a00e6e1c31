#pragma once

#include <QString>
#include <QVariantList>

#include <functional>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

// Which rows a record set holds and where it stands among them, the same on
// every engine: the rows its table held when it was opened (keys up to
// openMax; keys are given in table order) and the rows it added itself
// since, and its current row or ends.
struct SetRows {
    static constexpr qint64 noRow = std::numeric_limits<qint64>::min();
    enum class Step { First, Last, After, Before };
    // The first row of the set in the step's direction (from `from` for
    // After and Before) into *row, none when there is none; false when the
    // read failed.
    using Stepper = std::function<bool(Step s, qint64 from, std::optional<qint64>* row)>;

    qint64 openMax = noRow;
    std::vector<std::pair<qint64, qint64>> own; // ascending, disjoint key ranges
    bool bof = true;
    bool eof = true;
    qint64 current = 0;

    bool onRow() const { return !bof && !eof; }
    void goTo(qint64 r)
    {
        current = r;
        bof = eof = false;
    }
    bool inOwn(qint64 r) const;
    bool isMember(qint64 r) const { return r <= openMax || inOwn(r); }
    void addOwn(qint64 r);
    // The SQL condition that a row of `key` is the set's, its values added
    // to `binds`, each written as `placeholder` answers after it is added.
    QString membership(const QString& key, QVariantList& binds,
                       const std::function<QString(const QVariantList& binds)>& placeholder) const;

    // The moves: false, with nothing changed, when a step's read failed;
    // `moved` runs before the set moves (an edit buffer is dropped).
    // Past the end the set is at eof (bof), and at both ends when no row is
    // left; to the first or last row, or both ends when the set is empty.
    bool moveNext(const Stepper& step, const std::function<void()>& moved);
    bool movePrevious(const Stepper& step, const std::function<void()>& moved);
    bool goToEnd(Step s, const Stepper& step, const std::function<void()>& moved);
};
