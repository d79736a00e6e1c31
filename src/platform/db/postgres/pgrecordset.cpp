/*
 * Runs a record set's reads, steps, counts, finds and writes as SQL against one PostgreSQL table,
 * using the table's bigint key as the row's identity. The single row last read is held in
 * readValues_ together with its key, the connection's generation at read time, and whether the
 * open transaction holds it. keepRow() fills that state; storedRow(), heldNow(), rowLeft() and
 * takeFresh() test or drop it, and any write moves the generation on, which makes it stale. Writes
 * report to the connection's caches the generations just before and just after they ran.
 * Whole-table replacement goes replaceFrom()/replaceRanked() → replaceRows(), which tries
 * truncatedAndFilled() first and uses emptiedAndFilled() when that answers none.
 */
#include "pgrecordset.h"

#include "pgcache.h"
#include "pgconnection.h"
#include "pgschema.h"
#include "platform/db/sqlvalue.h"
#include "platform/db/tablecache.h"

#include <algorithm>
#include <limits>

namespace
{

// Names the parameter of the value appended last: with three binds it gives "$3", so each caller
// appends the value first and then marks it.
QString mark(const QVariantList& binds)
{
    return QLatin1Char('$') + QString::number(binds.size());
}

} // namespace

PgRecordset::PgRecordset(std::shared_ptr<PgConnection> conn, std::shared_ptr<const PgTable> table)
    : conn_(std::move(conn)), table_(std::move(table))
{
}

PgRecordset::~PgRecordset() = default;

const TableInfo& PgRecordset::info() const
{
    return table_->info;
}

db::Place PgRecordset::place() const
{
    const QString place = conn_->place();
    // All three texts come from the connection's place; the second and third carry the same
    // prefix.
    return {place, QStringLiteral("в ") + place, QStringLiteral("в ") + place};
}

bool PgRecordset::reaches(const db::SetEngine& other) const
{
    // Only the other engine's dynamic type is checked, not which connection or server it uses.
    return dynamic_cast<const PgRecordset*>(&other) != nullptr;
}

std::shared_ptr<const TableInfo> PgRecordset::infoNow() const
{
    QString error;
    // On failure the error text is dropped and the answer is null.
    std::shared_ptr<const PgTable> now = pgschema::describeAgain(*conn_, table_->info.name, &error);
    // The aliasing constructor points at the info member while keeping the whole PgTable alive for
    // as long as the answer is held.
    return now ? std::shared_ptr<const TableInfo>(now, &now->info) : nullptr;
}

bool PgRecordset::open(SetRows* rows)
{
    // The set's rows are the table's now: its last key bounds them and its
    // first is the first row, from the held keys or read in one round trip.
    if (const std::vector<qint64>* keys = conn_->caches().keys(*conn_, table_, PgCaches::Inside::Answer)) {
        // An empty table opens at both ends at once, and openMax is left unset.
        if (keys->empty()) {
            rows->bof = rows->eof = true;
        } else {
            // For held keys {3,7,9}, openMax becomes 9 and the set starts at row 3.
            rows->openMax = keys->back();
            rows->goTo(keys->front());
        }
        return true;
    }
    // min() and max() over the key are read together, so one statement gives both bounds.
    PgResult r;
    if (!conn_->exec(QStringLiteral("SELECT min(%1), max(%1) FROM %2").arg(table_->key, table_->qualified),
                     {}, &r) ||
        r.rows() != 1)
        return fail(readErrorText());
    // min and max are both NULL only when the table has no rows, so testing the first column is
    // enough.
    if (r.isNull(0, 0)) {
        rows->bof = rows->eof = true;
    } else {
        rows->openMax = r.number(0, 1);
        rows->goTo(r.number(0, 0));
    }
    return true;
}

// ---- texts

QString PgRecordset::readErrorText() const
{
    const QString text = conn_->readFailureText();
    // When the connection has no failure text of its own, the general unreadable text is used
    // instead.
    return text.isEmpty() ? unreadableText() : text;
}

QString PgRecordset::writeErrorText(bool removing) const
{
    // The outcome text depends on whether the write was a removal; the connection's own text takes
    // precedence over the refused text.
    const QString outcome = outcomeText(removing);
    const QString text = conn_->writeFailureText(outcome);
    return text.isEmpty() ? refusedText(outcome) : text;
}

QString PgRecordset::nothingWrittenText(bool removing) const
{
    // A write that matched no row is told with the same text as a failed write.
    return writeErrorText(removing);
}

