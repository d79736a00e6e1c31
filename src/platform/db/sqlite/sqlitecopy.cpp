// The SQLite engine's whole-table work: rows read in one pass, and a table's
// rows replaced by copies of another set's, inside the engine.

#include "sqliteset.h"
#include "statement.h"

#include "platform/db/sqlvalue.h"

#include <QUrl>

#include <algorithm>
#include <utility>
#include <vector>

// Binds a value in its stored form. A QString goes straight in as UTF-8; anything else goes
// through toStored and is bound by type, with an invalid result bound as NULL. SQLITE_TRANSIENT
// makes SQLite copy the bytes, because the QByteArray dies on return.
int bindStored(sqlite3_stmt* st, int index, const QVariant& value)
{
    // A text, the most common value, without a round through QVariant's
    // conversions; a null QString is the empty text (toStored()).
    if (value.typeId() == QMetaType::QString) {
        const QByteArray text = static_cast<const QString*>(value.constData())->toUtf8();
        // A null QString gives a null QByteArray; binding "" with size 0 keeps it an empty text,
        // not NULL.
        return sqlite3_bind_text(st, index, text.isNull() ? "" : text.constData(), int(text.size()),
                                 SQLITE_TRANSIENT);
    }
    const QVariant v = toStored(value);
    if (!v.isValid())
        return sqlite3_bind_null(st, index);
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        // Bool binds as 1 or 0.
        return sqlite3_bind_int64(st, index, v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(st, index, v.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = v.toByteArray();
        return sqlite3_bind_blob(st, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    default: {
        // In the file's own encoding: SQLite's conversion of UTF-16 is slower than Qt's.
        const QByteArray text = v.toString().toUtf8();
        return sqlite3_bind_text(st, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    }
}

// Maps SQLite's storage class to a QVariant; NULL gives an invalid QVariant.
QVariant columnValue(sqlite3_stmt* st, int column)
{
    switch (sqlite3_column_type(st, column)) {
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_column_int64(st, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(st, column);
    case SQLITE_TEXT: {
        const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(st, column));
        return QString::fromUtf16(text, sqlite3_column_bytes16(st, column) / int(sizeof(char16_t)));
    }
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(st, column)),
                          sqlite3_column_bytes(st, column));
    default:
        return QVariant();
    }
}

Attach attachReadOnly(sqlite3* db, const QString& path)
{
    Statement attach;
    // The path as a file: URL, so that spaces and non-ASCII characters survive, and mode=ro, so
    // the attachment cannot write the source.
    const QString uri = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=ro");
    if (!attach.prepare(db, QStringLiteral("ATTACH DATABASE ? AS fz_source")))
        return Attach::NotPrepared;
    bindStored(attach.st, 1, uri);
    // The three outcomes let callers tell a statement that failed to prepare apart from a file
    // that failed to open.
    return sqlite3_step(attach.st) == SQLITE_DONE ? Attach::Done : Attach::Failed;
}

// ---- rows in one pass

bool SqliteSet::visitRows(const SetRows& set, const QVector<int>& columns, const QVector<db::Bookmark>* only,
                          const Visit& visit) const
{
    // The texts are read in place, without a QVariant per field.
    QString sql = QStringLiteral("SELECT rowid");
    // rowid comes first, so requested column i is statement column i + 1.
    for (const int c : columns)
        sql += QStringLiteral(", ") + info_->columns[c].quoted;
    // With only, the statement fetches one rowid per run; otherwise it reads the whole table in
    // rowid order.
    sql += QStringLiteral(" FROM ") + info_->quoted +
           (only ? QStringLiteral(" WHERE rowid = ?") : QStringLiteral(" ORDER BY rowid"));
    sqlite3* db = conn_->handle();
    Statement q;
    if (!q.prepare(db, sql))
        return fail(readErrorText(sqlite3_extended_errcode(db)));
    // Sorted and deduplicated, so each bookmark is visited once, in ascending order: {7, 3, 7}
    // gives 3 and then 7.
    std::vector<db::Bookmark> chosen;
    if (only) {
        chosen.assign(only->begin(), only->end());
        std::sort(chosen.begin(), chosen.end());
        chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    }
    const int n = int(columns.size());
    // At least one slot, so row.data() is valid even with no columns.
    std::vector<QStringView> row(std::size_t(std::max(n, 1)));
    // Each text made from the file's UTF-8 by Qt, whose conversion is faster
    // than SQLite's own to UTF-16; the buffers are reused row after row.
    std::vector<QString> texts(std::size_t(std::max(n, 1)));
    auto stepThrough = [&] {
        int rc = SQLITE_OK;
        while ((rc = sqlite3_step(q.st)) == SQLITE_ROW) {
            // Rows outside the set are skipped here, after they are read.
            if (!set.isMember(sqlite3_column_int64(q.st, 0)))
                continue;
            for (int i = 0; i < n; ++i) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(q.st, i + 1));
                QString& t = texts[std::size_t(i)];
                // NULL gives a null view and an empty text gives an empty non-null view, so the
                // visitor can tell NULL from ''.
                if (!text) {
                    row[std::size_t(i)] = QStringView();
                    continue;
                }
                t = QString::fromUtf8(text, sqlite3_column_bytes(q.st, i + 1));
                row[std::size_t(i)] = t.isNull() ? QStringView(u"", 0) : QStringView(t);
            }
            // The views point into texts, and stay valid only until the next row is read.
            visit(row.data());
        }
        return rc == SQLITE_DONE;
    };
    if (!only)
        return stepThrough() || fail(readErrorText(sqlite3_extended_errcode(db)));
    for (const db::Bookmark r : chosen) {
        // Reset before each rebind. A bookmark with no row yields no visit and is not an error.
        sqlite3_reset(q.st);
        sqlite3_bind_int64(q.st, 1, r);
        if (!stepThrough())
            return fail(readErrorText(sqlite3_extended_errcode(db)));
    }
    return true;
}

