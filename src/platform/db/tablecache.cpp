#include "tablecache.h"

#include "casefold.h"
#include "sqlvalue.h"

#include <sqlite3.h>

#include <QMetaType>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

// ---- RowBits

std::size_t RowBits::nextSet(std::size_t from) const
{
    if (from >= rows_)
        return npos;
    std::size_t w = from >> 6;
    std::uint64_t bits = words_[w] & (~std::uint64_t(0) << (from & 63));
    while (true) {
        if (bits) {
            const std::size_t i = (w << 6) + std::size_t(std::countr_zero(bits));
            return i < rows_ ? i : npos;
        }
        if (++w >= words_.size())
            return npos;
        bits = words_[w];
    }
}

std::size_t RowBits::previousSet(std::size_t from) const
{
    if (rows_ == 0)
        return npos;
    if (from >= rows_)
        from = rows_ - 1;
    std::size_t w = from >> 6;
    const unsigned shift = 63 - unsigned(from & 63);
    std::uint64_t bits = words_[w] & (~std::uint64_t(0) >> shift);
    while (true) {
        if (bits)
            return (w << 6) + 63 - std::size_t(std::countl_zero(bits));
        if (w == 0)
            return npos;
        bits = words_[--w];
    }
}

std::size_t RowBits::countBelow(std::size_t end) const
{
    end = std::min(end, rows_);
    std::size_t n = 0;
    const std::size_t full = end >> 6;
    for (std::size_t w = 0; w < full; ++w)
        n += std::size_t(std::popcount(words_[w]));
    if (end & 63)
        n += std::size_t(std::popcount(words_[full] & ((std::uint64_t(1) << (end & 63)) - 1)));
    return n;
}

RowBits& RowBits::operator&=(const RowBits& o)
{
    for (std::size_t w = 0; w < words_.size(); ++w)
        words_[w] &= o.words_[w];
    return *this;
}

RowBits& RowBits::operator|=(const RowBits& o)
{
    for (std::size_t w = 0; w < words_.size(); ++w)
        words_[w] |= o.words_[w];
    return *this;
}

// ---- values of criteria

namespace
{

struct Number {
    bool valid = false;
    bool isInt = false;
    qint64 i = 0;
    double d = 0;
};

Number intNumber(qint64 v)
{
    return Number{true, true, v, double(v)};
}

Number realNumber(double v)
{
    if (!std::isfinite(v))
        return {};
    return Number{true, false, 0, v};
}

// A decimal number as criteria write it: optional sign, digits, optional
// decimal point with digits. Anything else ("1 or Number>0", "abc") is not one.
Number parseNumber(const QString& raw)
{
    const QString text = raw.trimmed();
    int i = 0;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    int digits = 0, points = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            ++digits;
        else if (c == QLatin1Char('.') && points == 0)
            ++points;
        else
            return {};
    }
    if (digits == 0)
        return {};
    if (points == 0) {
        bool ok = false;
        const qint64 v = text.toLongLong(&ok);
        if (ok)
            return intNumber(v);
    }
    bool ok = false;
    const double d = text.toDouble(&ok);
    return ok ? realNumber(d) : Number{};
}

Number toNumber(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Bool:
        return intNumber(v.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return intNumber(v.toLongLong());
    case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong();
        if (u <= qulonglong(std::numeric_limits<qint64>::max()))
            return intNumber(qint64(u));
        return realNumber(double(u));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return realNumber(v.toDouble());
    default:
        return parseNumber(v.toString());
    }
}

