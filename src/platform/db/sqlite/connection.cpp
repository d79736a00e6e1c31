#include "connection.h"

#include "platform/db/engine.h"
#include "platform/db/engineroom.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <mutex>

namespace
{

ColumnInfo::Kind kindOf(const QString& declaredType)
{
    // SQLite's own rules for a column's affinity.
    const QString t = declaredType.toUpper();
    if (t.contains(QLatin1String("INT")))
        return ColumnInfo::Kind::Number;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) ||
        t.contains(QLatin1String("TEXT")))
        return ColumnInfo::Kind::Text;
    if (t.isEmpty() || t.contains(QLatin1String("BLOB")))
        return ColumnInfo::Kind::Other;
    return ColumnInfo::Kind::Number; // REAL, FLOAT, DOUBLE, NUMERIC, ...
}

// The declared default when it is a plain number or quoted text.
QVariant literalDefault(const QVariant& declared)
{
    if (declared.isNull())
        return QVariant();
    const QString text = declared.toString().trimmed();
    bool ok = false;
    const qlonglong i = text.toLongLong(&ok);
    if (ok)
        return i;
    const double d = text.toDouble(&ok);
    if (ok)
        return d;
    if (text.size() >= 2 && text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\'')))
        return text.mid(1, text.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
    return QVariant();
}

// fz_rank(value, rank): the rank of the value's text as a record set reads
// it, or NULL when it has none.
void rankValue(sqlite3_context* context, int, sqlite3_value** argv)
{
    const auto* rank = static_cast<const db::Rank*>(sqlite3_value_pointer(argv[1], rankPointerType));
    if (!rank) {
        sqlite3_result_error(context, "fz_rank needs a rank", -1);
        return;
    }
    sqlite3_value* v = argv[0];
    std::optional<qint64> r;
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        r = (*rank)(QStringView());
        break;
    case SQLITE_FLOAT:
        r = (*rank)(QVariant(sqlite3_value_double(v)).toString());
        break;
    case SQLITE_BLOB:
        r = (*rank)(QString::fromUtf8(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)));
        break;
    default: {
        // Short ASCII texts (dates, numbers) are widened in place; any other
        // text is translated by SQLite, as a record set reads it.
        const auto* bytes = sqlite3_value_text(v);
        const int size = sqlite3_value_bytes(v);
        char16_t wide[32];
        bool ascii = size <= int(std::size(wide));
        for (int i = 0; ascii && i < size; ++i)
            ascii = bytes[i] < 0x80;
        if (ascii) {
            std::copy(bytes, bytes + size, wide);
            r = (*rank)(QStringView(wide, size));
        } else {
            const auto* text = static_cast<const char16_t*>(sqlite3_value_text16(v));
            r = (*rank)(QStringView(text, sqlite3_value_bytes16(v) / qsizetype(sizeof(char16_t))));
        }
    }
    }
    if (r)
        sqlite3_result_int64(context, *r);
    else
        sqlite3_result_null(context);
}

// The program's open connections, by file and thread (a Qt Sql connection
// serves the thread that made it).
struct OpenFile {
    QString path;
    QThread* thread = nullptr;
    std::weak_ptr<Connection> connection;
};
std::mutex openFilesLock;
std::vector<OpenFile> openFiles;

} // namespace

namespace
{
std::atomic<int> busyWaitMs{db::defaultWaitMs};
}

int Connection::busyWait()
{
    return busyWaitMs;
}

void Connection::setBusyWait(int ms)
{
    busyWaitMs = ms;
}

namespace
{
// Turns of the event loop that followed a wait that gave up: a click is
// over once the loop turns.
std::atomic<quint64> loopTurns{0};

// Waits begun, by the file's canonical path.
std::mutex waitsLock;
QHash<QString, int> waitsBegun;

QString waitKey(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(path).absoluteFilePath() : canonical;
}
} // namespace

int Connection::waitsOn(const QString& path)
{
    const QString key = waitKey(path);
    std::lock_guard<std::mutex> guard(waitsLock);
    return waitsBegun.value(key);
}

