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

QString mark(const QVariantList& binds)
{
    return QLatin1Char('$') + QString::number(binds.size());
}

} // namespace

std::unique_ptr<PgRecordset> PgRecordset::create(std::shared_ptr<PgConnection> conn,
                                                 std::shared_ptr<const PgTable> table, QString* error)
{
    std::unique_ptr<PgRecordset> set(new PgRecordset);
    set->conn_ = std::move(conn);
    set->table_ = std::move(table);
    // The set's rows are the table's now: its last key bounds them and its
    // first is the first row, from the held keys or read in one round trip.
    if (const std::vector<qint64>* keys =
            set->conn_->caches().keys(*set->conn_, set->table_, PgCaches::Inside::Answer)) {
        if (keys->empty()) {
            set->rows_.bof = set->rows_.eof = true;
        } else {
            set->rows_.openMax = keys->back();
            set->rows_.goTo(keys->front());
        }
        return set;
    }
    PgResult r;
    if (!set->conn_->exec(QStringLiteral("SELECT min(%1), max(%1) FROM %2").arg(set->table_->key, set->table_->qualified),
                          {}, &r) ||
        r.rows() != 1) {
        *error = set->readErrorText();
        return nullptr;
    }
    if (r.isNull(0, 0)) {
        set->rows_.bof = set->rows_.eof = true;
    } else {
        set->rows_.openMax = r.number(0, 1);
        set->rows_.goTo(r.number(0, 0));
    }
    return set;
}

PgRecordset::~PgRecordset() = default;

QString PgRecordset::tableName() const
{
    return table_->info.name;
}

QStringList PgRecordset::fieldNames() const
{
    QStringList names;
    for (const ColumnInfo& c : table_->info.columns)
        names << c.name;
    return names;
}

bool PgRecordset::hasField(const QString& name) const
{
    return table_->info.find(name) >= 0;
}

QStringList PgRecordset::missingNow(const QStringList& fields) const
{
    QString error;
    std::shared_ptr<const PgTable> now = pgschema::describeAgain(*conn_, tableName(), &error);
    // Not described now: the set's own description answers, and the
    // window's reads and writes report the failure themselves.
    if (!now)
        now = table_;
    QStringList missing;
    for (const QString& name : fields)
        if (now->info.find(name) < 0 && !missing.contains(name))
            missing << name;
    return missing;
}

// ---- texts

QString PgRecordset::readErrorText() const
{
    const QString text = conn_->readFailureText();
    return text.isEmpty() ? QStringLiteral("Таблицата %1 в %2 не може да бъде прочетена.").arg(tableName(), conn_->place())
                          : text;
}

QString PgRecordset::writeErrorText(bool removing) const
{
    const QString outcome =
        removing ? QStringLiteral("Записът не е изтрит.") : QStringLiteral("Записът не е съхранен.");
    const QString text = conn_->writeFailureText(outcome);
    if (!text.isEmpty())
        return text;
    return QStringLiteral("Стойностите не отговарят на полетата на таблицата %1 в %2. ").arg(tableName(), conn_->place()) +
           outcome;
}

QString PgRecordset::noCurrentText() const
{
    return QStringLiteral("Няма текущ запис в таблицата %1 (%2).").arg(tableName(), conn_->place());
}

QString PgRecordset::unknownFieldText(const QString& field) const
{
    return QStringLiteral("Полето %1 липсва в таблицата %2 (%3).").arg(field, tableName(), conn_->place());
}

QString PgRecordset::notEditingText() const
{
    return QStringLiteral("Записът не е отворен за промяна (таблица %1, %2).").arg(tableName(), conn_->place());
}

QString PgRecordset::goneText() const
{
    return QStringLiteral("Записът вече не съществува в таблицата %1 (%2).").arg(tableName(), conn_->place());
}

// ---- the set's rows

bool PgRecordset::takePending() const
{
    if (pendingRead_.isEmpty())
        return false;
    error_ = pendingRead_;
    pendingRead_.clear();
    return true;
}

bool PgRecordset::fail(const QString& text) const
{
    error_ = text;
    return false;
}