QString PgRecordset::lacksRowText(const QString& row) const
{
    return QStringLiteral("Таблицата %1 в %2 няма запис %3.").arg(table_->info.name, conn_->place(), row);
}

QString PgRecordset::lostSaveText() const
{
    // Empty while the session is not lost, so callers can use the empty text to mean there is
    // nothing to add.
    return conn_->lost() ? conn_->writeFailureText(QStringLiteral("Записът не е съхранен.")) : QString();
}

// ---- the set's rows

QString PgRecordset::membership(const SetRows& set, QVariantList& binds) const
{
    // SetRows builds the condition on the key and appends its values to binds; each placeholder is
    // cast to bigint so it compares as the key's type.
    return set.membership(table_->key, binds,
                          [](const QVariantList& b) { return mark(b) + QStringLiteral("::bigint"); });
}

bool PgRecordset::firstKey(const QString& sql, const QVariantList& binds, std::optional<qint64>* out) const
{
    // out stays empty when the query returns no row or a NULL first column; false means only that
    // the statement failed.
    out->reset();
    PgResult r;
    if (!conn_->exec(sql, binds, &r))
        return fail(readErrorText());
    if (r.rows() > 0 && !r.isNull(0, 0))
        *out = r.number(0, 0);
    return true;
}

bool PgRecordset::step(const SetRows& set, Step s, qint64 from, std::optional<qint64>* out) const
{
    // The held keys answer, as a find would.
    if (const std::vector<qint64>* keys = conn_->caches().keys(*conn_, table_)) {
        out->reset();
        // Both directions assume the held keys are sorted ascending, as upper_bound and
        // lower_bound require.
        if (s == Step::First || s == Step::After) {
            // After starts at the first key greater than from: for keys {2,5,8} and from 5 it
            // starts at 8, then skips any key the set does not contain.
            auto it = s == Step::First ? keys->begin() : std::upper_bound(keys->begin(), keys->end(), from);
            for (; it != keys->end() && !out->has_value(); ++it)
                if (set.isMember(*it))
                    *out = *it;
        } else {
            // Before starts at the first key not less than from and steps back before testing: for
            // {2,5,8} and from 5 the first key tried is 2.
            auto it = s == Step::Last ? keys->end() : std::lower_bound(keys->begin(), keys->end(), from);
            while (it != keys->begin() && !out->has_value())
                if (set.isMember(*--it))
                    *out = *it;
        }
        return true;
    }
    QVariantList binds;
    QString sql = QStringLiteral("SELECT ") + table_->key + QStringLiteral(" FROM ") + table_->qualified +
                  QStringLiteral(" WHERE ");
    // The starting key is bound only for After and Before; First and Last search the whole set.
    if (s == Step::After || s == Step::Before) {
        binds << from;
        sql += table_->key + (s == Step::After ? QStringLiteral(" > ") : QStringLiteral(" < ")) +
               mark(binds) + QStringLiteral("::bigint AND ");
    }
    sql += membership(set, binds);
    // Ascending order for First and After and descending for Last and Before, so LIMIT 1 gives the
    // nearest member in the step's direction.
    sql +=
        QStringLiteral(" ORDER BY ") + table_->key +
        (s == Step::First || s == Step::After ? QStringLiteral(" LIMIT 1") : QStringLiteral(" DESC LIMIT 1"));
    return firstKey(sql, binds, out);
}

bool PgRecordset::exists(qint64 r, bool* found) const
{
    // A row this transaction locked or wrote stays until it ends: no other
    // session can remove it, and any write of this program moves the
    // generation on.
    if (heldNow(r)) {
        *found = true;
        return true;
    }
    // The held keys answer, as a find would.
    if (const std::optional<bool> held = conn_->caches().holds(*conn_, table_, r)) {
        *found = *held;
        return true;
    }
    // With neither the held row nor the held keys answering, one keyed SELECT asks the server.
    PgResult res;
    if (!conn_->exec(QStringLiteral("SELECT 1 FROM ") + table_->qualified + QStringLiteral(" WHERE ") +
                         table_->key + QStringLiteral(" = $1::bigint"),
                     {r}, &res))
        return fail(readErrorText());
    *found = res.rows() > 0;
    return true;
}

bool PgRecordset::countRows(const SetRows& set, int* n) const
{
    QVariantList binds;
    std::optional<qint64> count;
    // count(*) always returns one non-NULL row, so firstKey() fills count whenever the statement
    // runs.
    if (!firstKey(QStringLiteral("SELECT count(*) FROM ") + table_->qualified + QStringLiteral(" WHERE ") +
                      membership(set, binds),
                  binds, &count))
        return false;
    *n = int(count.value_or(0));
    return true;
}