int Connection::onBusy(void* self, int count)
{
    // SQLite's own schedule: short sleeps first, so a brief hold costs little.
    static constexpr int delays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    static constexpr int steps = int(std::size(delays));
    auto* c = static_cast<Connection*>(self);
    const int wait = busyWaitMs;
    // The rest of a click whose wait gave up does not wait again: the user
    // waited once and is told once.
    // Without an event loop (a tool), a click is taken to last one wait.
    if (count == 0 && c->gaveUp_ && c->gaveUpTurn_ == loopTurns &&
        (QCoreApplication::instance() || c->sinceGaveUp_.elapsed() < wait))
        return 0;
    c->gaveUp_ = false;
    int waited = 0;
    for (int i = 0; i < std::min(count, steps); ++i)
        waited += delays[i];
    if (count >= steps)
        waited += (count - steps) * delays[steps - 1];
    int delay = delays[std::min(count, steps - 1)];
    if (waited + delay > wait)
        delay = wait - waited;
    if (delay <= 0) {
        c->gaveUp_ = true;
        c->gaveUpTurn_ = loopTurns;
        c->sinceGaveUp_.start();
        if (QCoreApplication* app = QCoreApplication::instance())
            QTimer::singleShot(0, app, [] { ++loopTurns; });
        return 0;
    }
    if (count == 0) {
        std::lock_guard<std::mutex> guard(waitsLock);
        ++waitsBegun[c->waitKey_];
    }
    sqlite3_sleep(delay);
    return 1;
}

std::shared_ptr<Connection> Connection::open(const QString& path, const QString& fileName, int* code)
{
    *code = 0;
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return nullptr;
    const QString key = info.canonicalFilePath();
    QThread* const thread = QThread::currentThread();
    std::lock_guard<std::mutex> guard(openFilesLock);
    // Files closed since leave their entries until here: a connection's end
    // never takes the lock, which a lookup may hold while its lock() of the
    // last reference ends it.
    std::erase_if(openFiles, [](const OpenFile& f) { return f.connection.expired(); });
    for (auto it = openFiles.begin(); it != openFiles.end(); ++it)
        if (it->path == key && it->thread == thread) {
            // A file deleted or replaced since is another file now.
            if (auto c = it->connection.lock(); c && !c->hasMoved())
                return c;
            openFiles.erase(it);
            break;
        }
    auto c = openNew(path, fileName, code);
    if (c)
        openFiles.push_back(OpenFile{key, thread, c});
    return c;
}

bool Connection::heldOpen(const QString& path)
{
    const QString key = QFileInfo(path).canonicalFilePath();
    std::lock_guard<std::mutex> guard(openFilesLock);
    for (const OpenFile& f : openFiles)
        if (f.path == key)
            if (auto c = f.connection.lock(); c && !c->hasMoved())
                return true;
    return false;
}

