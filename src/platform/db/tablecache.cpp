#include "tablecache.h"

#include "casefold.h"
#include "sqlvalue.h"
#include "tablecolumn.h"

#include <sqlite3.h>

#include <QMetaType>

#include <algorithm>
#include <cmath>
#include <limits>
#include <system_error>
#include <thread>

// ---- the held columns

static_assert(TableCache::Cell().type == SQLITE_NULL);

TableCache::Cell TableCache::Cell::number(qint64 v, const char* decimal, std::size_t size)
{
    Cell c;
    c.type = SQLITE_INTEGER;
    c.i = v;
    c.d = double(v);
    c.text = decimal;
    c.size = size;
    return c;
}

TableCache::Cell TableCache::Cell::string(const char* utf8, std::size_t size)
{
    Cell c;
    c.type = SQLITE_TEXT;
    c.text = utf8;
    c.size = size;
    return c;
}

namespace
{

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
    c.size = c.text ? std::size_t(sqlite3_value_bytes(v)) : 0;
    return c;
}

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
    std::size_t row = 0;
    bool rowsDiffer = false;
};

constexpr const char* sinkType = "fz_cache_sink";

// fz_cache_row(sink, rowid, field...): appends one row to the columns being
// read. Reading through a function spares a call into SQLite per field.
void cacheRow(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    auto* sink = argc >= 2 ? static_cast<LoadSink*>(sqlite3_value_pointer(argv[0], sinkType)) : nullptr;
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
    sqlite3_stmt* stmt = prepare(db, QStringLiteral("SELECT count(*) FROM ") + info.quoted, nullptr);
    qint64 n = -1;
    if (stmt && sqlite3_step(stmt) == SQLITE_ROW)
        n = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return n;
}

} // namespace

// ---- TableCache

TableCache::TableCache(std::shared_ptr<const TableInfo> info) : info_(std::move(info)) {}
TableCache::~TableCache() = default;

