/*
 * Serves a record set from one SQLite table, addressing rows by rowid through the connection it
 * shares. run() and fetch() wrap every read. When a statement fails, they turn it into the set's
 * error text through failureCode() and readErrorText(). write() does the same for changes, then
 * reports them to the connection with accountWrite(). Stepping, counting and reading each issue
 * one statement, bounded by membership() and fetching only the columns asked for. A criterion that
 * is a key equality checks one rowid directly; other criteria are answered from the connection's
 * TableCache. A query returned by run() stays the connection's, and callers finish() it when done.
 */
#include "sqliteset.h"

#include "sqlitefailuretext.h"
#include "platform/db/failuretext.h"
#include "platform/db/sqlvalue.h"
#include "platform/db/tablecache.h"

#include <sqlite3.h>

#include <QSqlError>

#include <algorithm>
#include <numeric>

// Both pointers are shared: the table description is also handed to the connection's cache in
// matches().
SqliteSet::SqliteSet(std::shared_ptr<Connection> conn, std::shared_ptr<const TableInfo> info)
    : conn_(std::move(conn)), info_(std::move(info))
{
}

const TableInfo& SqliteSet::info() const
{
    return *info_;
}

db::Place SqliteSet::place() const
{
    // Three forms of the same place, each the file's name after a different leading phrase, for
    // messages to choose from.
    return {QStringLiteral("файл ") + file(), QStringLiteral("във файла ") + file(),
            QStringLiteral("на файла ") + file()};
}

bool SqliteSet::reaches(const db::SetEngine& other) const
{
    // Any other SqliteSet counts, whatever file it is in; a set of another engine does not.
    return dynamic_cast<const SqliteSet*>(&other) != nullptr;
}

QString SqliteSet::membership(const SetRows& set, QVariantList& binds) const
{
    // SetRows builds the condition over rowid; the lambda supplies the placeholder text it uses,
    // always a bare ?.
    return set.membership(QStringLiteral("rowid"), binds,
                          [](const QVariantList&) { return QStringLiteral("?"); });
}

QSqlQuery* SqliteSet::run(const QString& sql, const QVariantList& binds) const
{
    // The statement is the connection's and is reused for the same SQL text. Binding is
    // positional, so binds must follow the order of the placeholders.
    QSqlQuery& q = conn_->statement(sql);
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, binds[i]);
    if (!q.exec()) {
        // The code is taken before finish(), so the connection's last error still belongs to this
        // statement.
        error = readErrorText(failureCode(q.lastError()));
        q.finish();
        return nullptr;
    }
    // The query is left positioned for the caller, who must finish() it after reading.
    return &q;
}

bool SqliteSet::fetch(QSqlQuery* q, bool* row) const
{
    *row = q->next();
    // next() returning false means either that there are no more rows or that a failure occurred;
    // only a valid lastError() tells the two apart.
    if (!*row && q->lastError().isValid()) {
        error = readErrorText(failureCode(q->lastError()));
        q->finish();
        return false;
    }
    return true;
}

bool SqliteSet::firstRowid(const QString& sql, const QVariantList& binds, std::optional<qint64>* out) const
{
    // Cleared first, so a failed or empty query never leaves a stale rowid behind.
    out->reset();
    QSqlQuery* q = run(sql, binds);
    bool row = false;
    if (!q || !fetch(q, &row))
        return false;
    if (row)
        *out = q->value(0).toLongLong();
    q->finish();
    return true;
}

int SqliteSet::keyColumn() const
{
    // The first column flagged as the rowid is returned.
    for (int c = 0; c < info_->columns.size(); ++c)
        if (info_->columns[c].rowid)
            return c;
    return -1;
}

int SqliteSet::failureCode(const QSqlError& e) const
{
    bool ok = false;
    // The driver's native code may be absent or only the primary code. The connection's extended
    // code is preferred when its low byte agrees. For example, native 5 (SQLITE_BUSY) with
    // extended 517 (517 & 0xff = 5) gives 517. If the native code does not parse, the extended one
    // is taken unchecked. If neither is known, the result is -1.
    const int code = e.nativeErrorCode().toInt(&ok);
    const int extended = sqlite3_extended_errcode(conn_->handle());
    if (extended != SQLITE_OK && (!ok || (extended & 0xff) == (code & 0xff)))
        return extended;
    return ok ? code : -1;
}

