/*
 * Loads and refreshes TableCache columns from a SQLite table. load builds one SELECT that calls
 * the fz_cache_row function once per row and passes it a LoadSink through sqlite3_bind_pointer.
 * cacheRow turns each argument into a Cell and appends it to the columns being read; on a fresh
 * read it records the rowids, otherwise it checks them against those already held. refresh
 * re-reads the noted rows one at a time through refreshRow. checkRowCount drops everything when
 * the count no longer matches. registerFunctions must have run on the connection before load.
 */
#include "platform/db/tablecache.h"

#include "platform/db/tableinfo.h"
#include "platform/db/tablecolumn.h"

#include <sqlite3.h>

#include <QString>

// The table cache's loader from a SQLite file: its cells are SQLite's values
// as they are, read through one SQL function per row.

static_assert(TableCache::Integer == SQLITE_INTEGER && TableCache::Float == SQLITE_FLOAT &&
              TableCache::Text == SQLITE_TEXT && TableCache::Blob == SQLITE_BLOB && TableCache::Null == SQLITE_NULL);

namespace
{

// The Cell borrows from SQLite: text points into the value's own buffer and is valid only during
// this function call. An integer fills both i and d, so 3 gives 3.0; a float fills only d.
TableCache::Cell cellOf(sqlite3_value* v)
{
    TableCache::Cell c;
    c.type = sqlite3_value_type(v);
    if (c.type == SQLITE_NULL)
        return c;
    if (c.type == SQLITE_INTEGER) {
        c.i = sqlite3_value_int64(v);
        c.d = double(c.i);
    } else if (c.type == SQLITE_FLOAT) {
        c.d = sqlite3_value_double(v);
    }
    // Numbers too: a like compares a number as its decimal text.
    c.text = c.type == SQLITE_BLOB ? static_cast<const char*>(sqlite3_value_blob(v))
                                   : reinterpret_cast<const char*>(sqlite3_value_text(v));
    // Taken after the text pointer, so the size is that of the converted text; a number 2.5 has
    // the text "2.5" and the size 3.
    c.size = c.text ? std::size_t(sqlite3_value_bytes(v)) : 0;
    return c;
}

// The same as above, for a column of a stepped statement; the text is valid until the statement
// steps or is finalized.
TableCache::Cell cellOf(sqlite3_stmt* stmt, int i)
{
    TableCache::Cell c;
    c.type = sqlite3_column_type(stmt, i);
    if (c.type == SQLITE_NULL)
        return c;
    if (c.type == SQLITE_INTEGER) {
        c.i = sqlite3_column_int64(stmt, i);
        c.d = double(c.i);
    } else if (c.type == SQLITE_FLOAT) {
        c.d = sqlite3_column_double(stmt, i);
    }
    c.text = c.type == SQLITE_BLOB ? static_cast<const char*>(sqlite3_column_blob(stmt, i))
                                   : reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
    c.size = c.text ? std::size_t(sqlite3_column_bytes(stmt, i)) : 0;
    return c;
}

// Where the rows that SQLite hands to fz_cache_row go.
struct LoadSink {
    std::vector<qint64>* rowids = nullptr;         // filled when reading rows afresh
    const std::vector<qint64>* expected = nullptr; // else the rows already held
    std::vector<TableCache::Column*> columns;
    // Rows handled so far; in checking mode, also the position in expected.
    std::size_t row = 0;
    // Set when a rowid departs from the held ones, so that load re-reads instead of reporting an
    // error.
    bool rowsDiffer = false;
};

// The tag that sqlite3_value_pointer must match; a pointer bound under any other tag reads as
// null.
constexpr const char* sinkType = "fz_cache_sink";

// fz_cache_row(sink, rowid, field...): appends one row to the columns being
// read. Reading through a function spares a call into SQLite per field.
void cacheRow(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    auto* sink = argc >= 2 ? static_cast<LoadSink*>(sqlite3_value_pointer(argv[0], sinkType)) : nullptr;
    // The sink must come first and the rowid second, followed by exactly one argument per column
    // being read.
    if (!sink || std::size_t(argc) != sink->columns.size() + 2) {
        sqlite3_result_error(ctx, "fz_cache_row: no sink", -1);
        return;
    }
    const qint64 rowid = sqlite3_value_int64(argv[1]);
    if (sink->rowids) {
        sink->rowids->push_back(rowid);
    } else if (sink->row >= sink->expected->size() || (*sink->expected)[sink->row] != rowid) {
        sink->rowsDiffer = true;
        sqlite3_result_error(ctx, "fz_cache_row: rows differ", -1);
        return;
    }
    for (std::size_t k = 0; k < sink->columns.size(); ++k)
        sink->columns[k]->append(cellOf(argv[k + 2]));
    ++sink->row;
    // The function's result is never used; the work is in the appends.
    sqlite3_result_null(ctx);
}

// The statement for the SQL text; nullptr with `error` set when it cannot be made.
sqlite3_stmt* prepare(sqlite3* db, const QString& sql, QString* error)
{
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &stmt, nullptr) != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(stmt);
        return nullptr;
    }
    return stmt;
}

// The number of rows, to size the columns before reading them; -1 on an error.
qint64 countRows(sqlite3* db, const TableInfo& info)
{
    // Passes a null error: callers read the reason from sqlite3_errmsg themselves.
    sqlite3_stmt* stmt = prepare(db, QStringLiteral("SELECT count(*) FROM ") + info.quoted, nullptr);
    qint64 n = -1;
    if (stmt && sqlite3_step(stmt) == SQLITE_ROW)
        n = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return n;
}

} // namespace