void PgRecordset::dropBuffer()
{
    rowRead_ = false;
    mode_ = Mode::None;
    buffer_.clear();
    badField_.clear();
}

QString PgRecordset::membership(QVariantList& binds) const
{
    return rows_.membership(table_->key, binds,
                            [](const QVariantList& b) { return mark(b) + QStringLiteral("::bigint"); });
}

SetRows::Stepper PgRecordset::stepper() const
{
    return [this](Step s, qint64 from, std::optional<qint64>* r) { return step(s, from, r); };
}

bool PgRecordset::firstKey(const QString& sql, const QVariantList& binds, std::optional<qint64>* out) const
{
    out->reset();
    PgResult r;
    if (!conn_->exec(sql, binds, &r))
        return fail(readErrorText());
    if (r.rows() > 0 && !r.isNull(0, 0))
        *out = r.number(0, 0);
    return true;
}

bool PgRecordset::step(Step s, qint64 from, std::optional<qint64>* out) const
{
    // The held keys answer, as a find would.
    if (const std::vector<qint64>* keys = conn_->caches().keys(*conn_, table_)) {
        out->reset();
        if (s == Step::First || s == Step::After) {
            auto it = s == Step::First ? keys->begin() : std::upper_bound(keys->begin(), keys->end(), from);
            for (; it != keys->end() && !out->has_value(); ++it)
                if (rows_.isMember(*it))
                    *out = *it;
        } else {
            auto it = s == Step::Last ? keys->end() : std::lower_bound(keys->begin(), keys->end(), from);
            while (it != keys->begin() && !out->has_value())
                if (rows_.isMember(*--it))
                    *out = *it;
        }
        return true;
    }
    QVariantList binds;
    QString sql = QStringLiteral("SELECT ") + table_->key + QStringLiteral(" FROM ") + table_->qualified +
                  QStringLiteral(" WHERE ");
    if (s == Step::After || s == Step::Before) {
        binds << from;
        sql += table_->key + (s == Step::After ? QStringLiteral(" > ") : QStringLiteral(" < ")) + mark(binds) +
               QStringLiteral("::bigint AND ");
    }
    sql += membership(binds);
    sql += QStringLiteral(" ORDER BY ") + table_->key +
           (s == Step::First || s == Step::After ? QStringLiteral(" LIMIT 1") : QStringLiteral(" DESC LIMIT 1"));
    return firstKey(sql, binds, out);
}

bool PgRecordset::exists(qint64 r, bool* found) const
{
    // A row this transaction locked or wrote stays until it ends: no other
    // session can remove it, and any write of this program moves the
    // generation on.
    if (readHeld_ && rowRead_ && readRow_ == r && readGeneration_ == PgConnection::generation() &&
        conn_->inTransaction()) {
        *found = true;
        return true;
    }
    // The held keys answer, as a find would.
    if (const std::optional<bool> held = conn_->caches().holds(*conn_, table_, r)) {
        *found = *held;
        return true;
    }
    PgResult res;
    if (!conn_->exec(QStringLiteral("SELECT 1 FROM ") + table_->qualified + QStringLiteral(" WHERE ") +
                         table_->key + QStringLiteral(" = $1::bigint"),
                     {r}, &res))
        return fail(readErrorText());
    *found = res.rows() > 0;
    return true;
}

bool PgRecordset::goToEnd(Step s)
{
    return !takePending() && rows_.goToEnd(s, stepper(), [this] { dropBuffer(); });
}

ReadResult<int> PgRecordset::recordCount() const
{
    if (takePending())
        return ReadResult<int>::failure();
    QVariantList binds;
    std::optional<qint64> n;
    if (!firstKey(QStringLiteral("SELECT count(*) FROM ") + table_->qualified + QStringLiteral(" WHERE ") +
                      membership(binds),
                  binds, &n))
        return ReadResult<int>::failure();
    return int(n.value_or(0));
}

bool PgRecordset::moveFirst()
{
    return goToEnd(Step::First);
}

bool PgRecordset::moveLast()
{
    return goToEnd(Step::Last);
}