bool Connection::hasMoved() const
{
    int moved = 0;
    return sqlite3_file_control(handle_, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || moved != 0;
}

std::shared_ptr<Connection> Connection::openNew(const QString& path, const QString& fileName, int* code)
{
    static std::atomic<int> counter{0};
    const QFileInfo info(path);
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return nullptr;

    std::shared_ptr<Connection> c(new Connection);
    c->name_ = QStringLiteral("fz_db_%1").arg(++counter);
    c->fileName_ = fileName;
    c->path_ = info.absoluteFilePath();
    c->waitKey_ = waitKey(c->path_);
    c->db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), c->name_);
    // mode=rw opens an existing file only; SQLite would otherwise create it.
    // A file another program holds is waited on briefly, then reported.
    c->db_.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(busyWait()));
    c->db_.setDatabaseName(QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded) +
                           QStringLiteral("?mode=rw"));
    if (!c->db_.open())
        return nullptr;
    const QVariant h = c->db_.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    c->handle_ = *static_cast<sqlite3* const*>(h.constData());
    if (!c->handle_)
        return nullptr;
    sqlite3_busy_handler(c->handle_, &Connection::onBusy, c.get());
    // A quoted name of a field that is gone must be an error, never read as
    // the text of the name.
    sqlite3_db_config(c->handle_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(c->handle_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    {
        // SQLite reads a file lazily; a file that is no database fails here.
        QSqlQuery check(c->db_);
        if (!check.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !check.next()) {
            *code = sqlite3_extended_errcode(c->handle_);
            return nullptr;
        }
        // Room for the whole of the largest table, so a full pass stays in memory.
        check.exec(QStringLiteral("PRAGMA cache_size = -32768"));
    }
    if (!TableCache::registerFunctions(c->handle_) ||
        sqlite3_create_function_v2(c->handle_, "fz_rank", 2, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr,
                                   &rankValue, nullptr, nullptr, nullptr) != SQLITE_OK)
        return nullptr;
    sqlite3_update_hook(c->handle_, &Connection::onUpdate, c.get());
    sqlite3_rollback_hook(c->handle_, &Connection::onRollback, c.get());
    const char* versions =
        "SELECT d.data_version, s.schema_version FROM pragma_data_version AS d, pragma_schema_version AS s";
    if (sqlite3_prepare_v2(c->handle_, versions, -1, &c->versions_, nullptr) != SQLITE_OK)
        return nullptr;
    c->totalChanges_ = sqlite3_total_changes64(c->handle_);
    return c;
}

Connection::~Connection()
{
    if (versions_)
        sqlite3_finalize(versions_);
    statements_.clear();
    if (handle_) {
        sqlite3_update_hook(handle_, nullptr, nullptr);
        sqlite3_rollback_hook(handle_, nullptr, nullptr);
    }
    if (db_.isValid())
        db_.close();
    db_ = QSqlDatabase();
    if (!name_.isEmpty())
        QSqlDatabase::removeDatabase(name_);
}

std::shared_ptr<const TableInfo> Connection::describe(const QString& table, int* code)
{
    *code = 0;
    QSqlQuery& find = statement(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"));
    find.addBindValue(table);
    if (!find.exec() || !find.next()) {
        if (find.lastError().isValid())
            *code = sqlite3_extended_errcode(handle_);
        find.finish();
        return nullptr;
    }
    auto info = std::make_shared<TableInfo>();
    info->name = find.value(0).toString();
    find.finish();
    info->quoted = quotedName(info->name);
    info->nameUtf8 = info->name.toStdString();

    QSqlQuery columns(db_);
    if (!columns.exec(QStringLiteral("PRAGMA table_info(%1)").arg(info->quoted))) {
        *code = sqlite3_extended_errcode(handle_);
        return nullptr;
    }
    int keyColumns = 0, integerKey = -1;
    while (columns.next()) {
        ColumnInfo col;
        col.name = columns.value(1).toString();
        col.quoted = quotedName(col.name);
        col.kind = kindOf(columns.value(2).toString());
        col.notNull = columns.value(3).toInt() != 0;
        col.defaultValue = literalDefault(columns.value(4));
        if (columns.value(5).toInt() > 0) {
            ++keyColumns;
            if (columns.value(2).toString().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
                integerKey = int(info->columns.size());
        }
        info->byLowerName.insert(col.name.toLower(), int(info->columns.size()));
        info->columns.append(col);
    }
    columns.finish();
    if (info->columns.isEmpty())
        return nullptr;
    // A single INTEGER PRIMARY KEY is the rowid under another name.
    if (keyColumns == 1 && integerKey >= 0)
        info->columns[integerKey].rowid = true;
    QSqlQuery indexes(db_);
    if (!indexes.exec(QStringLiteral("PRAGMA index_list(%1)").arg(info->quoted))) {
        *code = sqlite3_extended_errcode(handle_);
        return nullptr;
    }
    while (indexes.next())
        info->uniqueIndex = info->uniqueIndex || indexes.value(2).toInt() != 0;
    indexes.finish();

    // Record sets of one table share one cache while the table's shape holds.
    for (auto& entry : caches_)
        if (entry->info().name == info->name && entry->info().columns.size() == info->columns.size()) {
            bool same = true;
            for (int i = 0; same && i < info->columns.size(); ++i)
                same = entry->info().columns[i].name == info->columns[i].name &&
                       entry->info().columns[i].kind == info->columns[i].kind;
            if (same)
                return entry->sharedInfo();
        }
    return info;
}

TableCache* Connection::cache(const std::shared_ptr<const TableInfo>& table, int* code)
{
    auto failed = [this, code] {
        *code = sqlite3_extended_errcode(handle_);
        return nullptr;
    };
    if (!dropStaleCaches())
        return failed();
    for (auto& entry : caches_)
        if (&entry->info() == table.get()) {
            if (!entry->refresh(handle_, nullptr)) // the cache is dropped
                return failed();
            // Some deletions reach no hook: the row whose key an update changed,
            // a row that a REPLACE pushed out, a whole-table delete. The rows
            // held can then only be more than the table's. Counting them reads
            // the whole table, so it is done only after a change that may
            // have been one: record sets' writes are known row by row.
            if (entry->checkedChanges() != unseenChanges() && !entry->checkRowCount(handle_))
                return failed();
            entry->setCheckedChanges(unseenChanges());
            return entry.get();
        }
    caches_.push_back(std::make_unique<TableCache>(table));
    caches_.back()->setCheckedChanges(unseenChanges());
    return caches_.back().get();
}

Connection::ChangeMark Connection::changeMark() const
{
    return ChangeMark{sqlite3_total_changes64(handle_), hookedTotal_};
}

void Connection::accountWrite(const ChangeMark& before, const TableInfo& table)
{
    const long long changed = sqlite3_total_changes64(handle_) - before.total;
    // One row, reported by the hook (a trigger's further changes, a REPLACE
    // on a unique index or anything unreported leaves it to the count check).
    if (changed == 1 && hookedTotal_ - before.hooked == 1 && !table.uniqueIndex)
        accountedChanges_ += 1;
}

void Connection::noteChange(const TableInfo& table, qint64 rowid)
{
    noteRow(table.nameUtf8.c_str(), rowid);
}

std::size_t Connection::heldBytes() const
{
    std::size_t bytes = 0;
    for (const auto& entry : caches_)
        bytes += entry->heldBytes();
    return bytes;
}

QSqlQuery& Connection::statement(const QString& sql)
{
    // Most recently used last; a caller holds at most a few at a time.
    for (auto it = statements_.begin(); it != statements_.end(); ++it)
        if (it->first == sql) {
            std::rotate(it, it + 1, statements_.end());
            return *statements_.back().second;
        }
    if (statements_.size() >= 128)
        statements_.erase(statements_.begin());
    auto query = std::make_unique<QSqlQuery>(db_);
    query->setForwardOnly(true);
    query->prepare(sql);
    statements_.emplace_back(sql, std::move(query));
    return *statements_.back().second;
}

bool Connection::dropStaleCaches()
{
    // Other connections' commits change the data version; this connection's
    // own changes come row by row through the update hook. A change the hook
    // did not report (a whole-table delete) shows as a difference in the count.
    long long dataVersion = -1, schemaVersion = -1;
    const bool read = sqlite3_step(versions_) == SQLITE_ROW;
    if (read) {
        dataVersion = sqlite3_column_int64(versions_, 0);
        schemaVersion = sqlite3_column_int64(versions_, 1);
    }
    sqlite3_reset(versions_);
    const long long total = sqlite3_total_changes64(handle_);
    if (dataVersion < 0 || dataVersion != dataVersion_ || schemaVersion != schemaVersion_ ||
        total - totalChanges_ != hookedChanges_)
        allStale_ = true;
    if (schemaVersion != schemaVersion_ && schemaVersion_ >= 0)
        caches_.clear(); // fields may differ now
    dataVersion_ = dataVersion;
    schemaVersion_ = schemaVersion;
    totalChanges_ = total;
    hookedChanges_ = 0;
    if (allStale_) {
        for (auto& entry : caches_)
            entry->invalidate();
        allStale_ = false;
    }
    return read;
}

void Connection::onUpdate(void* self, int, const char* database, const char* table, long long rowid)
{
    auto* c = static_cast<Connection*>(self);
    ++c->hookedChanges_;
    ++c->hookedTotal_;
    if (qstrcmp(database, "main") == 0)
        c->noteRow(table, rowid);
}

void Connection::noteRow(const char* table, qint64 rowid)
{
    for (auto& entry : caches_)
        if (entry->info().nameUtf8 == table)
            entry->noteChange(rowid);
}

void Connection::onRollback(void* self)
{
    static_cast<Connection*>(self)->allStale_ = true;
}
