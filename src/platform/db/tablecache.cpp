/*
 * Holds chosen columns of one table in memory, row by row in ascending rowid order, alongside
 * memoised bit sets. take() fills columns from a reader callback, folding large tables on several
 * threads, and sets the row list on the first load. After that, put(), drop() and noteChange()
 * keep the held rows in step with writes, and each of them clears memo_. When the held rows cannot
 * be patched in place, invalidate() empties everything so that the next load reads the table
 * again.
 */
#include "tablecache.h"

#include "casefold.h"
#include "sqlvalue.h"
#include "tablecolumn.h"

#include <QMetaType>

#include <algorithm>
#include <cmath>
#include <limits>
#include <system_error>
#include <thread>

// ---- the held columns

TableCache::Cell TableCache::Cell::number(qint64 v, const char* decimal, std::size_t size)
{
    // A whole number keeps both an integer and a double form, plus its decimal text.
    Cell c;
    c.type = Integer;
    c.i = v;
    c.d = double(v);
    c.text = decimal;
    c.size = size;
    return c;
}

TableCache::Cell TableCache::Cell::string(const char* utf8, std::size_t size)
{
    Cell c;
    c.type = Text;
    c.text = utf8;
    c.size = size;
    return c;
}

// ---- TableCache

TableCache::TableCache(std::shared_ptr<const TableInfo> info) : info_(std::move(info)) {}
TableCache::~TableCache() = default;

std::size_t TableCache::heldBytes() const
{
    // This is an estimate: start and size entries count 4 bytes each, and bit sets count one bit
    // per row. Map node overheads are not counted.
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
    // Before the first load there is nothing to patch.
    if (!rowsLoaded_)
        return;
    memo_.clear();
    // Past a few thousand changes reading the table again is cheaper.
    if (changed_.size() >= 4096) {
        invalidate();
        return;
    }
    // Repeats are allowed here; takeNoted() removes them.
    changed_.push_back(rowid);
}

std::vector<qint64> TableCache::takeNoted()
{
    std::vector<qint64> rows = std::move(changed_);
    changed_.clear();
    // For example, noted 7, 3, 7 comes back as 3, 7.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void TableCache::put(qint64 rowid, const Cell* cells)
{
    if (!rowsLoaded_)
        return;
    memo_.clear();
    // `cells` holds one cell per held column, in the ascending order that held() lists them.
    const std::vector<int> columns = held();
    // rowids_ stays sorted. With [2, 5, 9], putting 5 replaces that row's cells, putting 12
    // appends a row, and putting 7 drops the whole cache.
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
    // A rowid that is not held is ignored.
    if (at == rowids_.end() || *at != rowid)
        return;
    const std::size_t r = std::size_t(at - rowids_.begin());
    rowids_.erase(at);
    // Removing index r from each held column keeps the columns aligned with rowids_.
    for (int c : held())
        columns_[std::size_t(c)]->erase(r);
}

void TableCache::keepOnly(const std::vector<int>& kept)
{
    for (std::size_t c = 0; c < columns_.size(); ++c)
        if (columns_[c] && std::find(kept.begin(), kept.end(), int(c)) == kept.end()) {
            columns_[c].reset();
            memo_.clear();
        }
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
    // Columns out of range and repeated columns are skipped; before the first load, every wanted
    // column counts as missing.
    for (int c : wanted)
        if (c >= 0 && c < columnCount &&
            (!rowsLoaded_ || std::size_t(c) >= columns_.size() || !columns_[std::size_t(c)]) &&
            std::find(out.begin(), out.end(), c) == out.end())
            out.push_back(c);
    return out;
}

bool TableCache::take(const std::vector<int>& columns, std::vector<qint64> rowids, const CellAt& cell)
{
    // A later load must bring exactly the held rows; otherwise the cache is dropped and false is
    // returned.
    if (rowsLoaded_ && rowids != rowids_) {
        invalidate();
        return false;
    }
    columns_.resize(std::size_t(info_->columns.size()));
    // A large table's columns are folded side by side, each in stretches of
    // rows side by side too while there are fewer columns than cores; a
    // thread that cannot be started leaves its stretch to this one.
    constexpr std::size_t sideBySide = 20000;
    const std::size_t n = rowids.size();
    std::size_t stretches = 1;
    if (n >= sideBySide && !columns.empty()) {
        // hardware_concurrency() may report 0, hence the floor of 2. For example, 100000 rows, 8
        // cores and 2 columns give clamp(4, 1, 5) = 4 stretches, that is, 8 tasks.
        const std::size_t cores = std::max(2u, std::thread::hardware_concurrency());
        stretches = std::clamp<std::size_t>(cores / columns.size(), 1, n / sideBySide);
    }
    std::vector<std::unique_ptr<Column>> parts(columns.size() * stretches);
    const auto fold = [&](std::size_t task) {
        const std::size_t k = task / stretches, part = task % stretches;
        // With n = 100000 and 4 stretches, part 1 covers rows 25000 up to 50000.
        const std::size_t from = n * part / stretches, to = n * (part + 1) / stretches;
        auto col = std::make_unique<Column>();
        col->type.reserve(to - from);
        col->start.reserve(to - from);
        col->size.reserve(to - from);
        for (std::size_t r = from; r < to; ++r)
            col->append(cell(r, k));
        parts[task] = std::move(col);
    };
    std::vector<std::thread> others;
    // Task 0 always stays on this thread; later tasks are offered to new threads until one fails
    // to start.
    std::size_t task = 1;
    if (n >= sideBySide)
        for (; task < parts.size(); ++task) {
            try {
                others.emplace_back(fold, task);
            } catch (const std::system_error&) {
                break;
            }
        }
    // This thread folds task 0 and every task that no thread took.
    for (std::size_t j = 0; j < parts.size(); ++j)
        if (j == 0 || j >= task)
            fold(j);
    for (std::thread& t : others)
        t.join();
    std::vector<std::unique_ptr<Column>> made(columns.size());
    for (std::size_t k = 0; k < columns.size(); ++k) {
        // A column's stretches are joined in row order.
        made[k] = std::move(parts[k * stretches]);
        for (std::size_t part = 1; part < stretches; ++part)
            made[k]->appendAll(*parts[k * stretches + part]);
    }
    for (std::size_t j = 0; j < columns.size(); ++j)
        columns_[std::size_t(columns[j])] = std::move(made[j]);
    // The row list is set only on the first load; later loads were checked above against it.
    if (!rowsLoaded_) {
        rowids_ = std::move(rowids);
        rowsLoaded_ = true;
    }
    memo_.clear();
    return true;
}
