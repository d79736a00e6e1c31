#include "pgcache.h"

#include "pgconnection.h"
#include "pgschema.h"

#include <algorithm>
#include <charconv>

namespace
{

// Past this many changed rows of one table, reading it whole is cheaper.
constexpr std::size_t wholeTableAbove = 4096;

QString keyArray(const std::vector<qint64>& keys)
{
    QString out = QStringLiteral("{");
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i)
            out += QLatin1Char(',');
        out += QString::number(keys[i]);
    }
    return out + QLatin1Char('}');
}

qint64 toNumber(std::string_view text)
{
    qint64 v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

// The cell of a read row: numbers with their decimal text, as a file's are.
TableCache::Cell cellOf(const PgResult& r, int row, int column, bool number)
{
    if (r.isNull(row, column))
        return TableCache::Cell::none();
    const std::string_view bytes = r.bytes(row, column);
    return number ? TableCache::Cell::number(toNumber(bytes), bytes.data(), bytes.size())
                  : TableCache::Cell::string(bytes.data(), bytes.size());
}

QString readText(const PgConnection& conn, const QString& table)
{
    const QString text = conn.readFailureText();
    return text.isEmpty() ? QStringLiteral("Таблицата %1 в %2 не може да бъде прочетена.").arg(table, conn.place())
                          : text;
}

QString selectList(const PgTable& table, const std::vector<int>& columns)
{
    QString sql = QStringLiteral("SELECT ") + table.key;
    for (int c : columns)
        sql += QLatin1Char(',') + table.info.columns[c].quoted;
    return sql + QStringLiteral(" FROM ") + table.qualified;
}

} // namespace

const PgTable* PgCaches::tableOf(const TableCache& cache) const
{
    for (const Entry& e : entries_)
        if (e.cache.get() == &cache)
            return e.table.get();
    return nullptr;
}

TableCache* PgCaches::cacheOf(const std::shared_ptr<const PgTable>& table)
{
    // Record sets of one table share one cache while the table's fields hold.
    for (Entry& e : entries_) {
        const TableInfo& held = e.table->info;
        if (held.nameUtf8 != table->info.nameUtf8 || held.columns.size() != table->info.columns.size() ||
            e.table->key != table->key)
            continue;
        bool same = true;
        for (int i = 0; same && i < held.columns.size(); ++i)
            same = held.columns[i].quoted == table->info.columns[i].quoted &&
                   held.columns[i].kind == table->info.columns[i].kind &&
                   held.columns[i].rowid == table->info.columns[i].rowid;
        if (same)
            return e.cache.get();
    }
    Entry e;
    e.table = table;
    e.cache = std::make_unique<TableCache>(std::shared_ptr<const TableInfo>(table, &table->info));
    entries_.push_back(std::move(e));
    return entries_.back().cache.get();
}

std::optional<bool> PgCaches::holds(PgConnection& conn, const std::shared_ptr<const PgTable>& table, qint64 key)
{
    if (conn.inServerTransaction())
        return std::nullopt;
    const bool loaded = std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return e.table->info.nameUtf8 == table->info.nameUtf8 && e.cache->loaded();
    });
    QString error;
    // A failure here is left to the caller's own read, which reports it.
    TableCache* cache = loaded ? rows(conn, table, {}, &error) : nullptr;
    if (!cache || !cache->loaded())
        return std::nullopt;
    return std::binary_search(cache->rowids().begin(), cache->rowids().end(), key);
}

void PgCaches::noteChange(const PgTable& table, qint64 key)
{
    for (Entry& e : entries_)
        if (e.table->info.nameUtf8 == table.info.nameUtf8)
            e.cache->noteChange(key);
}

void PgCaches::noteWholeTable(const PgTable& table)
{
    for (Entry& e : entries_)
        if (e.table->info.nameUtf8 == table.info.nameUtf8)
            e.cache->invalidate();
}

void PgCaches::transactionEnded(bool committed)
{
    if (!committed) {
        // What was read inside may hold what the rollback undid.
        if (readInTransaction_.size() > wholeTableAbove) {
            for (Entry& e : entries_)
                e.cache->invalidate();
        } else {
            for (const auto& [cache, key] : readInTransaction_)
                cache->noteChange(key);
            for (TableCache* cache : loadedInTransaction_)
                cache->invalidate();
        }
    }
    readInTransaction_.clear();
    loadedInTransaction_.clear();
}