QString SqliteSet::readErrorText(int code) const
{
    // A file moved under the open connection, or one that cannot be opened at all, is reported as
    // missing.
    if (code == SQLITE_READONLY_DBMOVED || (code & 0xff) == SQLITE_CANTOPEN)
        return missingFileText(file());
    // A file that no longer reads as a database was damaged while open.
    const QString text = fileReadFailureText((code & 0xff) == SQLITE_NOTADB ? SQLITE_CORRUPT : code, file());
    // A table or field changed or removed under the set, among others.
    return text.isEmpty() ? unreadableText() : text;
}

QString SqliteSet::writeErrorText(int code, bool removing) const
{
    const QString outcome = outcomeText(removing);
    // The connection's path lets fileWriteFailureText() word a permissions problem; any cause it
    // leaves empty becomes the generic refusal.
    const QString text = fileWriteFailureText(code, file(), outcome, conn_->path());
    return text.isEmpty() ? refusedText(outcome) : text;
}

QString SqliteSet::nothingWrittenText(bool removing) const
{
    // -1 is no SQLite code, so fileWriteFailureText() answers empty and refusedText() is returned.
    return writeErrorText(-1, removing);
}

QString SqliteSet::lacksRowText(const QString& row) const
{
    return QStringLiteral("Файлът %1, таблица %2: липсва записът %3.").arg(file(), info_->name, row);
}

int SqliteSet::write(const QString& sql, const QVariantList& binds, bool removing)
{
    QSqlQuery& q = conn_->statement(sql);
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, binds[i]);
    // Taken before running the statement, so that accountWrite() can compare against it
    // afterwards.
    const Connection::ChangeMark before = conn_->changeMark();
    if (!q.exec()) {
        error = writeErrorText(failureCode(q.lastError()), removing);
        q.finish();
        return -1;
    }
    // numRowsAffected() is -1 when unknown; it is clamped to 0 so that -1 keeps meaning failure.
    const int changed = std::max(q.numRowsAffected(), 0);
    q.finish();
    // The connection is told of the write only after the statement succeeded.
    conn_->accountWrite(before, *info_);
    return changed;
}

// ---- rows

bool SqliteSet::open(SetRows* rows)
{
    // The largest rowid at opening is kept in openMax; an empty table gives NULL and leaves
    // openMax as it was.
    QSqlQuery* q = run(QStringLiteral("SELECT max(rowid) FROM ") + info_->quoted, {});
    bool row = false;
    if (!q || !fetch(q, &row))
        return false;
    if (row && !q->value(0).isNull())
        rows->openMax = q->value(0).toLongLong();
    q->finish();
    // The set is positioned through step() over its own members; the last callback does nothing
    // here.
    return rows->goToEnd(
        Step::First,
        [this, rows](Step s, qint64 from, std::optional<qint64>* r) { return step(*rows, s, from, r); },
        [] {});
}

bool SqliteSet::step(const SetRows& set, Step s, qint64 from, std::optional<qint64>* out) const
{
    QVariantList binds;
    // For After from 10 this builds SELECT rowid FROM t WHERE rowid > ? AND <membership> ORDER BY
    // rowid LIMIT 1, with 10 bound first. First and Last add no bound; they differ only in the
    // direction of the order.
    QString sql = QStringLiteral("SELECT rowid FROM ") + info_->quoted + QStringLiteral(" WHERE ");
    if (s == Step::After || s == Step::Before) {
        sql += s == Step::After ? QStringLiteral("rowid > ? AND ") : QStringLiteral("rowid < ? AND ");
        // The bound goes in before membership() adds its own values, matching the order of the
        // placeholders.
        binds << from;
    }
    sql += membership(set, binds);
    sql += (s == Step::First || s == Step::After) ? QStringLiteral(" ORDER BY rowid LIMIT 1")
                                                  : QStringLiteral(" ORDER BY rowid DESC LIMIT 1");
    return firstRowid(sql, binds, out);
}

bool SqliteSet::exists(qint64 r, bool* found) const
{
    // *found comes straight from fetch(): a returned row means the rowid exists.
    QSqlQuery* q =
        run(QStringLiteral("SELECT 1 FROM ") + info_->quoted + QStringLiteral(" WHERE rowid = ?"), {r});
    if (!q || !fetch(q, found))
        return false;
    q->finish();
    return true;
}