template <class T> int threeWay(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

bool outcome(Criteria::Op op, int cmp)
{
    switch (op) {
    case Criteria::Op::Equals:
        return cmp == 0;
    case Criteria::Op::NotEquals:
        return cmp != 0;
    case Criteria::Op::Less:
        return cmp < 0;
    case Criteria::Op::LessOrEqual:
        return cmp <= 0;
    case Criteria::Op::Greater:
        return cmp > 0;
    case Criteria::Op::GreaterOrEqual:
        return cmp >= 0;
    default:
        return false;
    }
}

// A like pattern in folded text: literals between "any run" wildcards.
struct Glob {
    std::vector<std::string> literals;
    bool wildcard = false;
    bool anyAtStart = false;
    bool anyAtEnd = false;

    explicit Glob(const Pattern& pattern)
    {
        std::string current;
        bool pendingAny = false;
        for (const Pattern::Piece& piece : pattern.pieces()) {
            if (piece.wildcard) {
                wildcard = true;
                pendingAny = true;
                if (literals.empty() && current.empty())
                    anyAtStart = true;
                continue;
            }
            if (piece.text.isEmpty())
                continue;
            if (pendingAny && !current.empty()) {
                literals.push_back(std::move(current));
                current.clear();
            }
            pendingAny = false;
            current += casefold::fold(piece.text);
        }
        if (!current.empty())
            literals.push_back(std::move(current));
        anyAtEnd = pendingAny;
    }

    // "*text*": a hit of the text anywhere is a match.
    bool isContains() const { return wildcard && anyAtStart && anyAtEnd && literals.size() == 1; }

    bool matches(std::string_view s) const
    {
        if (!wildcard)
            return s == (literals.empty() ? std::string_view() : std::string_view(literals.front()));
        std::size_t pos = 0, first = 0, last = literals.size();
        if (!anyAtStart) {
            if (!s.starts_with(literals.front()))
                return false;
            pos = literals.front().size();
            first = 1;
        }
        if (!anyAtEnd)
            last = literals.size() - 1;
        for (std::size_t j = first; j < last; ++j) {
            const std::size_t hit = s.find(literals[j], pos);
            if (hit == std::string_view::npos)
                return false;
            pos = hit + literals[j].size();
        }
        if (!anyAtEnd) {
            const std::string& suffix = literals.back();
            return s.size() >= pos + suffix.size() && s.ends_with(suffix);
        }
        return true;
    }

    // The longest literal that can be searched for in a whole column.
    const std::string* probe() const
    {
        const std::string* best = nullptr;
        for (const std::string& lit : literals)
            if (lit.find('\0') == std::string::npos && (!best || lit.size() > best->size()))
                best = &lit;
        return best;
    }
};

void appendKeyText(std::string& key, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    key += std::to_string(utf8.size());
    key += ':';
    key.append(utf8.constData(), std::size_t(utf8.size()));
}

} // namespace

std::string criteriaKey(const Criteria::Node* node)
{
    if (!node)
        return "0";
    // Appended piece by piece: GCC 12 at -O2 takes "(" + std::to_string(...)
    // for an overlapping copy and warns.
    std::string key(1, '(');
    key += std::to_string(int(node->op));
    switch (node->op) {
    case Criteria::Op::Or:
    case Criteria::Op::And:
        key += criteriaKey(node->left.get());
        key += criteriaKey(node->right.get());
        break;
    case Criteria::Op::Not:
        key += criteriaKey(node->left.get());
        break;
    case Criteria::Op::Like:
        appendKeyText(key, node->field.toLower());
        for (const Pattern::Piece& piece : node->pattern.pieces()) {
            if (piece.wildcard)
                key += '*';
            else
                appendKeyText(key, piece.text);
        }
        break;
    case Criteria::Op::IsNull:
        appendKeyText(key, node->field.toLower());
        break;
    default:
        appendKeyText(key, node->field.toLower());
        if (isNullValue(node->value)) {
            key += 'n';
        } else {
            key += std::to_string(node->value.typeId());
            appendKeyText(key, node->value.toString());
        }
        break;
    }
    key += ')';
    return key;
}

CriteriaNumber criteriaNumber(const QVariant& value)
{
    const Number v = toNumber(value);
    return CriteriaNumber{v.valid, v.isInt, v.i, v.d};
}

bool keyEquality(const TableInfo& info, const Criteria::Node* node, std::optional<qint64>* row)
{
    if (!node || node->op != Criteria::Op::Equals)
        return false;
    const int c = info.find(node->field);
    if (c < 0 || !info.columns[c].rowid)
        return false;
    row->reset();
    // As the comparison over the held rows: by value, a non-number matches nothing.
    const Number v = toNumber(node->value);
    if (v.valid && v.isInt)
        *row = v.i;
    else if (v.valid && std::trunc(v.d) == v.d && std::fabs(v.d) < 9.0e18)
        *row = qint64(v.d);
    return true;
}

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

// Every cell folded into one block of text, so that a like over the whole
// column is one search. Each cell has a slot: its bytes, then '\0' bytes up to
// and including the slot's end. A search text never holds '\0' (see
// Glob::probe), so a hit never spans two cells.
struct TableCache::Column {
    std::string text;
    std::vector<std::uint32_t> start, size;
    std::vector<unsigned char> type;
    std::vector<qint64> ints;  // for SQLITE_INTEGER cells; empty while the column has none
    std::vector<double> reals; // for SQLITE_FLOAT cells