bool PgCaches::look(PgConnection& conn, QString* error)
{
    QString tables = QStringLiteral("{");
    for (const Entry& e : entries_)
        if (e.cache->loaded())
            tables += (tables.size() > 1 ? QStringLiteral(",\"") : QStringLiteral("\"")) +
                      QString::fromStdString(e.table->info.nameUtf8) + QLatin1Char('"');
    tables += QLatin1Char('}');
    // The mark, the pruned horizon and the changed keys in one round trip.
    // Before the first look nothing is asked but the mark.
    //
    // The mark is the oldest transaction whose log rows this look may not
    // see: one still running at its snapshot (or begun after it). Of those,
    // one running in another database of the cluster never writes this
    // log, so it is left out; one that ended meanwhile may have been of
    // this database and stays in.
    PgResult r;
    if (!conn.exec(
            QStringLiteral(
                "SELECT m.mark::text, p.below, c.tbl, c.key, d.oid::text || '.' || "
                "'%2'::regclass::oid::text "
                "FROM (SELECT oid FROM pg_database WHERE datname = current_database()) d "
                "CROSS JOIN LATERAL (SELECT coalesce(min(x), pg_snapshot_xmax(pg_current_snapshot())) "
                "AS mark FROM pg_snapshot_xip(pg_current_snapshot()) x WHERE NOT EXISTS "
                "(SELECT FROM pg_stat_activity a WHERE a.backend_xid = x::xid AND a.datid <> d.oid)) m "
                "CROSS JOIN %1 p LEFT JOIN (SELECT DISTINCT tbl, key FROM %2 "
                "WHERE xact >= $1::xid8 AND tbl = ANY($2::text[])) c ON true")
                .arg(conn.qualified(QStringLiteral("fz_pruned")),
                     conn.qualified(QStringLiteral("fz_changes"))),
            {mark_.isEmpty() ? QVariant() : QVariant(mark_), tables}, &r)) {
        *error = conn.readFailureText();
        if (error->isEmpty())
            *error = QStringLiteral("Дневникът на промените в %1 не може да бъде прочетен.").arg(conn.place());
        return false;
    }
    if (r.rows() == 0) {
        *error = QStringLiteral("Дневникът на промените в %1 не може да бъде прочетен.").arg(conn.place());
        return false;
    }
    const QString previous = mark_;
    mark_ = r.text(0, 0);
    const QString place = r.text(0, 4);
    const bool samePlace = place == place_;
    place_ = place;
    if (!previous.isEmpty() && (!samePlace || previous.toULongLong() < quint64(r.number(0, 1)))) {
        // Data made anew under the same name, or a log that no longer
        // reaches back to the last look.
        for (Entry& e : entries_)
            e.cache->invalidate();
        return true;
    }
    for (Entry& e : entries_) {
        if (!e.cache->loaded())
            continue;
        std::vector<qint64> keys;
        bool whole = false;
        for (int i = 0; i < r.rows(); ++i) {
            if (r.isNull(i, 2) || r.bytes(i, 2) != std::string_view(e.table->info.nameUtf8))
                continue;
            if (r.isNull(i, 3))
                whole = true; // emptied at once
            else
                keys.push_back(r.number(i, 3));
        }
        if (whole || keys.size() > wholeTableAbove) {
            e.cache->invalidate();
            continue;
        }
        for (qint64 key : keys)
            e.cache->noteChange(key);
    }
    return true;
}

bool PgCaches::reread(PgConnection& conn, TableCache& cache, const std::vector<qint64>& keys, QString* error)
{
    const PgTable* table = tableOf(cache);
    const std::vector<int> held = cache.held();
    PgResult r;
    if (!conn.exec(selectList(*table, held) + QStringLiteral(" WHERE ") + table->key +
                       QStringLiteral(" = ANY($1::bigint[]) ORDER BY ") + table->key,
                   {keyArray(keys)}, &r)) {
        *error = readText(conn, table->info.name);
        cache.invalidate();
        return false;
    }
    rowsRead_ += quint64(r.rows());
    // In key order, so that rows added at the end are appended in order.
    std::vector<TableCache::Cell> cells(held.size());
    int row = 0;
    for (qint64 key : keys) {
        if (!cache.loaded())
            break;
        if (conn.inServerTransaction())
            readInTransaction_.emplace_back(&cache, key);
        if (row < r.rows() && r.number(row, 0) == key) {
            for (std::size_t k = 0; k < held.size(); ++k)
                cells[k] = cellOf(r, row, int(k) + 1, table->info.columns[held[k]].kind == ColumnInfo::Kind::Number);
            cache.put(key, cells.data());
            ++row;
        } else {
            cache.drop(key);
        }
    }
    return true;
}

bool PgCaches::load(PgConnection& conn, TableCache& cache, const std::vector<int>& wanted, QString* error)
{
    const PgTable* table = tableOf(cache);
    std::vector<int> columns = cache.missing(wanted);
    if (cache.loaded() && columns.empty())
        return true;
    PgResult r;
    if (!conn.exec(selectList(*table, columns) + QStringLiteral(" ORDER BY ") + table->key, {}, &r)) {
        *error = readText(conn, table->info.name);
        return false;
    }
    std::vector<qint64> keys(std::size_t(r.rows()));
    for (int i = 0; i < r.rows(); ++i)
        keys[std::size_t(i)] = r.number(i, 0);
    std::vector<bool> number;
    for (int c : columns)
        number.push_back(table->info.columns[c].kind == ColumnInfo::Kind::Number);
    const auto cell = [&](std::size_t row, std::size_t k) { return cellOf(r, int(row), int(k) + 1, number[k]); };
    ++tablesRead_;
    rowsRead_ += quint64(r.rows());
    if (conn.inServerTransaction())
        loadedInTransaction_.push_back(&cache);
    if (cache.take(columns, std::move(keys), cell))
        return true;
    // Other rows than those held: every column afresh.
    std::vector<int> all = cache.held();
    all.insert(all.end(), wanted.begin(), wanted.end());
    return load(conn, cache, all, error);
}

TableCache* PgCaches::rows(PgConnection& conn, const std::shared_ptr<const PgTable>& table,
                           const std::vector<int>& columns, QString* error)
{
    TableCache* cache = cacheOf(table);
    // A transaction ended without this session's commit or rollback (a
    // statement ended it): what was read inside it may have been undone.
    if ((!readInTransaction_.empty() || !loadedInTransaction_.empty()) && !conn.inServerTransaction())
        transactionEnded(false);
    if (mark_.isEmpty() || lookedAt_ != PgConnection::generation()) {
        if (!look(conn, error))
            return nullptr;
        lookedAt_ = PgConnection::generation();
    }
    // Only the table asked for is brought up to date now; the others keep
    // their noted rows until they are used.
    const std::vector<qint64> keys = cache->takeNoted();
    if (!keys.empty() && !reread(conn, *cache, keys, error))
        return nullptr;
    if (!load(conn, *cache, columns, error))
        return nullptr;
    return cache;
}