// ---- values

const QVector<QVariant>* PgRecordset::storedRow(qint64 row) const
{
    // A hit needs the same row and an unchanged generation, and any write of this program moves
    // the generation on.
    if (rowRead_ && readRow_ == row && readGeneration_ == conn_->generation())
        return &readValues_;
    // Cleared before the read, so a failed read leaves no stale row behind.
    rowRead_ = false;
    PgResult r;
    if (!conn_->exec(QStringLiteral("SELECT ") + columnList() + QStringLiteral(" FROM ") + table_->qualified +
                         QStringLiteral(" WHERE ") + table_->key + QStringLiteral(" = $1::bigint"),
                     {row}, &r)) {
        fail(readErrorText());
        return nullptr;
    }
    // A row that is gone is kept as a vector of invalid values, so read() still reports it as
    // found, with no values.
    QVector<QVariant> values(table_->info.columns.size());
    if (r.rows() > 0)
        for (int c = 0; c < values.size(); ++c)
            values[c] = r.value(0, c);
    // Kept as not held: this plain SELECT takes no lock, even inside a transaction.
    keepRow(row, values, false);
    return &readValues_;
}

void PgRecordset::keepRow(qint64 row, const QVector<QVariant>& values, bool held) const
{
    readValues_ = values;
    readRow_ = row;
    // The generation is recorded at the moment of keeping; storedRow() and heldNow() compare
    // against it.
    readGeneration_ = conn_->generation();
    readHeld_ = held;
    rowRead_ = true;
}

QString PgRecordset::columnList() const
{
    QStringList columns;
    for (const ColumnInfo& c : table_->info.columns)
        columns << c.quoted;
    // The columns follow the table info's order, so result column c is field c; store() puts the
    // key in front and so reads field c from column c + 1.
    return columns.join(QLatin1Char(','));
}

bool PgRecordset::read(qint64 row, const int* columns, int count, QVariant* values, bool* found) const
{
    // The whole row, read once in this turn; a row that is gone reads as no values.
    const QVector<QVariant>* stored = storedRow(row);
    if (!stored)
        return false;
    for (int k = 0; k < count; ++k)
        values[k] = (*stored)[columns[k]];
    *found = true;
    return true;
}

void PgRecordset::rowLeft() const
{
    // A row this transaction locked or wrote stays as read until it ends,
    // wherever the set goes meanwhile.
    if (!(readHeld_ && rowRead_ && readGeneration_ == conn_->generation() && conn_->inTransaction()))
        rowRead_ = false;
}

void PgRecordset::willAsk(const std::vector<int>& columns) const
{
    // Passes this table's columns that are about to be asked on to the connection's caches.
    conn_->caches().willAsk(table_, columns);
}

bool PgRecordset::heldNow(qint64 row) const
{
    // inTransaction() is checked now, not when the row was kept: after a commit or rollback the
    // lock is gone and others may change the row.
    return readHeld_ && rowRead_ && readRow_ == row && readGeneration_ == conn_->generation() &&
           conn_->inTransaction();
}

QString PgRecordset::rowSelect(bool locking) const
{
    return QStringLiteral("SELECT ") + columnList() + QStringLiteral(" FROM ") + table_->qualified +
           QStringLiteral(" WHERE ") + table_->key + QStringLiteral(" = $1::bigint") +
           (locking ? QStringLiteral(" FOR UPDATE") : QString());
}

bool PgRecordset::freshRow(qint64 row, QVector<QVariant>* values, bool* found) const
{
    // Outside a transaction no lock can be taken, so the row is only read.
    const bool locking = conn_->inTransaction();
    // Held since it was read or written inside this transaction (as when
    // the transaction began holding it): nothing can have changed it.
    if (heldNow(row)) {
        *values = readValues_;
        *found = true;
        return true;
    }
    PgResult r;
    // The read goes to the server even when an unheld copy is kept, because another workstation
    // may have changed the row since.
    if (!conn_->exec(rowSelect(locking), {row}, &r))
        return fail(readErrorText());
    takeFresh(row, r, locking, values, found);
    return true;
}

