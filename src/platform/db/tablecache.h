#pragma once

#include "criteria.h"
#include "setrows.h"
#include "tableinfo.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

// One bit per cached row.
class RowBits
{
public:
    RowBits() = default;
    explicit RowBits(std::size_t rows) : rows_(rows), words_((rows + 63) / 64, 0) {}
    std::size_t size() const { return rows_; }
    void set(std::size_t i) { words_[i >> 6] |= std::uint64_t(1) << (i & 63); }
    bool test(std::size_t i) const { return (words_[i >> 6] >> (i & 63)) & 1; }
    // The first set bit at or after `from` (forward) or at or before `from`
    // (backward); npos when none.
    std::size_t nextSet(std::size_t from) const;
    std::size_t previousSet(std::size_t from) const;
    // Set bits below `end`.
    std::size_t countBelow(std::size_t end) const;
    RowBits& operator&=(const RowBits& o);
    RowBits& operator|=(const RowBits& o);
    static constexpr std::size_t npos = std::size_t(-1);

private:
    std::size_t rows_ = 0;
    std::vector<std::uint64_t> words_;
};

// The searched fields of one table held in memory, folded for case-blind
// comparison, so that a find or a count over the whole table is a scan of
// contiguous memory instead of a call into SQLite per row and field.
//
// The connection keeps it current: rows this connection changes are read
// again one by one (refresh), anything else that may have changed the table
// drops it whole (invalidate) and it is read again on the next find.
class TableCache
{
public:
    explicit TableCache(std::shared_ptr<const TableInfo> info);
    ~TableCache();

    const TableInfo& info() const { return *info_; }
    const std::shared_ptr<const TableInfo>& sharedInfo() const { return info_; }

    void invalidate();
    // A row this connection inserted, changed or deleted.
    void noteChange(qint64 rowid);
    // The rows noted since the last call, ascending, each once.
    std::vector<qint64> takeNoted();
    bool hasNoted() const { return !changed_.empty(); }
    // Reads the noted rows again. False with `error` set on an SQLite error
    // (the cache is then dropped).
    bool refresh(sqlite3* db, QString* error);

    // Drops the held rows when their number differs from the table's;
    // false, with the rows dropped, when the table could not be counted.
    [[nodiscard]] bool checkRowCount(sqlite3* db);
    // The connection's count of changes that may have removed rows unseen
    // (Connection::noteUnhookedRemovals) when the rows were last counted.
    long long checkedChanges() const { return checkedChanges_; }
    void setCheckedChanges(long long total) { checkedChanges_ = total; }

    // Reads the table's rows with the given columns unless they are held
    // already. False with `error` set on an SQLite error.
    bool load(sqlite3* db, const std::vector<int>& columns, QString* error);

    // Rowids of the held rows, ascending.
    const std::vector<qint64>& rowids() const { return rowids_; }

    // The rows that match `node`; every field of it must be loaded. The last
    // few results are kept for repeated finds with the same criteria, until a
    // row changes.
    const RowBits& matches(const Criteria::Node* node);

    // Bytes the held rows take.
    std::size_t heldBytes() const;

    // Registers the SQL function that load() reads rows through.
    static bool registerFunctions(sqlite3* db);

    // A field's value as the cache takes it: no value, a whole number with
    // its decimal text (a like compares that), or a text. The bytes are
    // folded as they are taken; they need to live only for the call.
    // A cell's kind; the numbers are SQLite's type codes, so its loader
    // takes them as they come.
    enum Type : int { Integer = 1, Float = 2, Text = 3, Blob = 4, Null = 5 };
    struct Cell {
        int type = Null;
        qint64 i = 0;
        double d = 0;
        const char* text = nullptr;
        std::size_t size = 0;
        static Cell none() { return {}; }
        static Cell number(qint64 v, const char* decimal, std::size_t size);
        static Cell string(const char* utf8, std::size_t size);
    };
    // The cell of `column` of the row at `row` of what an engine read.
    using CellAt = std::function<Cell(std::size_t row, std::size_t column)>;

    // Rows read by an engine without SQLite (a server). Whether the rows are held.
    bool loaded() const { return rowsLoaded_; }
    // Of `wanted`, the columns not held (all of them while no rows are held).
    std::vector<int> missing(const std::vector<int>& wanted) const;
    // The columns held, in their order in the table.
    std::vector<int> held() const;
    // Takes the rows `rowids` (ascending) with `columns`: all rows afresh
    // while none are held, else more columns of the held rows, which must be
    // the same rows (false, with nothing held, when they are not).
    bool take(const std::vector<int>& columns, std::vector<qint64> rowids, const CellAt& cell);
    // One row read again, its cells in the order of held(). A new row
    // between held ones drops everything (read whole again).
    void put(qint64 rowid, const Cell* cells);
    // A row that is gone.
    void drop(qint64 rowid);
    // Lets go of the held columns not in `kept`: read whole when next wanted.
    void keepOnly(const std::vector<int>& kept);

    struct Column;

private:
    // Rows where the criteria is true or false; neither: unknown. The false
    // rows are found only where a Not above needs them.
    struct Truth {
        RowBits yes, no;
        bool withNo = true;
        Truth(std::size_t rows, bool wantNo) : yes(rows), no(wantNo ? rows : 0), withNo(wantNo) {}
        void put(std::size_t row, bool value)
        {
            if (value)
                yes.set(row);
            else if (withNo)
                no.set(row);
        }
    };

    Truth evaluate(const Criteria::Node* node, bool wantNo) const;
    Truth compare(const Criteria::Node& node, bool wantNo) const;
    Truth like(const Criteria::Node& node, bool wantNo) const;
    Truth isNull(const Criteria::Node& node, bool wantNo) const;
    bool refreshRow(sqlite3* db, qint64 rowid, QString* error);

    std::shared_ptr<const TableInfo> info_;
    bool rowsLoaded_ = false;
    std::vector<qint64> rowids_;
    std::vector<std::unique_ptr<Column>> columns_;
    std::vector<qint64> changed_;
    long long checkedChanges_ = -1;
    // The last few results by criteria, most recent last: a display asks
    // the same few counts again and again while nothing changes.
    std::vector<std::pair<std::string, RowBits>> memo_;
};

// The fields a find or count with `node` compares (a key compared by value
// needs none); false with `unknown` set to the first field the table lacks.
bool criteriaColumns(const TableInfo& info, const Criteria::Node* node, std::vector<int>* columns, QString* unknown);

// Where a find in the direction `s` lands among the cached rows `ids` that
// match (`hits`), for a set `set` (its rows and where it stands): the index
// into `ids`, or npos.
std::size_t cachedFind(const RowBits& hits, const std::vector<qint64>& ids, const SetRows& set, SetRows::Step s);
// The matching cached rows that are the set's.
std::size_t cachedCount(const RowBits& hits, const std::vector<qint64>& ids, const SetRows& set);

// A text that identifies criteria with their values, for the kept result.
std::string criteriaKey(const Criteria::Node* node);

// A criteria value as a number field compares it: valid when it is a number
// (a number value, or a text that is a plain decimal number), whole or not.
struct CriteriaNumber {
    bool valid = false;
    bool isInt = false;
    qint64 i = 0;
    double d = 0;
};
CriteriaNumber criteriaNumber(const QVariant& value);

// Whether the criteria is the key field equal to a value (`Number = 5`),
// which names one row at most: then true, with `row` that row's rowid, or
// empty when no row can match (a value that is not a whole number).
bool keyEquality(const TableInfo& info, const Criteria::Node* node, std::optional<qint64>* row);
