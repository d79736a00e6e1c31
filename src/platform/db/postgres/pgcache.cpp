#include "pgcache.h"

#include "pgconnection.h"
#include "pgschema.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <system_error>
#include <thread>

namespace
{

// The keys of an array as the server writes it ("{1,2,3}").
std::vector<qint64> keysOf(std::string_view array)
{
    std::vector<qint64> keys;
    const char* at = array.data();
    const char* end = at + array.size();
    while (at < end) {
        if ((*at < '0' || *at > '9') && *at != '-') {
            ++at;
            continue;
        }
        qint64 v = 0;
        const auto [next, ec] = std::from_chars(at, end, v);
        if (ec != std::errc())
            break;
        keys.push_back(v);
        at = next;
    }
    return keys;
}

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
    return text.isEmpty()
               ? QStringLiteral("Таблицата %1 в %2 не може да бъде прочетена.").arg(table, conn.place())
               : text;
}

// The key, then each of `columns` and `more` (the stored values kept beside)
// once: a column both held and stored is sent once. `heldAt` and `storedAt`
// get each one's place in the row.
QString selectList(const PgTable& table, const std::vector<int>& columns, const std::vector<int>& more,
                   std::vector<int>* heldAt = nullptr, std::vector<int>* storedAt = nullptr)
{
    QString sql = QStringLiteral("SELECT ") + table.key;
    std::vector<int> sent;
    const auto place = [&](int c) {
        const auto at = std::find(sent.begin(), sent.end(), c);
        if (at != sent.end())
            return int(at - sent.begin()) + 1;
        sent.push_back(c);
        sql += QLatin1Char(',') + table.info.columns[c].quoted;
        return int(sent.size());
    };
    for (int c : columns) {
        const int at = place(c);
        if (heldAt)
            heldAt->push_back(at);
    }
    for (int c : more) {
        const int at = place(c);
        if (storedAt)
            storedAt->push_back(at);
    }
    return sql + QStringLiteral(" FROM ") + table.qualified;
}

// The rows of `keys` in key order, which `keys` is then in; none when they
// came so. After a bulk change the server sends a few runs in key order
// (the rows left in place, then the changed ones), which are merged.
std::vector<int> keyOrder(std::vector<qint64>& keys)
{
    if (std::is_sorted(keys.begin(), keys.end()))
        return {};
    // Keys close together, as a table's counter gives them: each row goes
    // straight to its key's place.
    const auto [low, high] = std::minmax_element(keys.begin(), keys.end());
    const qint64 first = *low;
    if (quint64(*high - first) < quint64(keys.size()) * 4) {
        std::vector<int> at(std::size_t(*high - first) + 1, -1);
        bool unique = true;
        for (std::size_t i = 0; i < keys.size() && unique; ++i) {
            int& place = at[std::size_t(keys[i] - first)];
            unique = place < 0;
            place = int(i);
        }
        if (unique) {
            std::vector<int> order;
            order.reserve(keys.size());
            for (std::size_t k = 0; k < at.size(); ++k)
                if (at[k] >= 0) {
                    keys[order.size()] = first + qint64(k);
                    order.push_back(at[k]);
                }
            return order;
        }
    }
    std::vector<std::pair<qint64, int>> rows(keys.size());
    std::vector<std::size_t> runs{0};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        rows[i] = {keys[i], int(i)};
        if (i && keys[i] < keys[i - 1])
            runs.push_back(i);
    }
    if (runs.size() > 16) {
        std::sort(rows.begin(), rows.end());
    } else {
        runs.push_back(rows.size());
        while (runs.size() > 2) {
            std::vector<std::size_t> merged;
            for (std::size_t j = 0; j + 1 < runs.size(); j += 2) {
                merged.push_back(runs[j]);
                if (j + 2 < runs.size())
                    std::inplace_merge(rows.begin() + std::ptrdiff_t(runs[j]),
                                       rows.begin() + std::ptrdiff_t(runs[j + 1]),
                                       rows.begin() + std::ptrdiff_t(runs[j + 2]));
            }
            merged.push_back(rows.size());
            runs.swap(merged);
        }
    }
    std::vector<int> order(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        keys[i] = rows[i].first;
        order[i] = rows[i].second;
    }
    return order;
}