    std::size_t rows() const { return type.size(); }
    std::string_view cell(std::size_t r) const { return std::string_view(text.data() + start[r], size[r]); }
    std::size_t slotEnd(std::size_t r) const { return r + 1 < start.size() ? start[r + 1] : text.size(); }

    void setNumbers(std::size_t r, const Cell& c)
    {
        const bool numeric = c.type == SQLITE_INTEGER || c.type == SQLITE_FLOAT;
        if (!numeric && ints.empty())
            return;
        if (ints.size() < rows()) {
            ints.resize(rows());
            reals.resize(rows());
        }
        ints[r] = c.type == SQLITE_INTEGER ? c.i : 0;
        reals[r] = c.d;
    }

    void append(const Cell& c)
    {
        type.push_back((unsigned char)c.type);
        const std::size_t at = text.size();
        start.push_back(std::uint32_t(at));
        // A folded letter may take more bytes than the stored one.
        text.resize(at + casefold::capacity(c.size) + 1);
        const std::size_t folded = casefold::foldInto(text.data() + at, c.text, c.size);
        text.resize(at + folded + 1);
        text[at + folded] = '\0';
        size.push_back(std::uint32_t(folded));
        setNumbers(rows() - 1, c);
    }

    void replace(std::size_t r, const Cell& c)
    {
        type[r] = (unsigned char)c.type;
        setNumbers(r, c);
        std::string folded(casefold::capacity(c.size), '\0');
        folded.resize(casefold::foldInto(folded.data(), c.text, c.size));
        const std::size_t capacity = slotEnd(r) - start[r] - 1;
        if (folded.size() <= capacity) {
            std::copy(folded.begin(), folded.end(), text.begin() + std::ptrdiff_t(start[r]));
            std::fill(text.begin() + std::ptrdiff_t(start[r] + folded.size()),
                      text.begin() + std::ptrdiff_t(start[r] + capacity), '\0');
            size[r] = std::uint32_t(folded.size());
            return;
        }
        // Too long for its slot: lay the column out anew.
        size[r] = std::uint32_t(folded.size());
        std::string laid;
        laid.reserve(text.size() + folded.size() + 1);
        for (std::size_t j = 0; j < rows(); ++j) {
            const std::size_t at = laid.size();
            laid.append(j == r ? std::string_view(folded) : cell(j));
            laid.push_back('\0');
            start[j] = std::uint32_t(at);
        }
        text.swap(laid);
    }

    void erase(std::size_t r)
    {
        // Its bytes become part of the slot before it and can no longer match.
        std::fill(text.begin() + std::ptrdiff_t(start[r]), text.begin() + std::ptrdiff_t(start[r] + size[r]),
                  '\0');
        type.erase(type.begin() + std::ptrdiff_t(r));
        start.erase(start.begin() + std::ptrdiff_t(r));
        size.erase(size.begin() + std::ptrdiff_t(r));
        if (!ints.empty()) {
            ints.erase(ints.begin() + std::ptrdiff_t(r));
            reals.erase(reals.begin() + std::ptrdiff_t(r));
        }
    }
};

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
    for (std::size_t k = 0; k < columns.size(); ++k) {
        auto col = std::make_unique<Column>();
        col->type.reserve(rowids.size());
        col->start.reserve(rowids.size());
        col->size.reserve(rowids.size());
        for (std::size_t r = 0; r < rowids.size(); ++r)
            col->append(cell(r, k));
        columns_[std::size_t(columns[k])] = std::move(col);
    }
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

const RowBits& TableCache::matches(const Criteria::Node* node)
{
    std::string key = criteriaKey(node);
    const auto kept = std::find_if(memo_.begin(), memo_.end(), [&](const auto& m) { return m.first == key; });
    if (kept != memo_.end()) {
        std::rotate(kept, kept + 1, memo_.end());
    } else {
        if (memo_.size() >= 8)
            memo_.erase(memo_.begin());
        memo_.emplace_back(std::move(key), evaluate(node, false).yes);
    }
    return memo_.back().second;
}