void PgRecordset::takeFresh(qint64 row, const PgResult& r, bool locking, QVector<QVariant>* values,
                            bool* found) const
{
    // values is cleared first, so a row that is gone answers an empty vector.
    values->clear();
    *found = r.rows() > 0;
    if (*found)
        for (int c = 0; c < table_->info.columns.size(); ++c)
            values->append(r.value(0, c));
    // The row as stored now replaces the one read earlier in this turn,
    // which another workstation may have changed since; read under the
    // transaction's lock, it also answers that the row is there.
    if (*found)
        keepRow(row, *values, locking);
    else if (rowRead_ && readRow_ == row)
        rowRead_ = false;
}

// ---- writes

PgRecordset::Written PgRecordset::store(bool adding, qint64 row, const std::map<int, QVariant>& values,
                                        std::optional<qint64>* key, bool*)
{
    // One statement: the server stores it whole or not at all, and answers
    // the row's key, new or changed, in the same round trip.
    QVariantList binds;
    // The statement is built from the values map in ascending column order, with the parameters
    // numbered as they are appended.
    QString sql;
    if (adding) {
        QStringList names, marks;
        for (const auto& [c, v] : values) {
            names << table_->info.columns[c].quoted;
            binds << v;
            marks << mark(binds);
        }
        // With no values given, the insert takes every column's default.
        sql = QStringLiteral("INSERT INTO ") + table_->qualified +
              (names.isEmpty()
                   ? QStringLiteral(" DEFAULT VALUES")
                   : QStringLiteral(" (") + names.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") +
                         marks.join(QLatin1Char(',')) + QLatin1Char(')'));
    } else {
        QStringList sets;
        for (const auto& [c, v] : values) {
            binds << v;
            sets << table_->info.columns[c].quoted + QStringLiteral(" = ") + mark(binds);
        }
        // The key is bound after the assigned values: for two values they are $1 and $2 and the
        // key is $3.
        binds << row;
        sql = QStringLiteral("UPDATE ") + table_->qualified + QStringLiteral(" SET ") +
              sets.join(QLatin1Char(',')) + QStringLiteral(" WHERE ") + table_->key + QStringLiteral(" = ") +
              mark(binds) + QStringLiteral("::bigint");
    }
    // The row as stored comes back with the key: the read that shows it
    // after the save needs no round trip of its own.
    sql += QStringLiteral(" RETURNING ") + table_->key + QLatin1Char(',') + columnList();
    PgResult r;
    // The generation before the write, paired with the one after, tells the caches which
    // generations this write produced.
    const quint64 before = conn_->generation();
    if (!conn_->exec(sql, binds, &r)) {
        fail(writeErrorText(false));
        return Written::Failed;
    }
    // No returned row means the UPDATE found no row with that key.
    if (r.rows() == 0)
        return Written::Nothing;
    *key = r.number(0, 0);
    conn_->caches().noteStored(*conn_, *table_, **key, r);
    // An update that changed the key also reports the old key, whose row is no longer there.
    if (!adding && **key != row)
        conn_->caches().noteChange(*table_, row);
    conn_->caches().wroteNoted(before, conn_->generation());
    // Field c comes from result column c + 1, because RETURNING puts the key first.
    QVector<QVariant> stored(table_->info.columns.size());
    for (int c = 0; c < stored.size(); ++c)
        stored[c] = r.value(0, c + 1);
    // Inside a transaction the written row is locked by it, so the copy is kept as held.
    keepRow(**key, stored, conn_->inTransaction());
    return Written::Stored;
}

PgRecordset::Written PgRecordset::remove(qint64 row)
{
    PgResult r;
    const quint64 before = conn_->generation();
    if (!conn_->exec(QStringLiteral("DELETE FROM ") + table_->qualified + QStringLiteral(" WHERE ") +
                         table_->key + QStringLiteral(" = $1::bigint"),
                     {row}, &r)) {
        fail(writeErrorText(true));
        return Written::Failed;
    }
    // The caches are told even when no row was deleted; the result then reports Nothing.
    conn_->caches().noteChange(*table_, row);
    conn_->caches().wroteNoted(before, conn_->generation());
    return r.affected() == 0 ? Written::Nothing : Written::Stored;
}

// ---- finds

const RowBits* PgRecordset::matches(const Criteria& criteria, const std::vector<qint64>** keys) const
{
    std::vector<int> columns;
    QString unknown;
    // The columns the criteria compare decide which columns the cached table must hold.
    if (!criteriaColumns(table_->info, criteria.node().get(), &columns, &unknown)) {
        fail(unknownFieldText(unknown));
        return nullptr;
    }
    TableCache* cache = conn_->caches().rows(*conn_, table_, columns, &error);
    if (!cache)
        return nullptr;
    *keys = &cache->rowids();
    return &cache->matches(criteria.node().get());
}