// Rows from which the stored values of a table read whole are made beside
// its folding, each column in a thread of its own.
constexpr int sideBySide = 20000;

// Past this share of a table's rows (1/n) changed at once, its searched
// fields are let go rather than read again row by row; past the second, the
// fields kept are read whole, which costs the server less than as many rows
// by their keys.
constexpr std::size_t manyChangedShare = 16;
constexpr std::size_t mostChangedShare = 4;

std::vector<int> storedColumns(const std::map<int, PgStoredValues>& stored)
{
    std::vector<int> out;
    for (const auto& [column, values] : stored)
        out.push_back(column);
    return out;
}

} // namespace

void PgStoredValues::clear()
{
    bytes_.clear();
    null_.clear();
}

QVariant PgStoredValues::at(std::size_t i) const
{
    return null_[i] ? QVariant() : PgResult::valueOf(type_, bytes_[i]);
}

void PgStoredValues::set(std::size_t i, const PgResult& r, int row, int column)
{
    type_ = r.type(column);
    null_[i] = r.isNull(row, column);
    bytes_[i].assign(r.bytes(row, column));
}

void PgStoredValues::append(const PgResult& r, int row, int column)
{
    type_ = r.type(column);
    null_.push_back(r.isNull(row, column));
    bytes_.emplace_back(r.bytes(row, column));
}

void PgStoredValues::erase(std::size_t i)
{
    bytes_.erase(bytes_.begin() + std::ptrdiff_t(i));
    null_.erase(null_.begin() + std::ptrdiff_t(i));
}

void PgStoredValues::reserve(std::size_t n)
{
    bytes_.reserve(n);
    null_.reserve(n);
}

PgCaches::Entry& PgCaches::entryOf(const TableCache& cache)
{
    for (Entry& e : entries_)
        if (e.cache.get() == &cache)
            return e;
    return entries_.front(); // every cache is an entry's
}

void PgCaches::drop(Entry& e)
{
    if (e.cache->loaded())
        e.heldBefore = e.cache->held();
    e.cache->invalidate();
    e.noted.clear();
    for (auto& [column, values] : e.stored)
        values.clear();
}

void PgCaches::dropChanged(Entry& e)
{
    // Most of it changed: read again whole with the fields whose stored
    // values are kept (those the counters of every click read) in one
    // statement; a searched field when a click next asks for it, as a
    // file's is after another program's write.
    drop(e);
    e.heldBefore.erase(
        std::remove_if(e.heldBefore.begin(), e.heldBefore.end(), [&](int c) { return !e.stored.count(c); }),
        e.heldBefore.end());
}