bool PgRecordset::moveNext()
{
    return !takePending() && rows_.moveNext(stepper(), [this] { dropBuffer(); });
}

bool PgRecordset::movePrevious()
{
    return !takePending() && rows_.movePrevious(stepper(), [this] { dropBuffer(); });
}

void PgRecordset::restore(const Recordset::Position& at)
{
    dropBuffer();
    pendingRead_.clear();
    rows_.current = at.row;
    rows_.bof = at.bof;
    rows_.eof = at.eof;
}

ReadResult<bool> PgRecordset::setBookmark(Bookmark mark)
{
    if (takePending())
        return ReadResult<bool>::failure();
    bool found = false;
    if (rows_.isMember(mark) && !exists(mark, &found))
        return ReadResult<bool>::failure();
    dropBuffer();
    if (!found) {
        fail(goneText());
        return false;
    }
    rows_.goTo(mark);
    return true;
}

ReadResult<bool> PgRecordset::hasCurrent() const
{
    if (takePending())
        return ReadResult<bool>::failure();
    bool found = false;
    if (rows_.onRow() && !exists(rows_.current, &found))
        return ReadResult<bool>::failure();
    return found;
}

// ---- values

const QVector<QVariant>* PgRecordset::storedRow(qint64 row) const
{
    if (rowRead_ && readRow_ == row && readGeneration_ == PgConnection::generation())
        return &readValues_;
    rowRead_ = false;
    PgResult r;
    if (!conn_->exec(QStringLiteral("SELECT ") + columnList() + QStringLiteral(" FROM ") + table_->qualified +
                         QStringLiteral(" WHERE ") + table_->key + QStringLiteral(" = $1::bigint"),
                     {row}, &r)) {
        fail(readErrorText());
        if (pendingRead_.isEmpty())
            pendingRead_ = error_;
        return nullptr;
    }
    QVector<QVariant> values(table_->info.columns.size());
    if (r.rows() > 0)
        for (int c = 0; c < values.size(); ++c)
            values[c] = r.value(0, c);
    keepRow(row, values, false);
    return &readValues_;
}

void PgRecordset::keepRow(qint64 row, const QVector<QVariant>& values, bool held) const
{
    readValues_ = values;
    readRow_ = row;
    readGeneration_ = PgConnection::generation();
    readHeld_ = held;
    rowRead_ = true;
}

QString PgRecordset::columnList() const
{
    QStringList columns;
    for (const ColumnInfo& c : table_->info.columns)
        columns << c.quoted;
    return columns.join(QLatin1Char(','));
}

bool PgRecordset::freshRow(qint64 row, QVector<QVariant>* values, bool* found) const
{
    if (takePending())
        return false;
    const bool locking = conn_->inTransaction();
    PgResult r;
    if (!conn_->exec(QStringLiteral("SELECT ") + columnList() + QStringLiteral(" FROM ") + table_->qualified +
                         QStringLiteral(" WHERE ") + table_->key + QStringLiteral(" = $1::bigint") +
                         (locking ? QStringLiteral(" FOR UPDATE") : QString()),
                     {row}, &r))
        return fail(readErrorText());
    values->clear();
    *found = r.rows() > 0;
    if (!*found)
        error_ = goneText();
    else
        for (int c = 0; c < table_->info.columns.size(); ++c)
            values->append(r.value(0, c));
    // The row as stored now replaces the one read earlier in this turn,
    // which another workstation may have changed since; read under the
    // transaction's lock, it also answers that the row is there.
    if (*found)
        keepRow(row, *values, locking);
    else if (rowRead_ && readRow_ == row)
        rowRead_ = false;
    return true;
}

QVariant PgRecordset::value(const QString& field) const
{
    const int c = table_->info.find(field);
    if (c < 0) {
        error_ = unknownFieldText(field);
        if (pendingRead_.isEmpty())
            pendingRead_ = error_;
        return QVariant();
    }
    if (mode_ != Mode::None) {
        auto it = buffer_.find(c);
        if (it != buffer_.end())
            return it->second;
        if (mode_ == Mode::New)
            return table_->info.columns[c].defaultValue;
    }
    if (mode_ == Mode::None && !rows_.onRow())
        return QVariant();
    const QVector<QVariant>* stored = storedRow(mode_ == Mode::Edit ? editRow_ : rows_.current);
    return stored ? (*stored)[c] : QVariant();
}