TableCache::Truth TableCache::evaluate(const Criteria::Node* node, bool wantNo) const
{
    const std::size_t n = rowids_.size();
    if (!node)
        return Truth(n, wantNo);
    switch (node->op) {
    case Criteria::Op::Or: {
        Truth a = evaluate(node->left.get(), wantNo);
        const Truth b = evaluate(node->right.get(), wantNo);
        a.yes |= b.yes;
        if (wantNo)
            a.no &= b.no;
        return a;
    }
    case Criteria::Op::And: {
        Truth a = evaluate(node->left.get(), wantNo);
        const Truth b = evaluate(node->right.get(), wantNo);
        a.yes &= b.yes;
        if (wantNo)
            a.no |= b.no;
        return a;
    }
    case Criteria::Op::Not: {
        Truth a = evaluate(node->left.get(), true);
        std::swap(a.yes, a.no);
        return a;
    }
    case Criteria::Op::Like:
        return like(*node, wantNo);
    case Criteria::Op::IsNull:
        return isNull(*node, wantNo);
    default:
        return compare(*node, wantNo);
    }
}

// Comparisons follow SQL: a field without a value gives neither true nor
// false, so it matches neither the comparison nor its negation.
TableCache::Truth TableCache::compare(const Criteria::Node& node, bool wantNo) const
{
    const std::size_t n = rowids_.size();
    Truth t(n, wantNo);
    const int c = info_->find(node.field);
    if (c < 0)
        return t;
    const ColumnInfo& info = info_->columns[c];
    if (info.kind == ColumnInfo::Kind::Number) {
        // A value that is not a number makes no comparison with a number field.
        const Number v = toNumber(node.value);
        if (!v.valid)
            return t;
        if (info.rowid) {
            // The key is the rowid itself, held without reading the field.
            if (node.op == Criteria::Op::Equals && v.isInt) {
                const auto at = std::lower_bound(rowids_.begin(), rowids_.end(), v.i);
                if (at != rowids_.end() && *at == v.i)
                    t.yes.set(std::size_t(at - rowids_.begin()));
                if (wantNo)
                    for (std::size_t i = 0; i < n; ++i)
                        if (!t.yes.test(i))
                            t.no.set(i);
                return t;
            }
            for (std::size_t i = 0; i < n; ++i) {
                const int cmp = v.isInt ? threeWay(rowids_[i], v.i) : threeWay(double(rowids_[i]), v.d);
                t.put(i, outcome(node.op, cmp));
            }
            return t;
        }
        if (!columns_[std::size_t(c)])
            return t;
        const Column& col = *columns_[std::size_t(c)];
        for (std::size_t i = 0; i < n; ++i) {
            int cmp;
            switch (col.type[i]) {
            case SQLITE_NULL:
                continue;
            case SQLITE_INTEGER:
                cmp = v.isInt ? threeWay(col.ints[i], v.i) : threeWay(double(col.ints[i]), v.d);
                break;
            case SQLITE_FLOAT:
                cmp = threeWay(col.reals[i], v.d);
                break;
            default: // a text in a number field sorts after every number
                cmp = 1;
                break;
            }
            t.put(i, outcome(node.op, cmp));
        }
        return t;
    }
    if (isNullValue(node.value) || !columns_[std::size_t(c)])
        return t;
    const Column& col = *columns_[std::size_t(c)];
    const std::string v = casefold::fold(node.value.toString());
    if (node.op == Criteria::Op::Equals && !wantNo && !v.empty() && v.find('\0') == std::string::npos) {
        // Search the whole column for the text; a hit that is a whole cell matches.
        const std::string_view text(col.text);
        std::size_t pos = 0;
        auto rowStart = col.start.begin();
        while ((pos = casefold::find(text, pos, v)) != std::string_view::npos) {
            rowStart = std::upper_bound(rowStart, col.start.end(), std::uint32_t(pos)) - 1;
            const std::size_t row = std::size_t(rowStart - col.start.begin());
            if (col.start[row] == pos && col.size[row] == v.size() && col.type[row] != SQLITE_NULL)
                t.yes.set(row);
            pos = col.slotEnd(row);
        }
        return t;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (col.type[i] == SQLITE_NULL)
            continue;
        t.put(i, outcome(node.op, col.cell(i).compare(v)));
    }
    return t;
}