bool TableCache::registerFunctions(sqlite3* db)
{
    // -1 accepts any number of arguments. SQLITE_DIRECTONLY keeps the function out of triggers and
    // views stored in the file.
    return sqlite3_create_function_v2(db, "fz_cache_row", -1, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr,
                                      &cacheRow, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool TableCache::refresh(sqlite3* db, QString* error)
{
    // With nothing noted, the memo is kept.
    if (changed_.empty())
        return true;
    const std::vector<qint64> rows = takeNoted();
    for (qint64 rowid : rows) {
        // A cache without loaded rows has nothing to patch, so the loop stops.
        if (!rowsLoaded_)
            break;
        if (!refreshRow(db, rowid, error)) {
            // One failed row drops the whole cache rather than leaving it half patched.
            invalidate();
            return false;
        }
    }
    memo_.clear();
    return true;
}

bool TableCache::checkRowCount(sqlite3* db)
{
    if (!rowsLoaded_)
        return true;
    const qint64 n = countRows(db, *info_);
    // A count of -1 never equals a size, so a failed count also invalidates, and returns false.
    if (n != qint64(rowids_.size()))
        invalidate();
    return n >= 0;
}

bool TableCache::refreshRow(sqlite3* db, qint64 rowid, QString* error)
{
    // Indexes of the loaded columns in order. They are selected after rowid, so cell k comes from
    // statement column k + 1.
    std::vector<int> held;
    QString sql = QStringLiteral("SELECT rowid");
    for (std::size_t c = 0; c < columns_.size(); ++c)
        if (columns_[c]) {
            held.push_back(int(c));
            sql += QLatin1Char(',') + info_->columns[int(c)].quoted;
        }
    sql += QStringLiteral(" FROM ") + info_->quoted + QStringLiteral(" WHERE rowid = ?");
    sqlite3_stmt* stmt = prepare(db, sql, error);
    if (!stmt)
        return false;
    sqlite3_bind_int64(stmt, 1, rowid);
    const int rc = sqlite3_step(stmt);
    bool ok = true;
    if (rc == SQLITE_ROW) {
        // The texts stay valid until the statement steps or ends.
        std::vector<Cell> cells;
        for (std::size_t k = 0; k < held.size(); ++k)
            cells.push_back(cellOf(stmt, int(k) + 1));
        // Called while the statement is still on the row, since the cells' texts die at finalize.
        put(rowid, cells.data());
    } else if (rc == SQLITE_DONE) {
        // No row means the row was deleted.
        drop(rowid);
    } else {
        if (error)
            *error = QString::fromUtf8(sqlite3_errmsg(db));
        ok = false;
    }
    sqlite3_finalize(stmt);
    return ok;
}

bool TableCache::load(sqlite3* db, const std::vector<int>& wanted, QString* error)
{
    const int columnCount = int(info_->columns.size());
    if (int(columns_.size()) != columnCount)
        columns_.resize(std::size_t(columnCount));
    const std::vector<int> missing = this->missing(wanted);
    // Everything wanted is already held, so no query runs.
    if (rowsLoaded_ && missing.empty())
        return true;

    QString sql = QStringLiteral("SELECT fz_cache_row(?, rowid");
    for (int c : missing)
        sql += QLatin1Char(',') + info_->columns[c].quoted;
    sql += QStringLiteral(") FROM ") + info_->quoted + QStringLiteral(" ORDER BY rowid");
    const bool fresh = !rowsLoaded_;
    std::size_t rows = rowids_.size();
    // The count sizes the reservations below, so 10,000 rows reserve 10,000 entries in each
    // vector.
    if (fresh) {
        // A table that cannot be counted cannot be read either: one wait
        // for a held file is enough.
        const qint64 counted = countRows(db, *info_);
        if (counted < 0) {
            if (error)
                *error = QString::fromUtf8(sqlite3_errmsg(db));
            return false;
        }
        rows = std::size_t(counted);
    }
    sqlite3_stmt* stmt = prepare(db, sql, error);
    if (!stmt)
        return false;

    std::vector<qint64> freshRows;
    std::vector<std::unique_ptr<Column>> read;
    LoadSink sink;
    if (fresh) {
        freshRows.reserve(rows);
        sink.rowids = &freshRows;
    } else {
        sink.expected = &rowids_;
    }
    // New columns are built aside and moved into columns_ only after success, so a failure leaves
    // the held columns as they were.
    for (std::size_t k = 0; k < missing.size(); ++k) {
        read.push_back(std::make_unique<Column>());
        read.back()->type.reserve(rows);
        read.back()->start.reserve(rows);
        read.back()->size.reserve(rows);
        sink.columns.push_back(read.back().get());
    }
    // No destructor: the sink lives on this stack frame for the whole step loop.
    sqlite3_bind_pointer(stmt, 1, &sink, sinkType, nullptr);
    int rc;
    // Each step calls fz_cache_row, which does the reading; the loop body needs nothing.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    // Taken before finalize, which would otherwise replace the message.
    const QString message = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(stmt);

    // Held rows changed: a rowid differed, or fewer rows came back than are held. Everything is
    // read afresh, both the wanted columns and all those held.
    if (!fresh && (sink.rowsDiffer || (rc == SQLITE_DONE && sink.row != rowids_.size()))) {
        // The rows changed under the held columns: read everything afresh.
        std::vector<int> all = wanted;
        for (int c = 0; c < columnCount; ++c)
            if (columns_[std::size_t(c)])
                all.push_back(c);
        invalidate();
        return load(db, all, error);
    }
    if (rc != SQLITE_DONE) {
        if (error)
            *error = message;
        invalidate();
        return false;
    }
    if (fresh) {
        rowids_ = std::move(freshRows);
        rowsLoaded_ = true;
    }
    for (std::size_t k = 0; k < missing.size(); ++k)
        columns_[std::size_t(missing[k])] = std::move(read[k]);
    memo_.clear();
    return true;
}