QVector<QVariant> PgRecordset::rowValues(const QStringList& fields) const
{
    QVector<QVariant> out(fields.size());
    for (int i = 0; i < fields.size(); ++i) {
        out[i] = value(fields[i]);
        if (!pendingRead_.isEmpty())
            break; // the first failure is kept; the rest stay without values
    }
    return out;
}

// ---- editing

void PgRecordset::addNew()
{
    dropBuffer();
    mode_ = Mode::New;
}

bool PgRecordset::edit()
{
    if (takePending())
        return false;
    bool found = false;
    if (rows_.onRow() && !exists(rows_.current, &found))
        return false;
    dropBuffer();
    if (!found)
        return fail(noCurrentText());
    mode_ = Mode::Edit;
    editRow_ = rows_.current;
    return true;
}

bool PgRecordset::setValue(const QString& field, const QVariant& value)
{
    const int c = table_->info.find(field);
    if (c < 0) {
        if (mode_ != Mode::None && badField_.isEmpty())
            badField_ = unknownFieldText(field);
        return fail(unknownFieldText(field));
    }
    if (mode_ == Mode::None)
        return fail(notEditingText());
    buffer_[c] = toStored(value);
    return true;
}

bool PgRecordset::update()
{
    if (takePending())
        return false;
    if (mode_ == Mode::None)
        return fail(notEditingText());
    if (!badField_.isEmpty())
        return fail(badField_ + QStringLiteral(" Записът не е съхранен."));
    // One statement: the server stores it whole or not at all, and answers
    // the row's key, new or changed, in the same round trip.
    QVariantList binds;
    QString sql;
    if (mode_ == Mode::New) {
        QStringList names, marks;
        for (const auto& [c, v] : buffer_) {
            names << table_->info.columns[c].quoted;
            binds << v;
            marks << mark(binds);
        }
        sql = QStringLiteral("INSERT INTO ") + table_->qualified +
              (names.isEmpty() ? QStringLiteral(" DEFAULT VALUES")
                               : QStringLiteral(" (") + names.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") +
                                     marks.join(QLatin1Char(',')) + QLatin1Char(')'));
    } else {
        if (buffer_.empty()) {
            dropBuffer();
            return true;
        }
        QStringList sets;
        for (const auto& [c, v] : buffer_) {
            binds << v;
            sets << table_->info.columns[c].quoted + QStringLiteral(" = ") + mark(binds);
        }
        binds << editRow_;
        sql = QStringLiteral("UPDATE ") + table_->qualified + QStringLiteral(" SET ") + sets.join(QLatin1Char(',')) +
              QStringLiteral(" WHERE ") + table_->key + QStringLiteral(" = ") + mark(binds) + QStringLiteral("::bigint");
    }
    // The row as stored comes back with the key: the read that shows it
    // after the save needs no round trip of its own.
    sql += QStringLiteral(" RETURNING ") + table_->key + QLatin1Char(',') + columnList();
    PgResult r;
    if (!conn_->exec(sql, binds, &r))
        return fail(writeErrorText(false)); // the buffer stays, to try again or cancel
    if (r.rows() == 0) {
        bool found = true;
        if (mode_ == Mode::Edit && !exists(editRow_, &found))
            return false;
        return fail(found ? writeErrorText(false) : goneText());
    }
    const qint64 key = r.number(0, 0);
    conn_->caches().noteChange(*table_, key);
    if (mode_ == Mode::Edit && key != editRow_)
        conn_->caches().noteChange(*table_, editRow_);
    if (mode_ == Mode::New) {
        rows_.addOwn(key);
        lastModified_ = key;
    } else if (key != editRow_) {
        // A new key moves the row: it stays the set's row, and current when it was.
        rows_.addOwn(key);
        if (rows_.onRow() && rows_.current == editRow_)
            rows_.current = key;
    }
    dropBuffer();
    QVector<QVariant> stored(table_->info.columns.size());
    for (int c = 0; c < stored.size(); ++c)
        stored[c] = r.value(0, c + 1);
    keepRow(key, stored, conn_->inTransaction());
    return true;
}