bool SqliteSet::countRows(const SetRows& set, int* n) const
{
    QVariantList binds;
    const QString sql = QStringLiteral("SELECT count(*) FROM ") + info_->quoted + QStringLiteral(" WHERE ") +
                        membership(set, binds);
    QSqlQuery* q = run(sql, binds);
    bool row = false;
    if (!q || !fetch(q, &row))
        return false;
    *n = row ? q->value(0).toInt() : 0;
    q->finish();
    return true;
}

bool SqliteSet::read(qint64 row, const int* columns, int count, QVariant* values, bool* found) const
{
    QString sql = QStringLiteral("SELECT ");
    // Only the requested columns, in the caller's order, so values[k] lines up with columns[k].
    for (int k = 0; k < count; ++k)
        sql += (k ? QStringLiteral(",") : QString()) + info_->columns[columns[k]].quoted;
    QSqlQuery* q =
        run(sql + QStringLiteral(" FROM ") + info_->quoted + QStringLiteral(" WHERE rowid = ?"), {row});
    if (!q || !fetch(q, found))
        return false;
    if (*found)
        for (int k = 0; k < count; ++k)
            values[k] = fromStored(q->value(k));
    q->finish();
    return true;
}

std::unique_ptr<db::EngineTransaction> SqliteSet::beginHolding(qint64 row, QString* error) const
{
    // The row is read first, as any click reads before it writes: a file
    // another program holds is told as the read it stops. BEGIN IMMEDIATE
    // then takes the whole file for writing, the row with it, and freshRow()
    // reads the row again in the transaction.
    QVector<QVariant> values;
    bool found = false;
    if (!freshRow(row, &values, &found)) {
        *error = this->error;
        return nullptr;
    }
    // The values just read are not returned, and begin() is called whether or not the row was
    // found.
    return begin(nullptr, error);
}

bool SqliteSet::freshRow(qint64 row, QVector<QVariant>* values, bool* found) const
{
    // Indices 0 to n-1, so read() fetches the whole row in table order.
    std::vector<int> every(std::size_t(info_->columns.size()));
    std::iota(every.begin(), every.end(), 0);
    values->resize(info_->columns.size());
    if (!read(row, every.data(), int(every.size()), values->data(), found))
        return false;
    // A missing row gives an empty vector rather than n empty values.
    if (!*found)
        values->clear();
    return true;
}

// ---- writes

SqliteSet::Written SqliteSet::store(bool adding, qint64 row, const std::map<int, QVariant>& values,
                                    std::optional<qint64>* key, bool* keyUnread)
{
    // One statement each: SQLite stores it whole or not at all.
    QVariantList binds;
    QString sql;
    // For example, adding {1: 'a', 3: 5} builds INSERT INTO t (c1,c3) VALUES (?,?). Updating the
    // same fields builds UPDATE t SET c1 = ?,c3 = ? WHERE rowid = ?.
    if (adding) {
        if (values.empty()) {
            // No fields given, so every column takes its default.
            sql = QStringLiteral("INSERT INTO ") + info_->quoted + QStringLiteral(" DEFAULT VALUES");
        } else {
            QStringList names, marks;
            for (const auto& [c, v] : values) {
                names << info_->columns[c].quoted;
                marks << QStringLiteral("?");
                binds << v;
            }
            sql = QStringLiteral("INSERT INTO ") + info_->quoted + QStringLiteral(" (") +
                  names.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) +
                  QLatin1Char(')');
        }
    } else {
        QStringList sets;
        for (const auto& [c, v] : values) {
            sets << info_->columns[c].quoted + QStringLiteral(" = ?");
            binds << v;
        }
        // The rowid is bound last, to match the final ? of the WHERE clause.
        binds << row;
        sql = QStringLiteral("UPDATE ") + info_->quoted + QStringLiteral(" SET ") +
              sets.join(QLatin1Char(',')) + QStringLiteral(" WHERE rowid = ?");
    }
    // A store passes removing as false, so a failure is worded as a record not kept.
    const int changed = write(sql, binds, false);
    if (changed < 0)
        return Written::Failed;
    // For example, an UPDATE whose rowid no longer exists changes no row.
    if (changed == 0)
        return Written::Nothing;
    if (adding) {
        *key = sqlite3_last_insert_rowid(conn_->handle());
    } else if (const int k = keyColumn(); k >= 0 && values.count(k)) {
        // The hook tells of the new row only, not of the old one gone: it is
        // read again. Where the row went is read back as SQLite converted
        // its key.
        conn_->noteChange(*info_, row);
        *keyUnread =
            !firstRowid(QStringLiteral("SELECT rowid FROM ") + info_->quoted + QStringLiteral(" WHERE ") +
                            info_->columns[k].quoted + QStringLiteral(" = ?"),
                        {values.at(k)}, key);
    }
    return Written::Stored;
}