bool PgRecordset::match(const Criteria& criteria, const SetRows&, db::Hits* hits) const
{
    // The set's rows are not applied here; the bits cover every cached row of the table.
    hits->bits = matches(criteria, &hits->keys);
    return hits->bits != nullptr;
}

bool PgRecordset::values(const Criteria& criteria, const SetRows& set, int c, QVector<QVariant>* out) const
{
    // The stored values, kept beside the folded texts the finds compare,
    // asked first, with the fields the criteria compare: one read of the
    // rows brings both.
    std::vector<int> columns;
    QString unknown;
    if (!criteriaColumns(table_->info, criteria.node().get(), &columns, &unknown))
        return fail(unknownFieldText(unknown));
    const PgStoredValues* stored = conn_->caches().stored(*conn_, table_, c, columns, &error);
    if (!stored)
        return false;
    const std::vector<qint64>* keys = nullptr;
    const RowBits* hits = matches(criteria, &keys);
    if (!hits)
        return false;
    // Stored values and cached keys must line up index for index; a size mismatch is reported as a
    // read error.
    if (stored->size() != keys->size())
        return fail(readErrorText());
    // Walks only the matching bits and then keeps the rows the set contains, in cached-key order.
    for (std::size_t i = hits->nextSet(0); i != RowBits::npos; i = hits->nextSet(i + 1))
        if (set.isMember((*keys)[i]))
            out->append(stored->at(i));
    return true;
}

// ---- whole tables

bool PgRecordset::visitRows(const SetRows& set, const QVector<int>& fields, const QVector<db::Bookmark>* only,
                            const Visit& visit) const
{
    // Each text named apart from its field: an ORDER BY of the key would
    // otherwise sort the key's text ("10" before "2").
    QStringList columns;
    for (const int c : fields)
        columns << table_->info.columns[c].quoted + QStringLiteral("::text AS fz_") + QString::number(columns.size());
    QVariantList binds;
    QString chosen;
    // The chosen keys travel as one array parameter such as "{3,7,9}" and are matched with ANY.
    if (only) {
        QString list;
        for (const db::Bookmark m : *only)
            list += (list.isEmpty() ? QString() : QStringLiteral(",")) + QString::number(m);
        binds << QLatin1Char('{') + list + QLatin1Char('}');
        // Built before the membership condition, so this parameter is $1 and the set's own
        // parameters follow it.
        chosen = table_->key + QStringLiteral(" = ANY(") + mark(binds) + QStringLiteral("::bigint[]) AND ");
    }
    // With no fields the query selects a constant, so the visits still come one per row.
    const QString sql = QStringLiteral("SELECT ") +
                        (columns.isEmpty() ? QStringLiteral("1") : columns.join(QLatin1Char(','))) +
                        QStringLiteral(" FROM ") + table_->qualified + QStringLiteral(" WHERE ") + chosen +
                        membership(set, binds) + QStringLiteral(" ORDER BY ") + table_->key;
    PgResult r;
    if (!conn_->exec(sql, binds, &r))
        return fail(readErrorText());
    const int n = int(fields.size());
    // At least one slot, so row.data() is a valid pointer even when no fields are asked.
    std::vector<QString> texts(std::size_t(std::max(n, 1)));
    std::vector<QStringView> row(std::size_t(std::max(n, 1)));
    for (int i = 0; i < r.rows(); ++i) {
        for (int c = 0; c < n; ++c) {
            // A NULL value is passed as a null view, unlike an empty text.
            if (r.isNull(i, c)) {
                row[std::size_t(c)] = QStringView();
                continue;
            }
            // Each text is kept in texts only until the next row overwrites it, so visit must not
            // keep the views beyond its call.
            texts[std::size_t(c)] = r.text(i, c);
            row[std::size_t(c)] = texts[std::size_t(c)];
        }
        visit(row.data());
    }
    return true;
}

bool PgRecordset::readRows(const SetRows& set, const QVector<int>& fields, db::Rows& rows,
                           QVector<db::Bookmark>* marks) const
{
    // The key is selected first, so marks comes from column 0 and field c from column c + 1.
    QStringList columns{table_->key};
    for (const int c : fields)
        columns << table_->info.columns[c].quoted;
    QVariantList binds;
    PgResult r;
    if (!conn_->exec(QStringLiteral("SELECT ") + columns.join(QLatin1Char(',')) + QStringLiteral(" FROM ") +
                         table_->qualified + QStringLiteral(" WHERE ") + membership(set, binds) +
                         QStringLiteral(" ORDER BY ") + table_->key,
                     binds, &r))
        return fail(readErrorText());
    const int n = int(fields.size());
    rows.reserve(r.rows());
    for (int i = 0; i < r.rows(); ++i) {
        if (marks)
            marks->append(r.number(i, 0));
        QVector<QVariant> row(n);
        for (int c = 0; c < n; ++c)
            row[c] = r.value(i, c + 1);
        rows.append(std::move(row));
    }
    return true;
}