bool TableCache::registerFunctions(sqlite3* db)
{
    return sqlite3_create_function_v2(db, "fz_cache_row", -1, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr,
                                      &cacheRow, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::size_t TableCache::heldBytes() const
{
    std::size_t bytes = rowids_.capacity() * sizeof(qint64);
    for (const auto& [key, bits] : memo_)
        bytes += key.capacity() + bits.size() / 8;
    for (const auto& col : columns_)
        if (col)
            bytes += col->text.capacity() + (col->start.capacity() + col->size.capacity()) * 4 +
                     col->type.capacity() + col->ints.capacity() * sizeof(qint64) +
                     col->reals.capacity() * sizeof(double);
    for (const auto& col : columns_)
        if (col)
            for (const auto& [r, folded] : col->grown)
                bytes += folded.capacity() + sizeof(r);
    return bytes;
}

void TableCache::invalidate()
{
    rowsLoaded_ = false;
    rowids_.clear();
    rowids_.shrink_to_fit();
    columns_.clear();
    changed_.clear();
    memo_.clear();
}

void TableCache::noteChange(qint64 rowid)
{
    if (!rowsLoaded_)
        return;
    memo_.clear();
    // Past a few thousand changes reading the table again is cheaper.
    if (changed_.size() >= 4096) {
        invalidate();
        return;
    }
    changed_.push_back(rowid);
}

std::vector<qint64> TableCache::takeNoted()
{
    std::vector<qint64> rows = std::move(changed_);
    changed_.clear();
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

bool TableCache::refresh(sqlite3* db, QString* error)
{
    if (changed_.empty())
        return true;
    const std::vector<qint64> rows = takeNoted();
    for (qint64 rowid : rows) {
        if (!rowsLoaded_)
            break;
        if (!refreshRow(db, rowid, error)) {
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
    if (n != qint64(rowids_.size()))
        invalidate();
    return n >= 0;
}

bool TableCache::refreshRow(sqlite3* db, qint64 rowid, QString* error)
{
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
        put(rowid, cells.data());
    } else if (rc == SQLITE_DONE) {
        drop(rowid);
    } else {
        if (error)
            *error = QString::fromUtf8(sqlite3_errmsg(db));
        ok = false;
    }
    sqlite3_finalize(stmt);
    return ok;
}

void TableCache::put(qint64 rowid, const Cell* cells)
{
    if (!rowsLoaded_)
        return;
    memo_.clear();
    const std::vector<int> columns = held();
    const auto at = std::lower_bound(rowids_.begin(), rowids_.end(), rowid);
    const std::size_t r = std::size_t(at - rowids_.begin());
    const bool heldRow = at != rowids_.end() && *at == rowid;
    if (heldRow) {
        for (std::size_t k = 0; k < columns.size(); ++k)
            columns_[std::size_t(columns[k])]->replace(r, cells[k]);
    } else if (at == rowids_.end()) {
        rowids_.push_back(rowid);
        for (std::size_t k = 0; k < columns.size(); ++k)
            columns_[std::size_t(columns[k])]->append(cells[k]);
    } else {
        invalidate(); // a row added between others: read the table again
    }
}

void TableCache::drop(qint64 rowid)
{
    if (!rowsLoaded_)
        return;
    memo_.clear();
    const auto at = std::lower_bound(rowids_.begin(), rowids_.end(), rowid);
    if (at == rowids_.end() || *at != rowid)
        return;
    const std::size_t r = std::size_t(at - rowids_.begin());
    rowids_.erase(at);
    for (int c : held())
        columns_[std::size_t(c)]->erase(r);
}

std::vector<int> TableCache::held() const
{
    std::vector<int> out;
    for (std::size_t c = 0; c < columns_.size(); ++c)
        if (columns_[c])
            out.push_back(int(c));
    return out;
}

std::vector<int> TableCache::missing(const std::vector<int>& wanted) const
{
    std::vector<int> out;
    const int columnCount = int(info_->columns.size());
    for (int c : wanted)
        if (c >= 0 && c < columnCount &&
            (!rowsLoaded_ || std::size_t(c) >= columns_.size() || !columns_[std::size_t(c)]) &&
            std::find(out.begin(), out.end(), c) == out.end())
            out.push_back(c);
    return out;
}

bool TableCache::take(const std::vector<int>& columns, std::vector<qint64> rowids, const CellAt& cell)
{
    if (rowsLoaded_ && rowids != rowids_) {
        invalidate();
        return false;
    }
    columns_.resize(std::size_t(info_->columns.size()));
    std::vector<std::unique_ptr<Column>> made(columns.size());
    const auto fold = [&](std::size_t k) {
        auto col = std::make_unique<Column>();
        col->type.reserve(rowids.size());
        col->start.reserve(rowids.size());
        col->size.reserve(rowids.size());
        for (std::size_t r = 0; r < rowids.size(); ++r)
            col->append(cell(r, k));
        made[k] = std::move(col);
    };
    // The columns of a large table are folded side by side; a thread that
    // cannot be started leaves its column to this one.
    constexpr std::size_t sideBySide = 20000;
    std::vector<std::thread> others;
    std::size_t k = 1;
    if (rowids.size() >= sideBySide)
        for (; k < columns.size(); ++k) {
            try {
                others.emplace_back(fold, k);
            } catch (const std::system_error&) {
                break;
            }
        }
    for (std::size_t j = 0; j < columns.size(); ++j)
        if (j == 0 || j >= k)
            fold(j);
    for (std::thread& t : others)
        t.join();
    for (std::size_t j = 0; j < columns.size(); ++j)
        columns_[std::size_t(columns[j])] = std::move(made[j]);
    if (!rowsLoaded_) {
        rowids_ = std::move(rowids);
        rowsLoaded_ = true;
    }
    memo_.clear();
    return true;
}

bool TableCache::load(sqlite3* db, const std::vector<int>& wanted, QString* error)
{
    const int columnCount = int(info_->columns.size());
    if (int(columns_.size()) != columnCount)
        columns_.resize(std::size_t(columnCount));
    const std::vector<int> missing = this->missing(wanted);
    if (rowsLoaded_ && missing.empty())
        return true;

    QString sql = QStringLiteral("SELECT fz_cache_row(?, rowid");
    for (int c : missing)
        sql += QLatin1Char(',') + info_->columns[c].quoted;
    sql += QStringLiteral(") FROM ") + info_->quoted + QStringLiteral(" ORDER BY rowid");
    const bool fresh = !rowsLoaded_;
    std::size_t rows = rowids_.size();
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
    for (std::size_t k = 0; k < missing.size(); ++k) {
        read.push_back(std::make_unique<Column>());
        read.back()->type.reserve(rows);
        read.back()->start.reserve(rows);
        read.back()->size.reserve(rows);
        sink.columns.push_back(read.back().get());
    }
    sqlite3_bind_pointer(stmt, 1, &sink, sinkType, nullptr);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    const QString message = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(stmt);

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