// Appends each member row with its rowid in marks. If a step fails, rows and marks are cleared, so
// the caller never sees a partial read.
bool SqliteSet::readRows(const SetRows& set, const QVector<int>& columns, db::Rows& rows,
                         QVector<db::Bookmark>* marks) const
{
    QStringList quoted{QStringLiteral("rowid")};
    for (const int c : columns)
        quoted << info_->columns[c].quoted;
    QVariantList binds;
    const QString sql = QStringLiteral("SELECT ") + quoted.join(QLatin1Char(',')) + QStringLiteral(" FROM ") +
                        info_->quoted + QStringLiteral(" WHERE ") + membership(set, binds) +
                        QStringLiteral(" ORDER BY rowid");
    sqlite3* db = conn_->handle();
    Statement q;
    if (!q.prepare(db, sql))
        return fail(readErrorText(sqlite3_extended_errcode(db)));
    for (int i = 0; i < binds.size(); ++i)
        bindStored(q.st, i + 1, binds[i]);
    const int n = int(columns.size());
    int rc;
    while ((rc = sqlite3_step(q.st)) == SQLITE_ROW) {
        if (marks)
            marks->append(sqlite3_column_int64(q.st, 0));
        QVector<QVariant> row(n);
        for (int c = 0; c < n; ++c)
            row[c] = columnValue(q.st, c + 1);
        rows.append(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        rows.clear();
        if (marks)
            marks->clear();
        return fail(readErrorText(sqlite3_extended_errcode(db)));
    }
    return true;
}

// ---- copies

void SqliteSet::copiedColumns(const SqliteSet& source, const db::Copied& columns, QString* insert,
                              QString* read) const
{
    QStringList target, from;
    // target[i] is paired with source[i]. insert becomes " (a,b) SELECT " and read becomes "x,y",
    // which callers join with a FROM clause.
    for (int i = 0; i < columns.target.size(); ++i) {
        target << info_->columns[columns.target[i]].quoted;
        from << source.info_->columns[columns.source[i]].quoted;
    }
    *insert = QStringLiteral(" (") + target.join(QLatin1Char(',')) + QStringLiteral(") SELECT ");
    *read = from.join(QLatin1Char(','));
}

bool SqliteSet::attachSource(const SqliteSet& source, const std::function<QString(int code)>& failureText,
                             QString* table)
{
    // On the same connection the source is read as main.<table>, and no attach is needed.
    const bool sameFile = source.conn_ == conn_;
    *table = (sameFile ? QStringLiteral("main.") : QStringLiteral("fz_source.")) + source.info_->quoted;
    if (sameFile)
        return true;
    sqlite3* db = conn_->handle();
    // A transaction that copies from it attached it before it began
    // (SQLite attaches no file inside a transaction).
    if (!conn_->transactionSource().isEmpty()) {
        if (conn_->transactionSource() != source.conn_->path())
            return fail(failureText(SQLITE_ERROR));
        // Every page of the table read through the attachment before the
        // copy writes (a count walks them without decoding a row): a read
        // that fails then is the source's, named so (within the copy,
        // SQLite does not tell which file failed), and the copy finds the
        // pages read.
        Statement read;
        if (read.prepare(db,
                         QStringLiteral("SELECT count(*) FROM ") + *table + QStringLiteral(" NOT INDEXED"))) {
            int rc;
            while ((rc = sqlite3_step(read.st)) == SQLITE_ROW) {
            }
            if (rc == SQLITE_DONE)
                return true;
        }
        return fail(source.readErrorText(sqlite3_extended_errcode(db)));
    }
    switch (attachReadOnly(db, source.conn_->path())) {
    case Attach::Done:
        return true;
    case Attach::NotPrepared:
        // A statement that could not be prepared is this file's failure; a failed open goes to the
        // caller's failureText.
        return fail(writeErrorText(sqlite3_extended_errcode(db), false));
    case Attach::Failed:
        break;
    }
    return fail(failureText(sqlite3_extended_errcode(db)));
}

bool SqliteSet::rowsReadable(const SetRows& set, const QString& columns) const
{
    sqlite3* db = conn_->handle();
    QVariantList binds;
    Statement read;
    if (read.prepare(db, QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + info_->quoted +
                             QStringLiteral(" WHERE ") + membership(set, binds))) {
        for (int i = 0; i < binds.size(); ++i)
            bindStored(read.st, i + 1, binds[i]);
        int rc;
        while ((rc = sqlite3_step(read.st)) == SQLITE_ROW) {
        }
        if (rc == SQLITE_DONE)
            return true;
    }
    return fail(readErrorText(sqlite3_extended_errcode(db)));
}

// Detaches only what attachSource attached itself: a different connection, with no transaction
// source.
void SqliteSet::detachSource(const SqliteSet& source)
{
    if (source.conn_ != conn_ && conn_->transactionSource().isEmpty())
        sqlite3_exec(conn_->handle(), "DETACH DATABASE fz_source", nullptr, nullptr, nullptr);
}

// Empties this table and fills it again in one transaction, or in a savepoint inside an open one.
// The order is: delete, prepare insert, addRow until more() is false, after, read the highest
// rowid into last, commit. leave runs exactly once, on success or on failure.
bool SqliteSet::replaceRows(const QString& insertSql, const std::function<bool()>& more,
                            const std::function<QString(sqlite3_stmt*)>& addRow,
                            const std::function<void()>& leave, std::optional<qint64>* last,
                            std::function<QString(int code)> failureText, const std::function<QString()>& after)
{
    sqlite3* db = conn_->handle();
    if (!failureText)
        failureText = [this](int code) { return writeErrorText(code, false); };
    auto sqliteFailure = [&] { return failureText(sqlite3_extended_errcode(db)); };
    // Inside a click's transaction, a savepoint of its own.
    const bool nested = !sqlite3_get_autocommit(db);
    auto failWith = [&](bool begun, const QString& text) {
        // The outer transaction goes on after the savepoint is undone, so the connection's cached
        // state is marked stale.
        if (begun && nested) {
            sqlite3_exec(db, "ROLLBACK TO fz_replace; RELEASE fz_replace", nullptr, nullptr, nullptr);
            conn_->markAllStale();
        } else if (begun) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        leave();
        return fail(text);
    };
    if (sqlite3_exec(db, nested ? "SAVEPOINT fz_replace" : "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) !=
        SQLITE_OK)
        return failWith(false, sqliteFailure());
    {
        Statement remove, insert;
        if (!remove.prepare(db, QStringLiteral("DELETE FROM main.") + info_->quoted) ||
            sqlite3_step(remove.st) != SQLITE_DONE)
            return failWith(true, sqliteFailure());
        // A whole-table delete reaches no hook.
        conn_->noteUnhookedRemovals();
        if (!insert.prepare(db, insertSql))
            return failWith(true, sqliteFailure());
        while (more()) {
            if (const QString failure = addRow(insert.st); !failure.isEmpty())
                return failWith(true, failure);
            // Reset so the next addRow binds and steps afresh.
            sqlite3_reset(insert.st);
        }
    }
    if (after) {
        if (const QString failure = after(); !failure.isEmpty())
            return failWith(true, failure);
    }
    // The table was emptied first, so every row it holds now is new.
    {
        Statement added;
        if (!added.prepare(db, QStringLiteral("SELECT max(rowid) FROM main.") + info_->quoted) ||
            sqlite3_step(added.st) != SQLITE_ROW)
            return failWith(true, sqliteFailure());
        last->reset();
        // An empty result leaves last unset; for example, a copy of no rows.
        if (sqlite3_column_type(added.st, 0) != SQLITE_NULL)
            *last = sqlite3_column_int64(added.st, 0);
    }
    if (sqlite3_exec(db, nested ? "RELEASE fz_replace" : "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return failWith(true, sqliteFailure());
    leave();
    return true;
}

bool SqliteSet::replaceFrom(const db::SetEngine& from, const QVector<db::Bookmark>& marks,
                            const db::Copied& columns, std::optional<qint64>* last)
{
    const auto& source = static_cast<const SqliteSet&>(from);
    QString insert, read, table;
    copiedColumns(source, columns, &insert, &read);
    auto sourceFailure = [&](int code) { return source.writeErrorText(code, false); };
    if (!attachSource(source, sourceFailure, &table))
        return false;
    sqlite3* db = conn_->handle();
    // Index of the next bookmark. The rows are inserted in the order of marks, one INSERT…SELECT
    // each.
    qsizetype next = 0;
    return replaceRows(
        QStringLiteral("INSERT INTO main.") + info_->quoted + insert + read + QStringLiteral(" FROM ") +
            table + QStringLiteral(" WHERE rowid = ?"),
        [&] { return next < marks.size(); },
        [&](sqlite3_stmt* copy) {
            sqlite3_bind_int64(copy, 1, marks[next++]);
            if (sqlite3_step(copy) != SQLITE_DONE)
                return writeErrorText(sqlite3_extended_errcode(db), false);
            // A source row that is gone would leave the copy short.
            if (sqlite3_changes(db) != 1)
                return source.goneText();
            return QString();
        },
        [&] { detachSource(source); }, last);
}

bool SqliteSet::replaceRanked(const db::SetEngine& from, const SetRows& sourceRows,
                              const db::RankedRows& which, int ranked, const db::Copied& columns,
                              std::optional<qint64>* last)
{
    const auto& source = static_cast<const SqliteSet&>(from);
    QString insert, read;
    copiedColumns(source, columns, &insert, &read);
    // A failure while both files are in use: the source's when its rows
    // cannot be read on their own, this file's otherwise.
    auto failureText = [&](int code) {
        // On failure the source's rows are re-read alone. If they read, the failure is blamed on
        // this file; otherwise on the source's read error.
        return source.rowsReadable(sourceRows, read) ? writeErrorText(code, false) : source.error;
    };
    // Only the source is opened by the attach.
    auto attachFailure = [&](int code) {
        // The low byte is the primary result code. Only the source is opened by the attach, so
        // CANTOPEN is the source's.
        return (code & 0xff) == SQLITE_CANTOPEN ? source.readErrorText(code) : failureText(code);
    };
    QString table;
    if (!attachSource(source, attachFailure, &table))
        return false;
    sqlite3* db = conn_->handle();

    QVariantList binds;
    const QString rows =
        QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ") + source.membership(sourceRows, binds);
    // The rank of a row taken is computed again for the sort: cheaper than
    // carrying every row through a subquery.
    const QString rank =
        QStringLiteral("fz_rank(") + source.info_->columns[ranked].quoted + QStringLiteral(", ?)");
    const QString copy = QStringLiteral("INSERT INTO main.") + info_->quoted + insert + read + rows +
                         QStringLiteral(" AND ") + rank + QStringLiteral(" BETWEEN ? AND ? ORDER BY ") +
                         rank + QStringLiteral(" DESC, rowid");
    // The whole copy is a single statement, so more() is true exactly once.
    bool once = true;
    return replaceRows(
        copy, [&] { return std::exchange(once, false); },
        [&](sqlite3_stmt* st) {
            int i = 0;
            // Binding follows the placeholders: the membership values, then the rank pointer, the
            // lowest and highest ranks, then the rank pointer again for ORDER BY.
            for (const QVariant& bind : std::as_const(binds))
                bindStored(st, ++i, bind);
            auto* rankPointer = const_cast<db::Rank*>(&which.rank);
            sqlite3_bind_pointer(st, ++i, rankPointer, rankPointerType, nullptr);
            sqlite3_bind_int64(st, ++i, which.lowest);
            sqlite3_bind_int64(st, ++i, which.highest);
            sqlite3_bind_pointer(st, ++i, rankPointer, rankPointerType, nullptr);
            if (sqlite3_step(st) != SQLITE_DONE)
                return failureText(sqlite3_extended_errcode(db));
            return QString();
        },
        [&] { detachSource(source); }, last, failureText);
}

bool SqliteSet::refill(const QVector<int>& columns, const db::RowSource& next, qint64 nextKey,
                       std::optional<qint64>* last)
{
    QStringList names, marks;
    for (const int c : columns) {
        names << info_->columns[c].quoted;
        marks << QStringLiteral("?");
    }
    sqlite3* db = conn_->handle();
    QVector<QVariant> values(columns.size());
    // An AUTOINCREMENT key's counter (sqlite_sequence) never goes back.
    auto raiseCounter = [&]() -> QString {
        // Runs after the inserts and before commit. The counter becomes max(seq, nextKey - 1), so
        // with nextKey 101 and seq 40 it becomes 100, and the next AUTOINCREMENT row gets 101.
        // When the table has no counter row yet, one is inserted.
        if (nextKey <= 0)
            return QString();
        Statement raise, add;
        if (!raise.prepare(db, QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = ?")))
            return writeErrorText(sqlite3_extended_errcode(db), false);
        sqlite3_bind_int64(raise.st, 1, nextKey - 1);
        bindStored(raise.st, 2, info_->name);
        if (sqlite3_step(raise.st) != SQLITE_DONE)
            return writeErrorText(sqlite3_extended_errcode(db), false);
        if (sqlite3_changes(db) > 0)
            return QString();
        if (!add.prepare(db, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)")))
            return writeErrorText(sqlite3_extended_errcode(db), false);
        bindStored(add.st, 1, info_->name);
        sqlite3_bind_int64(add.st, 2, nextKey - 1);
        return sqlite3_step(add.st) == SQLITE_DONE ? QString()
                                                   : writeErrorText(sqlite3_extended_errcode(db), false);
    };
    return replaceRows(
        QStringLiteral("INSERT INTO main.") + info_->quoted + QStringLiteral(" (") +
            names.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) +
            QLatin1Char(')'),
        [&] { return next(values.data()); },
        [&](sqlite3_stmt* insert) {
            for (int i = 0; i < values.size(); ++i)
                bindStored(insert, i + 1, values[i]);
            return sqlite3_step(insert) == SQLITE_DONE ? QString()
                                                       : writeErrorText(sqlite3_extended_errcode(db), false);
        },
        [] {}, last, {}, raiseCounter);
}