bool PgRecordset::replaceRows(const PgRecordset& source, const QVector<db::Bookmark>& marks,
                              const db::Copied& columns, std::optional<qint64>* last)
{
    QStringList target, from;
    // Target and source fields pair by position; source fields are qualified by the source alias
    // s.
    for (int i = 0; i < columns.target.size(); ++i) {
        target << table_->info.columns[columns.target[i]].quoted;
        from << QStringLiteral("s.") + source.table_->info.columns[columns.source[i]].quoted;
    }
    QString list;
    for (const db::Bookmark m : marks)
        list += (list.isEmpty() ? QString() : QStringLiteral(",")) + QString::number(m);
    // The rows in the order given, numbered in that order past the table's
    // counter as its key trigger would number them into the emptied table,
    // but without the trigger's search for the largest key: after a DELETE
    // that search walks past every row just deleted, which stay in the key's
    // index until the transaction ends, once per row added.
    QVariantList binds{QLatin1Char('{') + list + QLatin1Char('}')};
    QString keyed, numbered, counter;
    // When the copied fields do not include the key, each new key is the counter's last plus the
    // row's position in marks: with last 40 and three marks the keys are 41, 42 and 43.
    if (!target.contains(table_->key)) {
        binds << QString::fromStdString(table_->info.nameUtf8);
        keyed = table_->key + QLatin1Char(',');
        numbered = QStringLiteral("c.last + o.n,");
        // The counter's row is locked FOR UPDATE, so another session cannot number keys from it at
        // the same time.
        counter = QStringLiteral(" CROSS JOIN (SELECT last FROM ") + conn_->qualified(QStringLiteral("fz_keys")) +
                  QStringLiteral(" WHERE tbl = $2 FOR UPDATE) c");
    }
    const QString insert = QStringLiteral("INSERT INTO ") + table_->qualified + QStringLiteral(" (") + keyed +
                           target.join(QLatin1Char(',')) + QStringLiteral(") SELECT ") + numbered +
                           from.join(QLatin1Char(',')) + QStringLiteral(" FROM ") + source.table_->qualified +
                           QStringLiteral(" s JOIN unnest($1::bigint[]) WITH ORDINALITY o(k, n) ON s.") +
                           source.table_->key + QStringLiteral(" = o.k") + counter + QStringLiteral(" ORDER BY o.n");
    // The TRUNCATE path is tried only for tables marked truncatable; an empty answer falls through
    // to DELETE.
    if (table_->truncatable)
        if (const std::optional<bool> done = truncatedAndFilled(insert, binds, int(marks.size()), source, last))
            return *done;
    return emptiedAndFilled(
        [&]() -> QString {
            PgResult r;
            if (!conn_->exec(insert, binds, &r))
                return writeErrorText(false);
            // A source row that is gone would leave the copy short.
            if (r.affected() != marks.size())
                return source.goneText();
            return QString();
        },
        last);
}