TableCache* PgCaches::cacheOf(const std::shared_ptr<const PgTable>& table)
{
    // Record sets of one table share one cache while the table's fields hold.
    for (Entry& e : entries_) {
        const TableInfo& held = e.table->info;
        if (e.table->qualified != table->qualified || held.columns.size() != table->info.columns.size() ||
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

const std::vector<qint64>* PgCaches::keys(PgConnection& conn, const std::shared_ptr<const PgTable>& table,
                                          Inside inside)
{
    if (inside == Inside::Refuse && conn.inServerTransaction() && !lookedUnderLock(conn))
        return nullptr;
    const bool loaded = std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return e.table->qualified == table->qualified && e.cache->loaded();
    });
    QString error;
    // A failure here is left to the caller's own read, which reports it.
    TableCache* cache = loaded ? rows(conn, table, {}, &error) : nullptr;
    if (!cache || !cache->loaded())
        return nullptr;
    return &cache->rowids();
}

std::optional<bool> PgCaches::holds(PgConnection& conn, const std::shared_ptr<const PgTable>& table,
                                    qint64 key)
{
    const std::vector<qint64>* held = keys(conn, table);
    if (!held)
        return std::nullopt;
    return std::binary_search(held->begin(), held->end(), key);
}

void PgCaches::noteChange(const PgTable& table, qint64 key)
{
    for (Entry& e : entries_)
        if (e.table->qualified == table.qualified && e.cache->loaded())
            e.noted.push_back(key);
}

void PgCaches::noteWholeTable(const PgTable& table)
{
    for (Entry& e : entries_)
        if (e.table->qualified == table.qualified)
            drop(e);
}

void PgCaches::transactionEnded(bool committed, const QByteArray& xid)
{
    if (committed && !xid.isEmpty())
        own_.push_back(xid);
    if (!committed) {
        // What was read inside may hold what the rollback undid.
        for (const auto& [cache, key] : readInTransaction_) {
            Entry& e = entryOf(*cache);
            if (e.cache->loaded())
                e.noted.push_back(key);
        }
        for (TableCache* cache : loadedInTransaction_)
            drop(entryOf(*cache));
    }
    readInTransaction_.clear();
    loadedInTransaction_.clear();
}

QByteArray PgCaches::ownList(const QByteArray& current) const
{
    // The write under way too: its rows are held as its statements answered them.
    QByteArray out = current;
    for (const QByteArray& x : own_)
        out += (out.isEmpty() ? "" : ",") + x;
    return out;
}

bool PgCaches::look(PgConnection& conn, QString* error)
{
    QString sql;
    QVariantList params;
    lookStatement(conn, &sql, &params);
    PgResult r;
    const bool asked = conn.exec(sql, params, &r);
    return takeLook(conn, asked ? &r : nullptr, error);
}

bool PgCaches::pendingLook(const PgConnection& conn, QString* sql, QVariantList* params) const
{
    if (std::none_of(entries_.begin(), entries_.end(), [](const Entry& e) { return e.cache->loaded(); }))
        return false;
    lookStatement(conn, sql, params);
    return true;
}

bool PgCaches::tookLook(PgConnection& conn, const PgResult& r)
{
    QString error;
    if (!takeLook(conn, &r, &error))
        return false;
    lookedNow(conn);
    return true;
}

void PgCaches::lookedNow(const PgConnection& conn)
{
    lookedAt_ = conn.generation();
    lockedLook_ = conn.inTransaction() ? std::make_pair(conn.transactionId(), conn.schema())
                                       : std::pair<QByteArray, QString>();
}

bool PgCaches::lookedUnderLock(const PgConnection& conn) const
{
    // No other workstation writes the data file while this transaction
    // holds its lock: a look made after the lock was taken stays true.
    return conn.inTransaction() && !lockedLook_.first.isEmpty() &&
           lockedLook_.first == conn.transactionId() && lockedLook_.second == conn.schema() &&
           lookedAt_ == conn.generation();
}

void PgCaches::wroteNoted(quint64 before, quint64 after)
{
    if (lookedAt_ == before && after == before + 1)
        lookedAt_ = after;
}

void PgCaches::lookStatement(const PgConnection& conn, QString* sql, QVariantList* params) const
{
    // Every data file with held tables, and the asking one, in one statement.
    std::set<QString> schemas{conn.schema()};
    QString tables = QStringLiteral("{"), names = QStringLiteral("{"), held = QStringLiteral("{");
    for (const Entry& e : entries_)
        if (e.cache->loaded()) {
            schemas.insert(e.table->schema);
            const QString sep = tables.size() > 1 ? QStringLiteral(",") : QString();
            tables += sep + QLatin1Char('"') + e.table->schema + QLatin1Char('"');
            names +=
                sep + QLatin1Char('"') + QString::fromStdString(e.table->info.nameUtf8) + QLatin1Char('"');
            held += sep + QString::number(e.cache->rowids().size());
        }
    tables += QLatin1Char('}');
    names += QLatin1Char('}');
    held += QLatin1Char('}');
    QString logs, pruned;
    for (const QString& schema : schemas) {
        QString literal = schema;
        literal =
            QLatin1Char('\'') + literal.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
        const QString all = logs.isEmpty() ? QString() : QStringLiteral(" UNION ALL ");
        logs +=
            all + QStringLiteral(
                      "SELECT %1 AS s, tbl, key FROM %2 WHERE xact >= $1::xid8 AND xact <> ALL($5::xid8[])")
                      .arg(literal, PgConnection::qualifiedIn(schema, QStringLiteral("fz_changes")));
        pruned += all + QStringLiteral("SELECT %1 AS s, below, '%2'::regclass::oid AS o FROM %3")
                            .arg(literal,
                                 PgConnection::qualifiedIn(schema, QStringLiteral("fz_changes"))
                                     .replace(QLatin1Char('\''), QLatin1String("''")),
                                 PgConnection::qualifiedIn(schema, QStringLiteral("fz_pruned")));
    }
    // The mark, the pruned horizon and the changed keys of every data file
    // in one round trip, one row per changed table with its keys in one
    // array: no more of a table's log rows are read than tell that it is to
    // be read whole (a log of a database made before a bulk change was one
    // row holds every key of it). Before the first look nothing is asked but
    // the mark.
    //
    // The mark is the oldest transaction whose log rows this look may not
    // see: one still running at its snapshot (or begun after it). Of those,
    // one running in another database of the cluster never writes these
    // logs, so it is left out; one that ended meanwhile may have been of
    // this database and stays in.
    *sql =
        QStringLiteral(
            "SELECT m.mark::text, p.below, d.oid::text || '.' || p.logs, c.s, c.tbl, "
            "c.keys, c.emptied, (SELECT array_agg(h.s || '.' || h.t) FROM unnest($2::text[], $3::text[]) "
            "h(s, t) "
            "WHERE to_regclass(format('%I.%I', h.s, h.t)) IS NULL), %4, "
            "pg_snapshot_xmax(pg_current_snapshot())::text "
            "FROM (SELECT oid FROM pg_database WHERE datname = current_database()) d "
            "CROSS JOIN LATERAL (SELECT coalesce(min(x), pg_snapshot_xmax(pg_current_snapshot())) "
            "AS mark FROM pg_snapshot_xip(pg_current_snapshot()) x WHERE NOT EXISTS "
            "(SELECT FROM pg_stat_activity a WHERE a.backend_xid = x::xid AND a.datid <> d.oid)) m "
            "CROSS JOIN (SELECT max(below) AS below, string_agg(s || '=' || o::text, '.') AS logs "
            "FROM (%1) x) p "
            "LEFT JOIN (SELECT h.s, h.t AS tbl, CASE WHEN count(*) <= h.few THEN "
            "array_agg(l.key) FILTER (WHERE l.key IS NOT NULL) END AS keys, bool_or(l.key IS NULL) AS "
            "emptied "
            "FROM (SELECT s, t, greatest(%3, max(n) / %5) AS few FROM unnest($2::text[], $3::text[], "
            "$4::bigint[]) u(s, t, n) GROUP BY s, t) h "
            "CROSS JOIN LATERAL (SELECT key FROM (%2) l WHERE l.s = h.s AND l.tbl = h.t LIMIT h.few + 1) l "
            "GROUP BY h.s, h.t, h.few) c ON true")
            .arg(pruned, logs)
            .arg(pgschema::fewChangedKeys)
            .arg(PgConnection::historySql())
            .arg(mostChangedShare);
    *params = {mark_.isEmpty() ? QVariant() : QVariant(mark_), tables, names, held,
               QStringLiteral("{") + QString::fromLatin1(ownList(conn.transactionId())) + QLatin1Char('}')};
}

bool PgCaches::takeLook(PgConnection& conn, const PgResult* answer, QString* error)
{
    if (!answer) {
        *error = conn.readFailureText();
        if (error->isEmpty())
            *error =
                QStringLiteral("Дневникът на промените в %1 не може да бъде прочетен.").arg(conn.place());
        return false;
    }
    const PgResult& r = *answer;
    if (r.rows() == 0) {
        *error = QStringLiteral("Дневникът на промените в %1 не може да бъде прочетен.").arg(conn.place());
        return false;
    }
    const QString previous = mark_;
    mark_ = r.text(0, 0);
    // Another history of the server (a promoted standby, a recovery), or a
    // server whose next transaction id lies below the last look's mark (a
    // restore): the held rows and the ids of the program's own writes are
    // of a past that is not there any more.
    const QString history = r.text(0, 8);
    const bool anotherPast = (!history_.isEmpty() && history != history_) ||
                             (!previous.isEmpty() && r.text(0, 9).toULongLong() < previous.toULongLong());
    history_ = history;
    if (anotherPast)
        own_.clear();
    // An own transaction below the mark is below every later look's too.
    own_.erase(std::remove_if(own_.begin(), own_.end(),
                              [&](const QByteArray& x) { return x.toULongLong() < mark_.toULongLong(); }),
               own_.end());
    // The database, then each data file's log: one made anew under the same
    // name gives other numbers.
    const QStringList places = r.text(0, 2).split(QLatin1Char('.'));
    const bool sameDatabase = places.value(0) == database_;
    database_ = places.value(0);
    std::set<QString> anew;
    for (const QString& place : places.mid(1)) {
        const QString schema = place.section(QLatin1Char('='), 0, 0);
        QString& log = logOf_[schema];
        if (!log.isEmpty() && log != place)
            anew.insert(schema);
        log = place;
    }
    if (!previous.isEmpty() &&
        (!sameDatabase || anotherPast || previous.toULongLong() < quint64(r.number(0, 1)))) {
        // Another database or past, or a log that no longer reaches back to the last look.
        for (Entry& e : entries_)
            drop(e);
        return true;
    }
    for (Entry& e : entries_)
        if (anew.count(e.table->schema))
            drop(e);
    // A table gone from its schema is not answered from memory: its next
    // read asks the server, which tells it.
    if (!r.isNull(0, 7))
        for (const QString& gone : r.text(0, 7).mid(1).chopped(1).split(QLatin1Char(',')))
            for (Entry& e : entries_)
                if (e.table->schema + QLatin1Char('.') + QString::fromStdString(e.table->info.nameUtf8) ==
                    gone)
                    drop(e);
    for (int i = 0; i < r.rows(); ++i) {
        if (r.isNull(i, 4))
            continue;
        const std::vector<qint64> keys = r.isNull(i, 5) ? std::vector<qint64>() : keysOf(r.bytes(i, 5));
        // Emptied at once by a TRUNCATE, or most of it changed: read whole.
        const bool emptied = r.bytes(i, 6) == "t" || r.isNull(i, 5);
        const QString schema = r.text(i, 3);
        for (Entry& e : entries_) {
            if (!e.cache->loaded() || e.table->schema != schema ||
                r.bytes(i, 4) != std::string_view(e.table->info.nameUtf8))
                continue;
            if (emptied)
                dropChanged(e);
            else
                e.noted.insert(e.noted.end(), keys.begin(), keys.end());
        }
    }
    return true;
}

void PgCaches::put(Entry& e, qint64 key, const PgResult* r, int row, const std::vector<int>& heldAt,
                   const std::vector<int>& storedAt, bool inTransaction)
{
    TableCache& cache = *e.cache;
    if (inTransaction)
        readInTransaction_.emplace_back(&cache, key);
    const auto at = std::lower_bound(cache.rowids().begin(), cache.rowids().end(), key);
    const std::size_t index = std::size_t(at - cache.rowids().begin());
    const bool heldRow = at != cache.rowids().end() && *at == key;
    // Values not beside these rows are read again when next asked for.
    for (auto& [c, values] : e.stored)
        if (values.size() != cache.rowids().size())
            values.clear();
    if (!r) {
        cache.drop(key);
        for (auto& [c, values] : e.stored)
            if (heldRow && !values.empty())
                values.erase(index);
        return;
    }
    const std::vector<int> held = cache.held();
    std::vector<TableCache::Cell> cells(held.size());
    for (std::size_t k = 0; k < held.size(); ++k)
        cells[k] =
            cellOf(*r, row, heldAt[k], e.table->info.columns[held[k]].kind == ColumnInfo::Kind::Number);
    cache.put(key, cells.data());
    std::size_t j = 0;
    for (auto& [c, values] : e.stored) {
        const int column = storedAt[j++];
        if (values.empty())
            continue;
        if (heldRow)
            values.set(index, *r, row, column);
        else if (cache.loaded())
            values.append(*r, row, column);
    }
}

void PgCaches::noteStored(const PgConnection& conn, const PgTable& table, qint64 key, const PgResult& r)
{
    for (Entry& e : entries_) {
        if (e.table->qualified != table.qualified || !e.cache->loaded())
            continue;
        // The statement answered every column after the key, in table order.
        std::vector<int> heldAt, storedAt;
        for (int c : e.cache->held())
            heldAt.push_back(c + 1);
        for (const auto& [c, values] : e.stored)
            storedAt.push_back(c + 1);
        const std::vector<int> held = e.cache->held();
        put(e, key, &r, 0, heldAt, storedAt, conn.inServerTransaction());
        if (!e.cache->loaded()) { // a row added between others: read whole next
            drop(e);
            e.heldBefore = held;
        }
    }
}

bool PgCaches::reread(PgConnection& conn, Entry& e, const std::vector<qint64>& keys, QString* error)
{
    TableCache& cache = *e.cache;
    const PgTable* table = e.table.get();
    const std::vector<int> held = cache.held();
    const std::vector<int> more = storedColumns(e.stored);
    std::vector<int> heldAt, storedAt;
    PgResult r;
    if (!conn.exec(selectList(*table, held, more, &heldAt, &storedAt) + QStringLiteral(" WHERE ") +
                       table->key + QStringLiteral(" = ANY($1::bigint[]) ORDER BY ") + table->key,
                   {keyArray(keys)}, &r)) {
        *error = readText(conn, table->info.name);
        drop(e);
        return false;
    }
    rowsRead_ += quint64(r.rows());
    // In key order, so that rows added at the end are appended in order.
    int row = 0;
    for (qint64 key : keys) {
        if (!cache.loaded())
            break;
        const bool here = row < r.rows() && r.number(row, 0) == key;
        put(e, key, here ? &r : nullptr, row, heldAt, storedAt, conn.inServerTransaction());
        if (here)
            ++row;
    }
    if (!cache.loaded()) { // a row added between others: read whole next
        drop(e);
        e.heldBefore = held;
    }
    return true;
}

bool PgCaches::load(PgConnection& conn, Entry& e, const std::vector<int>& asked, QString* error)
{
    TableCache& cache = *e.cache;
    const PgTable* table = e.table.get();
    std::vector<int> wanted = asked;
    // Rows read whole again bring every column held before, and any asked
    // for ahead, in one statement.
    wanted.insert(wanted.end(), e.heldBefore.begin(), e.heldBefore.end());
    std::vector<int> columns = cache.missing(wanted);
    // The stored values kept beside that are not complete come in the same
    // statement: all of them when the rows are read whole.
    std::vector<int> more;
    for (const auto& [c, values] : e.stored)
        if (!cache.loaded() || values.size() != cache.rowids().size())
            more.push_back(c);
    if (cache.loaded() && columns.empty() && more.empty()) {
        e.heldBefore.clear();
        return true;
    }
    std::vector<int> heldAt, storedAt;
    PgResult r;
    // In the order the server finds cheapest, put in key order here: a
    // table whose rows were all changed is read faster whole than along its
    // key's index.
    if (!conn.exec(selectList(*table, columns, more, &heldAt, &storedAt), {}, &r)) {
        *error = readText(conn, table->info.name);
        return false;
    }
    std::vector<qint64> keys(std::size_t(r.rows()));
    for (int i = 0; i < r.rows(); ++i)
        keys[std::size_t(i)] = r.number(i, 0);
    const std::vector<int> order = keyOrder(keys);
    const auto resultRow = [&](std::size_t row) { return order.empty() ? int(row) : order[row]; };
    std::vector<bool> number;
    for (int c : columns)
        number.push_back(table->info.columns[c].kind == ColumnInfo::Kind::Number);
    const auto cell = [&](std::size_t row, std::size_t k) {
        return cellOf(r, resultRow(row), heldAt[k], number[k]);
    };
    ++tablesRead_;
    rowsRead_ += quint64(r.rows());
    if (conn.inServerTransaction())
        loadedInTransaction_.push_back(&cache);
    const std::vector<int> heldNow = cache.held();
    // The stored values kept beside, made while the held columns are folded.
    std::vector<PgStoredValues> made(more.size());
    const auto keep = [&](std::size_t j) {
        made[j].reserve(std::size_t(r.rows()));
        for (std::size_t i = 0; i < std::size_t(r.rows()); ++i)
            made[j].append(r, resultRow(i), storedAt[j]);
    };
    std::vector<std::thread> keeping;
    std::size_t kept = 0;
    if (r.rows() >= sideBySide)
        for (; kept < more.size(); ++kept) {
            try {
                keeping.emplace_back(keep, kept);
            } catch (const std::system_error&) {
                break;
            }
        }
    const bool took = cache.take(columns, std::move(keys), cell);
    for (std::size_t j = kept; took && j < more.size(); ++j)
        keep(j);
    for (std::thread& t : keeping)
        t.join();
    if (took) {
        e.heldBefore.clear();
        e.noted.clear();
        for (std::size_t j = 0; j < more.size(); ++j)
            e.stored[more[j]] = std::move(made[j]);
        return true;
    }
    // Other rows than those held: every column afresh.
    e.heldBefore = heldNow;
    return load(conn, e, wanted, error);
}

void PgCaches::willAsk(const std::shared_ptr<const PgTable>& table, const std::vector<int>& columns)
{
    Entry& e = entryOf(*cacheOf(table));
    for (int c : columns)
        e.stored[c];
    e.heldBefore.insert(e.heldBefore.end(), columns.begin(), columns.end());
}

TableCache* PgCaches::rows(PgConnection& conn, const std::shared_ptr<const PgTable>& table,
                           const std::vector<int>& columns, QString* error)
{
    TableCache* cache = cacheOf(table);
    // A transaction ended without this session's commit or rollback (a
    // statement ended it): what was read inside it may have been undone.
    if ((!readInTransaction_.empty() || !loadedInTransaction_.empty()) && !conn.inServerTransaction())
        transactionEnded(false);
    if (mark_.isEmpty() || lookedAt_ != conn.generation()) {
        if (!look(conn, error))
            return nullptr;
        lookedNow(conn);
    }
    // Only the table asked for is brought up to date now; the others keep
    // their noted rows until they are used. Most of the table changed: one
    // read of it whole costs less than one of the keys.
    Entry& e = entryOf(*cache);
    std::vector<qint64> keys = std::move(e.noted);
    e.noted.clear();
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    if (!keys.empty() && cache->loaded()) {
        const bool many = keys.size() > std::size_t(pgschema::fewChangedKeys);
        if (many && keys.size() * mostChangedShare > cache->rowids().size()) {
            dropChanged(e);
        } else {
            // A large share changed: the fields asked for now and those
            // whose stored values are kept (those the counters of every click
            // read) are read again for those rows; another searched field
            // whole when a click next asks for it, as a file's is after
            // another program's write, rather than row by row now.
            if (many && keys.size() * manyChangedShare > cache->rowids().size()) {
                std::vector<int> kept = storedColumns(e.stored);
                kept.insert(kept.end(), columns.begin(), columns.end());
                cache->keepOnly(kept);
            }
            if (!reread(conn, e, keys, error))
                return nullptr;
        }
    }
    if (!load(conn, e, columns, error))
        return nullptr;
    return cache;
}

const PgStoredValues* PgCaches::stored(PgConnection& conn, const std::shared_ptr<const PgTable>& table,
                                       int column, const std::vector<int>& held, QString* error)
{
    // Asked for before the rows are read: they come with the held columns.
    entryOf(*cacheOf(table)).stored[column];
    TableCache* cache = rows(conn, table, held, error);
    if (!cache)
        return nullptr;
    Entry& e = entryOf(*cache);
    if (const auto it = e.stored.find(column);
        it != e.stored.end() && it->second.size() == cache->rowids().size())
        return &it->second;
    // The column's values of the held rows; when other rows came back, the
    // table is read again whole with it.
    PgResult r;
    if (!conn.exec(selectList(*e.table, {}, {column}) + QStringLiteral(" ORDER BY ") + e.table->key, {},
                   &r)) {
        *error = readText(conn, e.table->info.name);
        return nullptr;
    }
    PgStoredValues& values = e.stored[column];
    values.clear();
    bool same = r.rows() == int(cache->rowids().size());
    for (int i = 0; same && i < r.rows(); ++i)
        same = r.number(i, 0) == cache->rowids()[std::size_t(i)];
    if (same) {
        values.reserve(std::size_t(r.rows()));
        for (int i = 0; i < r.rows(); ++i)
            values.append(r, i, 1);
        return &values;
    }
    drop(e);
    if (!rows(conn, table, {}, error))
        return nullptr;
    return &entryOf(*cache).stored[column];
}