bool PgRecordset::remove()
{
    if (takePending())
        return false;
    dropBuffer();
    if (!rows_.onRow())
        return fail(noCurrentText());
    PgResult r;
    if (!conn_->exec(QStringLiteral("DELETE FROM ") + table_->qualified + QStringLiteral(" WHERE ") + table_->key +
                         QStringLiteral(" = $1::bigint"),
                     {rows_.current}, &r))
        return fail(writeErrorText(true));
    conn_->caches().noteChange(*table_, rows_.current);
    if (r.affected() == 0) {
        bool found = false;
        if (!exists(rows_.current, &found))
            return false;
        return fail(found ? writeErrorText(true) : goneText());
    }
    return true;
}

// ---- finds

const RowBits* PgRecordset::matches(const Criteria& criteria, const std::vector<qint64>** keys) const
{
    std::vector<int> columns;
    QString unknown;
    if (!criteriaColumns(table_->info, criteria.node().get(), &columns, &unknown)) {
        fail(unknownFieldText(unknown));
        return nullptr;
    }
    TableCache* cache = conn_->caches().rows(*conn_, table_, columns, &error_);
    if (!cache)
        return nullptr;
    *keys = &cache->rowids();
    return &cache->matches(criteria.node().get());
}

bool PgRecordset::find(const Criteria& criteria, Step s)
{
    noMatch_ = true;
    if (takePending())
        return false;
    const std::vector<qint64>* keys = nullptr;
    const RowBits* hits = matches(criteria, &keys);
    if (!hits)
        return false;
    dropBuffer();
    const std::size_t i = cachedFind(*hits, *keys, rows_, s);
    if (i != RowBits::npos) {
        rows_.goTo((*keys)[i]);
        noMatch_ = false;
    }
    return true;
}

bool PgRecordset::findFirst(const Criteria& c)
{
    return find(c, Step::First);
}

bool PgRecordset::findLast(const Criteria& c)
{
    return find(c, Step::Last);
}

bool PgRecordset::findNext(const Criteria& c)
{
    return find(c, Step::After);
}

bool PgRecordset::findPrevious(const Criteria& c)
{
    return find(c, Step::Before);
}

ReadResult<int> PgRecordset::count(const Criteria& criteria) const
{
    if (takePending())
        return ReadResult<int>::failure();
    const std::vector<qint64>* keys = nullptr;
    const RowBits* hits = matches(criteria, &keys);
    if (!hits)
        return ReadResult<int>::failure();
    return int(cachedCount(*hits, *keys, rows_));
}

ReadResult<QVector<QVariant>> PgRecordset::values(const Criteria& criteria, const QString& field) const
{
    using Result = ReadResult<QVector<QVariant>>;
    if (takePending())
        return Result::failure();
    const int c = table_->info.find(field);
    if (c < 0) {
        fail(unknownFieldText(field));
        return Result::failure();
    }
    // The stored values, kept beside the folded texts the finds compare,
    // asked first: reading them may read the rows again.
    const std::vector<QVariant>* stored = conn_->caches().stored(*conn_, table_, c, &error_);
    if (!stored)
        return Result::failure();
    const std::vector<qint64>* keys = nullptr;
    const RowBits* hits = matches(criteria, &keys);
    if (!hits)
        return Result::failure();
    if (stored->size() != keys->size()) {
        fail(readErrorText());
        return Result::failure();
    }
    QVector<QVariant> out;
    for (std::size_t i = hits->nextSet(0); i != RowBits::npos; i = hits->nextSet(i + 1))
        if (rows_.isMember((*keys)[i]))
            out.append((*stored)[i]);
    return out;
}

// ---- whole tables

bool PgRecordset::forEachRow(const QStringList& fields,
                             const std::function<void(const QStringView* values)>& visit) const
{
    return visitRows(fields, nullptr, visit);
}