std::optional<bool> PgRecordset::truncatedAndFilled(const QString& insert, const QVariantList& binds, int rows,
                                                    const PgRecordset& source, std::optional<qint64>* last)
{
    // Inside a click's transaction, a savepoint of its own.
    const bool nested = conn_->inTransaction();
    // The caches are told before anything runs, so they treat the table as changed whatever
    // happens next.
    conn_->caches().noteWholeTable(*table_); // whatever the outcome
    std::vector<PgConnection::Piped> steps;
    const auto step = [&steps](const QString& sql, const QVariantList& params = {}) {
        steps.push_back({sql, params, {}, false});
    };
    // Nested inside an open transaction, a savepoint lets a failure undo only this replacement.
    if (nested)
        step(QStringLiteral("SAVEPOINT fz_replace"));
    // Taken at once or not at all: a session that reads the table (a backup
    // holds it for its whole moment) is never kept waiting nor shown it empty.
    step(QStringLiteral("LOCK TABLE ") + table_->qualified + QStringLiteral(" IN ACCESS EXCLUSIVE MODE NOWAIT"));
    // The counter keeps the largest key removed, as the delete's trigger would.
    if (table_->neverReused)
        step(QStringLiteral("UPDATE ") + conn_->qualified(QStringLiteral("fz_keys")) +
                 QStringLiteral(" SET last = greatest(last, (SELECT max(") + table_->key + QStringLiteral(") FROM ") +
                 table_->qualified + QStringLiteral(")) WHERE tbl = $1"),
             {QString::fromStdString(table_->info.nameUtf8)});
    step(QStringLiteral("TRUNCATE ") + table_->qualified);
    // The rows added are counted and the largest key answered in the same step.
    step(QStringLiteral("WITH fz_added AS (") + insert + QStringLiteral(" RETURNING ") + table_->key +
             QStringLiteral(") SELECT count(*), max(") + table_->key + QStringLiteral(") FROM fz_added"),
         binds);
    QString failure;
    // Outside a transaction the steps go with the BEGIN in one round trip, and each step reports
    // whether it ran.
    if (!nested && !beginOnServer(*conn_, &failure, &steps))
        return fail(failure);
    const bool ran = nested ? conn_->execAll(steps)
                            : std::all_of(steps.begin(), steps.end(), [](const auto& p) { return p.ran; });
    const PgResult& added = steps.back().result;
    // The number of rows added is compared with the number of marks given; fewer means some source
    // rows were gone.
    const bool shortCopy = ran && added.number(0, 0) != rows;
    // Read right after the run, so it is the state of the step that failed.
    const QString state = conn_->sqlState();
    failure = !ran ? writeErrorText(false) : shortCopy ? source.goneText() : QString();
    const auto undo = [&] {
        if (nested)
            (void)conn_->execScript(QStringLiteral("ROLLBACK TO fz_replace; RELEASE fz_replace"));
        else
            conn_->rollback();
    };
    // The server's states for a refused NOWAIT lock and for a missing right: the step is undone
    // and the answer is none, so the caller uses the DELETE path.
    if (!ran && (state == QLatin1String("55P03") || state == QLatin1String("42501"))) {
        undo();
        return std::nullopt;
    }
    if (!failure.isEmpty()) {
        undo();
        return fail(failure);
    }
    // last is the largest key added, and stays empty when nothing was added.
    last->reset();
    if (!added.isNull(0, 1))
        *last = added.number(0, 1);
    if (nested && !conn_->execScript(QStringLiteral("RELEASE fz_replace"))) {
        failure = writeErrorText(false);
        undo();
        return fail(failure);
    }
    if (!nested &&
        !commitOnServer(*conn_, &failure,
                        QStringLiteral("таблицата %1 на данните %2").arg(table_->info.name, conn_->schema())))
        return fail(failure);
    return true;
}

bool PgRecordset::replaceFrom(const db::SetEngine& source, const QVector<db::Bookmark>& marks,
                              const db::Copied& columns, std::optional<qint64>* last)
{
    // The cast relies on the source being a PgRecordset, which is the only case reaches() accepts.
    return replaceRows(static_cast<const PgRecordset&>(source), marks, columns, last);
}

bool PgRecordset::replaceRanked(const db::SetEngine& from, const SetRows& sourceRows,
                                const db::RankedRows& which, int ranked, const db::Copied& columns,
                                std::optional<qint64>* last)
{
    const auto& source = static_cast<const PgRecordset&>(from);
    // The ranks are the caller's: the ranked field is read, ranked here, and
    // the rows taken are copied inside the server in rank order.
    db::Rows rows;
    QVector<db::Bookmark> keys;
    // The ranked field is read with each row's key, in key order.
    if (!source.readRows(sourceRows, {ranked}, rows, &keys))
        return fail(source.error);
    std::vector<std::pair<qint64, db::Bookmark>> taken;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QVariant& v = rows[i][0];
        // A missing value is ranked as an empty text.
        const QString text = v.isValid() ? v.toString() : QString();
        const std::optional<qint64> rank = which.rank(text);
        // Only ranks from lowest to highest, inclusive, are copied.
        if (rank && *rank >= which.lowest && *rank <= which.highest)
            taken.emplace_back(*rank, keys[i]);
    }
    // Highest rank first, and a stable sort keeps equal ranks in key order: ranks a:3, b:5, c:3
    // copy as b, a, c.
    std::stable_sort(taken.begin(), taken.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    QVector<db::Bookmark> marks;
    marks.reserve(qsizetype(taken.size()));
    for (const auto& t : taken)
        marks.append(t.second);
    return replaceRows(source, marks, columns, last);
}