TableCache::Truth TableCache::like(const Criteria::Node& node, bool wantNo) const
{
    const std::size_t n = rowids_.size();
    Truth t(n, wantNo);
    const int c = info_->find(node.field);
    if (c < 0 || !columns_[std::size_t(c)])
        return t;
    const Column& col = *columns_[std::size_t(c)];
    const Glob glob(node.pattern);
    if (const std::string* probe = glob.probe()) {
        // Search the whole column at once; each hit names its row.
        const std::string_view text(col.text);
        const bool direct = glob.isContains();
        std::size_t pos = 0;
        auto rowStart = col.start.begin();
        while ((pos = casefold::find(text, pos, *probe)) != std::string_view::npos) {
            rowStart = std::upper_bound(rowStart, col.start.end(), std::uint32_t(pos)) - 1;
            const std::size_t row = std::size_t(rowStart - col.start.begin());
            if (direct || glob.matches(col.cell(row)))
                t.yes.set(row);
            pos = col.slotEnd(row);
        }
    } else {
        for (std::size_t i = 0; i < n; ++i)
            if (col.type[i] != SQLITE_NULL && glob.matches(col.cell(i)))
                t.yes.set(i);
    }
    if (wantNo)
        for (std::size_t i = 0; i < n; ++i)
            if (col.type[i] != SQLITE_NULL && !t.yes.test(i))
                t.no.set(i);
    return t;
}

TableCache::Truth TableCache::isNull(const Criteria::Node& node, bool wantNo) const
{
    const std::size_t n = rowids_.size();
    Truth t(n, wantNo);
    const int c = info_->find(node.field);
    if (c < 0)
        return t;
    if (info_->columns[c].rowid) { // a key always has a value
        for (std::size_t i = 0; wantNo && i < n; ++i)
            t.no.set(i);
        return t;
    }
    if (!columns_[std::size_t(c)])
        return t;
    const Column& col = *columns_[std::size_t(c)];
    for (std::size_t i = 0; i < n; ++i) {
        t.put(i, col.type[i] == SQLITE_NULL);
    }
    return t;
}

bool criteriaColumns(const TableInfo& info, const Criteria::Node* node, std::vector<int>* columns, QString* unknown)
{
    if (!node)
        return true;
    switch (node->op) {
    case Criteria::Op::Or:
    case Criteria::Op::And:
        return criteriaColumns(info, node->left.get(), columns, unknown) &&
               criteriaColumns(info, node->right.get(), columns, unknown);
    case Criteria::Op::Not:
        return criteriaColumns(info, node->left.get(), columns, unknown);
    default:
        break;
    }
    const int c = info.find(node->field);
    if (c < 0) {
        *unknown = node->field;
        return false;
    }
    // Comparisons with the key need only the keys; a like reads its text.
    if (!info.columns[c].rowid || node->op == Criteria::Op::Like)
        columns->push_back(c);
    return true;
}

std::size_t cachedFind(const RowBits& hits, const std::vector<qint64>& ids, const SetRows& set, SetRows::Step s)
{
    using Step = SetRows::Step;
    if (ids.empty())
        return RowBits::npos;
    std::size_t i = RowBits::npos;
    if (s == Step::First || s == Step::After) {
        std::size_t from = 0;
        if (s == Step::After && !set.bof) {
            if (set.eof)
                return RowBits::npos;
            from = std::size_t(std::upper_bound(ids.begin(), ids.end(), set.current) - ids.begin());
        }
        for (i = hits.nextSet(from); i != RowBits::npos && !set.isMember(ids[i]); i = hits.nextSet(i + 1)) {
        }
        return i;
    }
    std::size_t from = ids.size() - 1;
    if (s == Step::Before && !set.eof) {
        if (set.bof)
            return RowBits::npos;
        const std::size_t below = std::size_t(std::lower_bound(ids.begin(), ids.end(), set.current) - ids.begin());
        if (below == 0)
            return RowBits::npos;
        from = below - 1;
    }
    for (i = hits.previousSet(from); i != RowBits::npos && !set.isMember(ids[i]);
         i = i == 0 ? RowBits::npos : hits.previousSet(i - 1)) {
    }
    return i;
}

std::size_t cachedCount(const RowBits& hits, const std::vector<qint64>& ids, const SetRows& set)
{
    // Rows up to openMax belong to the set; later ones only when it added them.
    const std::size_t opened = std::size_t(std::upper_bound(ids.begin(), ids.end(), set.openMax) - ids.begin());
    std::size_t n = hits.countBelow(opened);
    for (std::size_t i = hits.nextSet(opened); i != RowBits::npos; i = hits.nextSet(i + 1))
        if (set.inOwn(ids[i]))
            ++n;
    return n;
}