bool PgRecordset::forEachRow(const QVector<Bookmark>& rows, const QStringList& fields,
                             const std::function<void(const QStringView* values)>& visit) const
{
    return visitRows(fields, &rows, visit);
}

bool PgRecordset::visitRows(const QStringList& fields, const QVector<Bookmark>* only,
                            const std::function<void(const QStringView* values)>& visit) const
{
    if (takePending())
        return false;
    QStringList columns;
    for (const QString& field : fields) {
        const int c = table_->info.find(field);
        if (c < 0)
            return fail(unknownFieldText(field));
        columns << table_->info.columns[c].quoted + QStringLiteral("::text");
    }
    QVariantList binds;
    QString chosen;
    if (only) {
        QString list;
        for (const Bookmark m : *only)
            list += (list.isEmpty() ? QString() : QStringLiteral(",")) + QString::number(m);
        binds << QLatin1Char('{') + list + QLatin1Char('}');
        chosen = table_->key + QStringLiteral(" = ANY(") + mark(binds) + QStringLiteral("::bigint[]) AND ");
    }
    const QString sql = QStringLiteral("SELECT ") +
                        (columns.isEmpty() ? QStringLiteral("1") : columns.join(QLatin1Char(','))) +
                        QStringLiteral(" FROM ") + table_->qualified + QStringLiteral(" WHERE ") + chosen +
                        membership(binds) + QStringLiteral(" ORDER BY ") + table_->key;
    PgResult r;
    if (!conn_->exec(sql, binds, &r))
        return fail(readErrorText());
    const int n = int(fields.size());
    std::vector<QString> texts(std::size_t(std::max(n, 1)));
    std::vector<QStringView> row(std::size_t(std::max(n, 1)));
    for (int i = 0; i < r.rows(); ++i) {
        for (int c = 0; c < n; ++c) {
            if (r.isNull(i, c)) {
                row[std::size_t(c)] = QStringView();
                continue;
            }
            texts[std::size_t(c)] = r.text(i, c);
            row[std::size_t(c)] = texts[std::size_t(c)];
        }
        visit(row.data());
    }
    return true;
}