SqliteSet::Written SqliteSet::remove(qint64 row)
{
    const int changed = write(
        QStringLiteral("DELETE FROM ") + info_->quoted + QStringLiteral(" WHERE rowid = ?"), {row}, true);
    // Mapped as in store(): -1 gives Failed, 0 gives Nothing (the row was already gone), and any
    // other count gives Stored.
    return changed < 0 ? Written::Failed : changed == 0 ? Written::Nothing : Written::Stored;
}

// ---- finds

const RowBits* SqliteSet::matches(const Criteria& criteria, const std::vector<qint64>** rowids) const
{
    std::vector<int> columns;
    QString unknown;
    // Every column the criteria name must exist in the table; otherwise the name that did not
    // match is reported.
    if (!criteriaColumns(*info_, criteria.node().get(), &columns, &unknown)) {
        fail(unknownFieldText(unknown));
        return nullptr;
    }
    int code = 0;
    // On failure, `code` holds SQLite's reason, which readErrorText() words.
    TableCache* cache = conn_->cache(info_, &code);
    if (!cache) {
        fail(readErrorText(code));
        return nullptr;
    }
    // Only the columns the criteria need are loaded. On failure, the code is read off the
    // connection before anything else runs.
    if (!cache->load(conn_->handle(), columns, nullptr)) {
        fail(readErrorText(sqlite3_extended_errcode(conn_->handle())));
        return nullptr;
    }
    *rowids = &cache->rowids();
    return &cache->matches(criteria.node().get());
}

bool SqliteSet::match(const Criteria& criteria, const SetRows& set, db::Hits* hits) const
{
    // Criteria of the form `key = value` name one row: it is neither read
    // nor searched among the held rows.
    std::optional<qint64> row;
    if (keyEquality(*info_, criteria.node().get(), &row)) {
        hits->keyed = true;
        hits->rows.clear();
        bool found = false;
        // A key naming no row, or a row outside the set, gives an empty but successful result
        // without touching the file.
        if (row && set.isMember(*row)) {
            if (!exists(*row, &found))
                return false;
            if (found)
                hits->rows.push_back(*row);
        }
        return true;
    }
    // Otherwise the bits cover the whole cache; filtering by the set is left to the caller.
    hits->bits = matches(criteria, &hits->keys);
    return hits->bits != nullptr;
}

bool SqliteSet::values(const Criteria& criteria, const SetRows& set, int c, QVector<QVariant>* out) const
{
    db::Hits hits;
    if (!match(criteria, set, &hits))
        return false;
    // Keyed hits were already checked against the set; bit hits are filtered here.
    std::vector<qint64> rows = hits.rows;
    if (!hits.keyed)
        for (std::size_t i = hits.bits->nextSet(0); i != RowBits::npos; i = hits.bits->nextSet(i + 1))
            if (set.isMember((*hits.keys)[i]))
                rows.push_back((*hits.keys)[i]);

    // The stored values (the cache holds folded texts), a fixed number of rows
    // per statement so the prepared statement is reused; the last batch
    // repeats a row, which IN takes once.
    constexpr std::size_t batch = 64;
    // The IN list always has 64 placeholders, so the SQL text is the same for every batch.
    QString marks = QStringLiteral("?");
    for (std::size_t i = 1; i < batch; ++i)
        marks += QStringLiteral(",?");
    const QString sql = QStringLiteral("SELECT ") + info_->columns[c].quoted + QStringLiteral(" FROM ") +
                        info_->quoted + QStringLiteral(" WHERE rowid IN (") + marks +
                        QStringLiteral(") ORDER BY rowid");
    for (std::size_t from = 0; from < rows.size(); from += batch) {
        QVariantList binds;
        for (std::size_t i = 0; i < batch; ++i)
            binds << rows[std::min(from + i, rows.size() - 1)];
        QSqlQuery* q = run(sql, binds);
        if (!q)
            return false;
        bool row = false;
        while (true) {
            // If a step fails mid-batch, false is returned with the error set, and the values
            // already appended stay in *out.
            if (!fetch(q, &row))
                return false;
            if (!row)
                break;
            out->append(fromStored(q->value(0)));
        }
        q->finish();
    }
    return true;
}
