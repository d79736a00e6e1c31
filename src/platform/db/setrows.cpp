/*
 * Tracks which keys belong to a record set (keys up to openMax plus ascending, disjoint ranges of
 * keys it added) and moves its position through a caller's Stepper. A move changes bof, eof and
 * current only after every read it needs has succeeded, calling moved just before the change.
 */
#include "setrows.h"

#include <algorithm>

bool SetRows::inOwn(qint64 r) const
{
    // The search finds the first range starting after r, so only the range before it can hold r:
    // with own {(5,7),(10,10)} and r = 6 it lands on (10,10), and (5,7) holds 6.
    auto it = std::upper_bound(own.begin(), own.end(), std::make_pair(r, std::numeric_limits<qint64>::max()));
    return it != own.begin() && std::prev(it)->first <= r && r <= std::prev(it)->second;
}

void SetRows::addOwn(qint64 r)
{
    if (isMember(r))
        return;
    // A key one past the last range extends it, e.g. (5,7) plus 8 becomes (5,8); a key below the
    // last range's end becomes a single range inserted in order.
    if (!own.empty() && own.back().second + 1 == r)
        own.back().second = r;
    else if (own.empty() || own.back().second < r)
        own.emplace_back(r, r);
    else
        own.insert(std::upper_bound(own.begin(), own.end(), std::make_pair(r, r)), std::make_pair(r, r));
}

QString SetRows::membership(const QString& key, QVariantList& binds,
                            const std::function<QString(const QVariantList& binds)>& placeholder) const
{
    // The placeholder is asked after each value is added so it can number by the list's size: with
    // "?", openMax 100 and own {(120,125)}, this gives "(key <= ? OR key BETWEEN ? AND ?)" with
    // binds 100, 120, 125.
    binds << openMax;
    QString sql = QStringLiteral("(") + key + QStringLiteral(" <= ") + placeholder(binds);
    for (const auto& range : own) {
        binds << range.first;
        const QString low = placeholder(binds);
        binds << range.second;
        sql += QStringLiteral(" OR ") + key + QStringLiteral(" BETWEEN ") + low + QStringLiteral(" AND ") +
               placeholder(binds);
    }
    return sql + QLatin1Char(')');
}

bool SetRows::goToEnd(Step s, const Stepper& step, const std::function<void()>& moved)
{
    std::optional<qint64> r;
    if (!step(s, 0, &r))
        return false;
    moved();
    if (r)
        goTo(*r);
    else
        bof = eof = true;
    return true;
}

bool SetRows::moveNext(const Stepper& step, const std::function<void()>& moved)
{
    std::optional<qint64> r, first;
    if (bof) {
        if (!step(Step::First, 0, &r))
            return false;
        moved();
        if (r)
            goTo(*r);
        else
            eof = true;
        return true;
    }
    if (eof) {
        moved();
        return true;
    }
    // With no row after current, First is read only to learn whether any row is left; with none,
    // the set ends at both ends.
    if (!step(Step::After, current, &r) || (!r && !step(Step::First, 0, &first)))
        return false;
    moved();
    if (r) {
        goTo(*r);
        return true;
    }
    eof = true;
    if (!first)
        bof = true;
    return true;
}

bool SetRows::movePrevious(const Stepper& step, const std::function<void()>& moved)
{
    std::optional<qint64> r, first;
    if (eof) {
        if (!step(Step::Last, 0, &r))
            return false;
        moved();
        if (r)
            goTo(*r);
        else
            bof = true;
        return true;
    }
    if (bof) {
        moved();
        return true;
    }
    // As in moveNext: with no row before current, an empty set leaves both ends set.
    if (!step(Step::Before, current, &r) || (!r && !step(Step::First, 0, &first)))
        return false;
    moved();
    if (r) {
        goTo(*r);
        return true;
    }
    bof = true;
    if (!first)
        eof = true;
    return true;
}