bool PgRecordset::readRows(const QStringList& fields, Recordset::Rows& rows, QVector<Bookmark>* marks) const
{
    rows.clear();
    if (marks)
        marks->clear();
    if (takePending())
        return false;
    QStringList columns{table_->key};
    for (const QString& name : fields) {
        const int c = table_->info.find(name);
        if (c < 0)
            return fail(unknownFieldText(name));
        columns << table_->info.columns[c].quoted;
    }
    QVariantList binds;
    PgResult r;
    if (!conn_->exec(QStringLiteral("SELECT ") + columns.join(QLatin1Char(',')) + QStringLiteral(" FROM ") +
                         table_->qualified + QStringLiteral(" WHERE ") + membership(binds) +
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

bool PgRecordset::replaceRows(const PgRecordset& source, const QVector<Bookmark>& marks, const QStringList& fields)
{
    QStringList target, from;
    for (const QString& name : fields) {
        const int c = table_->info.find(name);
        if (c < 0)
            return fail(unknownFieldText(name));
        const int s = source.table_->info.find(name);
        if (s < 0)
            return fail(source.unknownFieldText(name));
        target << table_->info.columns[c].quoted;
        from << QStringLiteral("s.") + source.table_->info.columns[s].quoted;
    }
    QString list;
    for (const Bookmark m : marks)
        list += (list.isEmpty() ? QString() : QStringLiteral(",")) + QString::number(m);
    // Inside a click's transaction, a savepoint of its own.
    const bool nested = conn_->inTransaction();
    conn_->caches().noteWholeTable(*table_); // whatever the outcome
    auto failWith = [&](bool begun, const QString& text) {
        if (begun && nested)
            (void)conn_->execScript(QStringLiteral("ROLLBACK TO fz_replace; RELEASE fz_replace"));
        else if (begun)
            conn_->rollback();
        return fail(text);
    };
    if (!(nested ? conn_->execScript(QStringLiteral("SAVEPOINT fz_replace")) : conn_->begin()))
        return failWith(false, writeErrorText(false));
    if (!conn_->exec(QStringLiteral("DELETE FROM ") + table_->qualified, {}))
        return failWith(true, writeErrorText(false));
    // The rows in the order given, numbered in that order past the table's
    // counter as its key trigger would number them into the emptied table,
    // but without the trigger's search for the largest key: that search
    // walks past every row just deleted, which stay in the key's index until
    // the transaction ends, once per row added.
    QVariantList binds{QLatin1Char('{') + list + QLatin1Char('}')};
    QString keyed, numbered, counter;
    if (!target.contains(table_->key)) {
        binds << QString::fromStdString(table_->info.nameUtf8);
        keyed = table_->key + QLatin1Char(',');
        numbered = QStringLiteral("c.last + o.n,");
        counter = QStringLiteral(" CROSS JOIN (SELECT last FROM ") +
                  conn_->qualified(QStringLiteral("fz_keys")) +
                  QStringLiteral(" WHERE tbl = $2 FOR UPDATE) c");
    }
    PgResult r;
    if (!conn_->exec(QStringLiteral("INSERT INTO ") + table_->qualified + QStringLiteral(" (") + keyed +
                         target.join(QLatin1Char(',')) + QStringLiteral(") SELECT ") + numbered +
                         from.join(QLatin1Char(',')) + QStringLiteral(" FROM ") + source.table_->qualified +
                         QStringLiteral(" s JOIN unnest($1::bigint[]) WITH ORDINALITY o(k, n) ON s.") +
                         source.table_->key + QStringLiteral(" = o.k") + counter +
                         QStringLiteral(" ORDER BY o.n"),
                     binds, &r))
        return failWith(true, writeErrorText(false));
    // A source row that is gone would leave the copy short.
    if (r.affected() != marks.size())
        return failWith(true, source.goneText());
    std::optional<qint64> last;
    if (!firstKey(QStringLiteral("SELECT max(") + table_->key + QStringLiteral(") FROM ") + table_->qualified, {}, &last))
        return failWith(true, error_);
    if (nested && !conn_->execScript(QStringLiteral("RELEASE fz_replace")))
        return failWith(true, writeErrorText(false));
    QString notStored;
    if (!nested && !commitOnServer(*conn_, &notStored,
                                   QStringLiteral("таблицата %1 на данните %2").arg(tableName(), conn_->schema())))
        return failWith(false, notStored);
    if (last) {
        rows_.openMax = *last;
        rows_.own.clear();
    }
    if (!goToEnd(Step::First))
        pendingRead_ = error_;
    return true;
}

bool PgRecordset::replaceAllFrom(const PgRecordset& source, const QVector<Bookmark>& marks, const QStringList& fields)
{
    if (takePending())
        return false;
    dropBuffer();
    return replaceRows(source, marks, fields);
}

bool PgRecordset::replaceAllRanked(const PgRecordset& source, const Recordset::RankedRows& which,
                                   const QStringList& fields)
{
    if (takePending())
        return false;
    if (source.takePending())
        return fail(source.error_);
    dropBuffer();
    if (source.table_->info.find(which.field) < 0)
        return fail(source.unknownFieldText(which.field));
    // The ranks are the caller's: the ranked field is read, ranked here, and
    // the rows taken are copied inside the server in rank order.
    Recordset::Rows rows;
    QVector<Bookmark> keys;
    if (!source.readRows({which.field}, rows, &keys))
        return fail(source.error_);
    std::vector<std::pair<qint64, Bookmark>> ranked;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QVariant& v = rows[i][0];
        const QString text = v.isValid() ? v.toString() : QString();
        const std::optional<qint64> rank = which.rank(text);
        if (rank && *rank >= which.lowest && *rank <= which.highest)
            ranked.emplace_back(*rank, keys[i]);
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QVector<Bookmark> marks;
    marks.reserve(qsizetype(ranked.size()));
    for (const auto& r : ranked)
        marks.append(r.second);
    return replaceRows(source, marks, fields);
}