bool PgRecordset::refill(const QVector<int>& columns, const db::RowSource& next, qint64 nextKey,
                         std::optional<qint64>* last)
{
    QStringList names;
    for (const int c : columns)
        names << table_->info.columns[c].quoted;
    // Many rows a statement, each value its own parameter ($1..$n, at most
    // 65535 to a statement).
    const int perRow = std::max(1, int(columns.size()));
    // For example, 3 columns give min(500, 10000) = 500 rows and 1500 parameters a statement,
    // while 100 columns give 300 rows and 30000 parameters.
    const int batch = std::max(1, std::min(500, 30000 / perRow));
    const QString head = QStringLiteral("INSERT INTO ") + table_->qualified + QStringLiteral(" (") +
                         names.join(QLatin1Char(',')) + QStringLiteral(") VALUES ");
    // Parameters are numbered across rows: two rows of three columns give ($1,$2,$3),($4,$5,$6).
    auto statementFor = [&](int rows) {
        QString sql = head;
        int p = 0;
        for (int r = 0; r < rows; ++r) {
            sql += r ? QStringLiteral(",(") : QStringLiteral("(");
            for (int c = 0; c < perRow; ++c)
                sql += (c ? QStringLiteral(",$") : QStringLiteral("$")) + QString::number(++p);
            sql += QLatin1Char(')');
        }
        return sql;
    };
    return emptiedAndFilled(
        [&]() -> QString {
            // The full-batch statement is built once; only the last, shorter batch gets a
            // statement of its own.
            const QString full = statementFor(batch);
            QVariantList params;
            params.reserve(batch * perRow);
            QVector<QVariant> values(columns.size());
            int rows = 0;
            auto flush = [&] {
                // With no rows pending no statement is sent, so an exact multiple of the batch
                // leaves nothing for the final flush.
                const bool ok = rows == 0 || conn_->exec(rows == batch ? full : statementFor(rows), params);
                params.clear();
                rows = 0;
                return ok;
            };
            while (next(values.data())) {
                for (const QVariant& v : std::as_const(values))
                    params << v;
                if (++rows == batch && !flush())
                    return writeErrorText(false);
            }
            if (!flush())
                return writeErrorText(false);
            // The counter of the table's keys never goes back.
            if (nextKey > 0 &&
                !conn_->exec(QStringLiteral("UPDATE ") + conn_->qualified(QStringLiteral("fz_keys")) +
                                 QStringLiteral(" SET last = greatest(last, $1) WHERE tbl = $2"),
                             {qlonglong(nextKey - 1), QString::fromStdString(table_->info.nameUtf8).toLower()}))
                return writeErrorText(false);
            return QString();
        },
        last);
}

bool PgRecordset::emptiedAndFilled(const std::function<QString()>& fill, std::optional<qint64>* last)
{
    // Inside a click's transaction, a savepoint of its own.
    const bool nested = conn_->inTransaction();
    conn_->caches().noteWholeTable(*table_); // whatever the outcome
    // begun tells whether the savepoint or transaction was opened, so that only then is something
    // rolled back.
    auto failWith = [&](bool begun, const QString& text) {
        if (begun && nested)
            (void)conn_->execScript(QStringLiteral("ROLLBACK TO fz_replace; RELEASE fz_replace"));
        else if (begun)
            conn_->rollback();
        return fail(text);
    };
    if (!(nested ? conn_->execScript(QStringLiteral("SAVEPOINT fz_replace")) : conn_->begin()))
        return failWith(false, writeErrorText(false));
    // DELETE runs inside the transaction, so a rollback brings every row back.
    if (!conn_->exec(QStringLiteral("DELETE FROM ") + table_->qualified, {}))
        return failWith(true, writeErrorText(false));
    if (const QString failure = fill(); !failure.isEmpty())
        return failWith(true, failure);
    // The largest key after the fill is answered in last; it stays empty when the table ended up
    // empty.
    if (!firstKey(QStringLiteral("SELECT max(") + table_->key + QStringLiteral(") FROM ") + table_->qualified,
                  {}, last))
        return failWith(true, error);
    if (nested && !conn_->execScript(QStringLiteral("RELEASE fz_replace")))
        return failWith(true, writeErrorText(false));
    QString notStored;
    // A failed commit is reported with begun false, so no rollback is sent afterwards.
    if (!nested &&
        !commitOnServer(*conn_, &notStored,
                        QStringLiteral("таблицата %1 на данните %2").arg(table_->info.name, conn_->schema())))
        return failWith(false, notStored);
    return true;
}
