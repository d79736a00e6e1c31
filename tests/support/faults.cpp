#include "support/faults.h"

#include "support/pgcluster.h"
#include "support/pgproxy.h"

#include "platform/db/database.h"
#include "platform/db/postgres/pgconnection.h"

#include <libpq-fe.h>

#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

BusyWait::BusyWait(int ms) : before_(Database::busyWait())
{
    Database::setBusyWait(ms);
}

BusyWait::~BusyWait()
{
    Database::setBusyWait(before_);
}

WaitCount::WaitCount(const QString& path) : path_(path), start_(Database::busyWaits(path)) {}

int WaitCount::waits() const
{
    return Database::busyWaits(path_) - start_;
}

FileLock::FileLock(const QString& path) : FileLock(path, Level::Exclusive, QString())
{
    shortened_.emplace(200);
}

FileLock::FileLock(const QString& path, Level level, const QString& statement)
{
    const QByteArray name = QFile::encodeName(path);
    if (sqlite3_open_v2(name.constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return;
    const char* begin = level == Level::Exclusive ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE";
    if (sqlite3_exec(db_, begin, nullptr, nullptr, nullptr) != SQLITE_OK)
        return;
    held_ = true;
    if (!statement.isEmpty() &&
        sqlite3_exec(db_, statement.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        release();
}

FileLock::~FileLock()
{
    release();
    sqlite3_close(db_);
}

void FileLock::release()
{
    if (held_)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    held_ = false;
}

bool FileLock::commit()
{
    if (!held_)
        return false;
    held_ = false;
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

namespace
{

// The test file system wraps the real default one for as long as a
// LockAfterCommit or a FailingCalls lives; its state lives for the whole
// process: the program's connections opened through it may outlive both.
struct Watch {
    sqlite3_vfs* real = nullptr; // the default file system that is wrapped
    int users = 0;
    std::mutex lock;
    QStringList keys; // canonical paths of the data files opened, by id

    // LockAfterCommit
    QString armedPath; // canonical; empty while not armed
    QString path;
    QString statement;
    bool afterRead = false; // armed for the next read, not the next commit
    std::unique_ptr<FileLock> lockTaken;

    // FailingCalls
    QHash<int, int> calls; // by file id
    int failKey = -1;      // the file whose call `failAt` fails
    int failAt = 0;
    // Or the first call of this kind (a lock at this level or more) fails.
    std::optional<FailingCalls::Call> failKind;
    int failLevel = 0;
    std::optional<FailingCalls::Call> failed;
    int heldLevel = 0; // a lock held past the wait from the failed call on
};

Watch& watch()
{
    static Watch w;
    return w;
}

int keyOf(const QString& canonical)
{
    Watch& w = watch();
    std::lock_guard<std::mutex> guard(w.lock);
    int at = int(w.keys.indexOf(canonical));
    if (at < 0) {
        at = int(w.keys.size());
        w.keys << canonical;
    }
    return at;
}

// A data file or its journal opened through the test file system: the real
// file follows this header in the memory SQLite gives for it.
struct WrappedFile {
    sqlite3_file base;
    sqlite3_io_methods methods; // of the real file's version
    sqlite3_file* real;
    const char* name; // SQLite keeps it until the file is closed
    int key;          // the data file's id, a journal's its data file's
    bool wrote;       // an exclusive lock since the file was last unlocked
};

WrappedFile* wrapped(sqlite3_file* f)
{
    return reinterpret_cast<WrappedFile*>(f);
}

sqlite3_file* real(sqlite3_file* f)
{
    return wrapped(f)->real;
}

const sqlite3_io_methods& io(sqlite3_file* f)
{
    return *real(f)->pMethods;
}

// Counts a call on the file; the SQLite code it fails with, or SQLITE_OK
// when it goes through.
int counted(sqlite3_file* f, FailingCalls::Call call, int level = 0)
{
    Watch& w = watch();
    std::lock_guard<std::mutex> guard(w.lock);
    const int key = wrapped(f)->key;
    if (key != w.failKey) {
        ++w.calls[key];
        return SQLITE_OK;
    }
    // The other program keeps what it took until the test lets go; each
    // retry of the busy wait meets it again.
    if (call == FailingCalls::Call::Lock && w.heldLevel > 0 && level >= w.heldLevel)
        return SQLITE_BUSY;
    const bool first = w.failKind && !w.failed && call == *w.failKind && level >= w.failLevel;
    if (++w.calls[key] != w.failAt && !first)
        return SQLITE_OK;
    w.failed = call;
    switch (call) {
    case FailingCalls::Call::Read:
        return SQLITE_IOERR_READ;
    case FailingCalls::Call::Write:
        return SQLITE_FULL;
    case FailingCalls::Call::Sync:
        return SQLITE_IOERR_FSYNC;
    case FailingCalls::Call::Lock:
        w.heldLevel = level;
        return SQLITE_BUSY;
    }
    return SQLITE_OK;
}

// The file's connection has let go of it after a read, or after a write
// when `wrote`.
void afterUnlock(int key, bool wrote)
{
    Watch& w = watch();
    if (w.armedPath.isEmpty() || w.afterRead == wrote || key != keyOf(w.armedPath))
        return;
    // Disarmed first: the lock's own connection opens through here too.
    w.armedPath.clear();
    w.lockTaken = std::make_unique<FileLock>(w.path, FileLock::Level::Exclusive, w.statement);
}

using Call = FailingCalls::Call;

// Every method is the real file's; the calls are counted and the locks
// watched on their way.
const sqlite3_io_methods wrapperMethods = {
    3,
    [](sqlite3_file* f) { return io(f).xClose(real(f)); },
    [](sqlite3_file* f, void* buf, int n, sqlite3_int64 at) {
        const int rc = counted(f, Call::Read);
        return rc == SQLITE_OK ? io(f).xRead(real(f), buf, n, at) : rc;
    },
    [](sqlite3_file* f, const void* buf, int n, sqlite3_int64 at) {
        const int rc = counted(f, Call::Write);
        return rc == SQLITE_OK ? io(f).xWrite(real(f), buf, n, at) : rc;
    },
    [](sqlite3_file* f, sqlite3_int64 size) { return io(f).xTruncate(real(f), size); },
    [](sqlite3_file* f, int flags) {
        const int rc = counted(f, Call::Sync);
        return rc == SQLITE_OK ? io(f).xSync(real(f), flags) : rc;
    },
    [](sqlite3_file* f, sqlite3_int64* size) { return io(f).xFileSize(real(f), size); },
    [](sqlite3_file* f, int level) {
        int rc = counted(f, Call::Lock, level);
        if (rc == SQLITE_OK)
            rc = io(f).xLock(real(f), level);
        if (rc == SQLITE_OK && level == SQLITE_LOCK_EXCLUSIVE)
            wrapped(f)->wrote = true;
        return rc;
    },
    [](sqlite3_file* f, int level) {
        const int rc = io(f).xUnlock(real(f), level);
        // Not on the way down to SHARED after the commit: another
        // connection can take the file only once this one lets go of it.
        WrappedFile* w = wrapped(f);
        if (rc == SQLITE_OK && level == SQLITE_LOCK_NONE) {
            const bool wrote = w->wrote;
            w->wrote = false;
            afterUnlock(w->key, wrote);
        }
        return rc;
    },
    [](sqlite3_file* f, int* out) { return io(f).xCheckReservedLock(real(f), out); },
    [](sqlite3_file* f, int op, void* arg) { return io(f).xFileControl(real(f), op, arg); },
    [](sqlite3_file* f) { return io(f).xSectorSize(real(f)); },
    [](sqlite3_file* f) { return io(f).xDeviceCharacteristics(real(f)); },
    [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
        return io(f).xShmMap(real(f), page, size, extend, out);
    },
    [](sqlite3_file* f, int offset, int n, int flags) { return io(f).xShmLock(real(f), offset, n, flags); },
    [](sqlite3_file* f) { io(f).xShmBarrier(real(f)); },
    [](sqlite3_file* f, int deleteFlag) { return io(f).xShmUnmap(real(f), deleteFlag); },
    [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) { return io(f).xFetch(real(f), at, n, out); },
    [](sqlite3_file* f, sqlite3_int64 at, void* page) { return io(f).xUnfetch(real(f), at, page); },
};

const QString kJournal = QStringLiteral("-journal");

int openFile(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    sqlite3_vfs* vfs = watch().real;
    // Temporary files are never a data file's.
    if (!(flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_MAIN_JOURNAL)) || !name)
        return vfs->xOpen(vfs, name, file, flags, outFlags);
    auto* f = reinterpret_cast<WrappedFile*>(file);
    f->base.pMethods = nullptr;
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->name = name;
    f->wrote = false;
    QString dataFile = QFile::decodeName(name);
    if (flags & SQLITE_OPEN_MAIN_JOURNAL)
        dataFile.chop(kJournal.size());
    f->key = keyOf(QFileInfo(dataFile).canonicalFilePath());
    const int rc = vfs->xOpen(vfs, name, f->real, flags, outFlags);
    // SQLite closes a file whose methods are set, even after a failed open.
    if (f->real->pMethods) {
        f->methods = wrapperMethods;
        f->methods.iVersion = std::min(wrapperMethods.iVersion, f->real->pMethods->iVersion);
        f->base.pMethods = &f->methods;
    }
    return rc;
}

sqlite3_vfs& wrapperVfs()
{
    static sqlite3_vfs vfs{};
    return vfs;
}

// Makes the test file system SQLite's default; false when it could not.
bool useWrapper()
{
    Watch& w = watch();
    sqlite3_vfs& vfs = wrapperVfs();
    if (w.users > 0) {
        ++w.users;
        return true;
    }
    sqlite3_vfs* current = sqlite3_vfs_find(nullptr);
    if (!current || current == &vfs)
        return false;
    w.real = current;
    // The real file system's own methods but opening: they keep no state in
    // the object they are called with.
    vfs = *current;
    vfs.pNext = nullptr;
    vfs.zName = "fz_test_files";
    vfs.szOsFile = int(sizeof(WrappedFile)) + current->szOsFile;
    vfs.xOpen = &openFile;
    if (sqlite3_vfs_register(&vfs, 1) != SQLITE_OK)
        return false;
    w.users = 1;
    return true;
}

void leaveWrapper()
{
    if (--watch().users == 0)
        sqlite3_vfs_unregister(&wrapperVfs());
}

} // namespace

LockAfterCommit::LockAfterCommit()
{
    registered_ = useWrapper();
}

LockAfterCommit::~LockAfterCommit()
{
    release();
    watch().armedPath.clear();
    if (registered_)
        leaveWrapper();
}

void LockAfterCommit::arm(const QString& path, const QString& statement)
{
    Watch& w = watch();
    w.lockTaken.reset();
    w.path = path;
    w.statement = statement;
    w.afterRead = false;
    w.armedPath = QFileInfo(path).canonicalFilePath();
}

void LockAfterCommit::armAfterRead(const QString& path)
{
    arm(path, QString());
    watch().afterRead = true;
}

bool LockAfterCommit::held() const
{
    return watch().lockTaken && watch().lockTaken->held();
}

bool LockAfterCommit::takeDuring(After when, const QString& path, const std::function<void()>& act)
{
    if (when == After::Read)
        armAfterRead(path);
    else
        arm(path, QString());
    {
        const BusyWait shortened(200);
        act();
    }
    const bool taken = held();
    release();
    watch().armedPath.clear();
    return taken;
}

void LockAfterCommit::release()
{
    watch().lockTaken.reset();
}

FailingCalls::FailingCalls()
{
    registered_ = useWrapper();
    stop();
}

FailingCalls::~FailingCalls()
{
    stop();
    if (registered_)
        leaveWrapper();
}

void FailingCalls::watch(const QString& path, int failAt)
{
    stop();
    const int key = keyOf(QFileInfo(path).canonicalFilePath());
    Watch& w = ::watch();
    std::lock_guard<std::mutex> guard(w.lock);
    w.calls.clear();
    w.failKey = failAt > 0 ? key : -1;
    w.failAt = failAt;
}

void FailingCalls::watchFirst(const QString& path, Call call, int lockLevel)
{
    watch(path, 0);
    const int key = keyOf(QFileInfo(path).canonicalFilePath());
    Watch& w = ::watch();
    std::lock_guard<std::mutex> guard(w.lock);
    w.failKey = key;
    w.failKind = call;
    w.failLevel = lockLevel;
}

void FailingCalls::countAll()
{
    stop();
    Watch& w = ::watch();
    std::lock_guard<std::mutex> guard(w.lock);
    w.calls.clear();
}

void FailingCalls::stop()
{
    Watch& w = ::watch();
    std::lock_guard<std::mutex> guard(w.lock);
    w.failKey = -1;
    w.failAt = 0;
    w.failKind.reset();
    w.failLevel = 0;
    w.failed.reset();
    w.heldLevel = 0;
}

int FailingCalls::calls(const QString& path) const
{
    const int key = keyOf(QFileInfo(path).canonicalFilePath());
    Watch& w = ::watch();
    std::lock_guard<std::mutex> guard(w.lock);
    return w.calls.value(key);
}

std::optional<FailingCalls::Call> FailingCalls::failed() const
{
    Watch& w = ::watch();
    std::lock_guard<std::mutex> guard(w.lock);
    return w.failed;
}

bool damagePages(const QString& path)
{
    QSet<qint64> kept{1};
    qint64 pageSize = 0;
    {
        sqlite3* db = nullptr;
        const QByteArray name = QFile::encodeName(path);
        if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return false;
        }
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE rootpage > 0", -1, &st, nullptr) ==
            SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                kept.insert(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
        if (sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            pageSize = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    QFile file(path);
    if (pageSize <= 0 || !file.open(QIODevice::ReadWrite))
        return false;
    const qint64 pages = file.size() / pageSize;
    int damaged = 0;
    for (qint64 page = 2; page <= pages; ++page) {
        if (kept.contains(page))
            continue;
        file.seek((page - 1) * pageSize);
        file.write(QByteArray(int(pageSize), char(0x5a)));
        ++damaged;
    }
    return damaged > 0;
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    if (getrlimit(RLIMIT_FSIZE, &old_) != 0)
        return;
    // Past the limit a write fails with an error instead of ending the process.
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    set_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    if (set_)
        setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
}

namespace
{

// An administrator's session on the test cluster; nullptr when it could not
// be opened.
PGconn* adminSession(const QString& database)
{
    PGconn* c = PQconnectdb(PgCluster::instance().adminConnection(database).toUtf8().constData());
    if (PQstatus(c) == CONNECTION_OK)
        return c;
    PQfinish(c);
    return nullptr;
}

// Runs one statement with text values; its rows, or nothing with `ok` false.
QVector<QStringList> adminRows(PGconn* c, const QString& sql, const QStringList& values, bool* ok)
{
    std::vector<QByteArray> texts;
    std::vector<const char*> params;
    for (const QString& v : values)
        texts.push_back(v.toUtf8());
    for (const QByteArray& t : texts)
        params.push_back(t.constData());
    PGresult* r = PQexecParams(c, sql.toUtf8().constData(), int(params.size()), nullptr, params.data(), nullptr,
                               nullptr, 0);
    QVector<QStringList> rows;
    *ok = PQresultStatus(r) == PGRES_TUPLES_OK || PQresultStatus(r) == PGRES_COMMAND_OK;
    for (int i = 0; *ok && i < PQntuples(r); ++i) {
        QStringList row;
        for (int j = 0; j < PQnfields(r); ++j)
            row << (PQgetisnull(r, i, j) ? QStringLiteral("<null>") : QString::fromUtf8(PQgetvalue(r, i, j)));
        rows << row;
    }
    PQclear(r);
    return rows;
}

struct ServerWatch {
    QHash<QString, QStringList> sent; // statements by schema
    QStringList order;                // schemas in the order first used
    QString schema;
    int at = 0;
    std::optional<ServerFaults::Fault> fault;
    bool made = false;
    PGconn* holder = nullptr; // the test's session that holds tables
    int timeoutsBefore = 0;
    PgProxy* proxy = nullptr;
    int droppedBefore = 0;
};

ServerWatch& serverWatch()
{
    static ServerWatch w;
    return w;
}

const QByteArray kLockTimeout = "canceling statement due to lock timeout";

int lockTimeoutsSoFar()
{
    return int(PgCluster::instance().log().count(kLockTimeout));
}

// Ends the server process of a session and waits until it is gone.
bool endSession(int pid)
{
    PGconn* c = adminSession(QStringLiteral("postgres"));
    if (!c || pid <= 0) {
        PQfinish(c);
        return false;
    }
    bool ok = false;
    const QVector<QStringList> rows =
        adminRows(c, QStringLiteral("SELECT pg_terminate_backend($1::int, 60000)"), {QString::number(pid)}, &ok);
    PQfinish(c);
    return ok && rows.value(0).value(0) == QLatin1String("t");
}

// Takes every table of `schema` that the session `pid` does not hold itself,
// in EXCLUSIVE mode, in an open transaction of the test's own.
PGconn* holdTables(int pid, const QString& schema)
{
    bool ok = false;
    PGconn* probe = adminSession(QStringLiteral("postgres"));
    const QString database =
        probe ? adminRows(probe, QStringLiteral("SELECT datname FROM pg_stat_activity WHERE pid = $1::int"),
                          {QString::number(pid)}, &ok)
                    .value(0)
                    .value(0)
              : QString();
    PQfinish(probe);
    if (!ok || database.isEmpty())
        return nullptr;
    PGconn* c = adminSession(database);
    if (!c)
        return nullptr;
    const QVector<QStringList> tables = adminRows(
        c, QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = $1 ORDER BY 1"), {schema}, &ok);
    int taken = 0;
    if (ok && adminRows(c, QStringLiteral("BEGIN"), {}, &ok).isEmpty() && ok) {
        for (const QStringList& t : tables) {
            adminRows(c, QStringLiteral("SAVEPOINT hold"), {}, &ok);
            // NOWAIT: a table the program's open transaction holds is its own.
            adminRows(c,
                      QStringLiteral("LOCK TABLE \"%1\".\"%2\" IN EXCLUSIVE MODE NOWAIT").arg(schema, t.value(0)),
                      {}, &ok);
            if (ok)
                ++taken;
            else
                adminRows(c, QStringLiteral("ROLLBACK TO SAVEPOINT hold"), {}, &ok);
        }
    }
    if (taken == 0) {
        PQfinish(c);
        return nullptr;
    }
    return c;
}

void onStatement(const PgConnection& session, const char* sql)
{
    ServerWatch& w = serverWatch();
    if (!w.sent.contains(session.schema()))
        w.order << session.schema();
    QStringList& sent = w.sent[session.schema()];
    sent << QString::fromUtf8(sql);
    if (!w.fault || w.made || session.schema() != w.schema || sent.size() != w.at)
        return;
    if (*w.fault == ServerFaults::Fault::Lost) {
        w.made = endSession(session.backendPid());
    } else if (*w.fault == ServerFaults::Fault::AfterCommit) {
        if (w.proxy && QByteArray(sql) == "COMMIT") {
            w.droppedBefore = w.proxy->commitAnswersDropped();
            w.proxy->dropNextCommitAnswer();
            w.made = true;
        }
    } else {
        w.holder = holdTables(session.backendPid(), session.schema());
        w.made = w.holder != nullptr;
    }
}

} // namespace

ServerFaults::ServerFaults(PgProxy* proxy)
{
    serverWatch().proxy = proxy;
    PgSession::setProgramStatementHook(&onStatement);
    countAll();
}

ServerFaults::~ServerFaults()
{
    stop();
    PgSession::setProgramStatementHook(nullptr);
    serverWatch().proxy = nullptr;
}

void ServerFaults::countAll()
{
    stop();
    ServerWatch& w = serverWatch();
    w.sent.clear();
    w.order.clear();
    w.made = false;
}

void ServerFaults::watch(const QString& schema, int at, Fault fault)
{
    countAll();
    ServerWatch& w = serverWatch();
    w.schema = schema;
    w.at = at;
    w.fault = fault;
    w.timeoutsBefore = lockTimeoutsSoFar();
}

void ServerFaults::stop()
{
    ServerWatch& w = serverWatch();
    if (w.holder) {
        PQclear(PQexec(w.holder, "ROLLBACK"));
        PQfinish(w.holder);
        w.holder = nullptr;
    }
    if (w.proxy)
        w.proxy->dropAfterCommitAnswer(false);
    w.fault.reset();
}

QStringList ServerFaults::statements(const QString& schema) const
{
    return serverWatch().sent.value(schema);
}

QStringList ServerFaults::schemas() const
{
    return serverWatch().order;
}

bool ServerFaults::made() const
{
    const ServerWatch& w = serverWatch();
    if (w.made && w.fault == Fault::AfterCommit)
        return w.proxy && w.proxy->commitAnswersDropped() > w.droppedBefore;
    return w.made;
}

int ServerFaults::lockTimeouts() const
{
    return lockTimeoutsSoFar() - serverWatch().timeoutsBefore;
}

bool writesOnServer(const QString& statement)
{
    const QString s = statement.trimmed().toUpper();
    for (const char* verb : {"INSERT", "UPDATE", "DELETE"})
        if (s.startsWith(QLatin1String(verb)))
            return true;
    return s.startsWith(QLatin1String("SELECT")) &&
           (s.contains(QLatin1String("FOR UPDATE")) || s.contains(QLatin1String("FOR SHARE")));
}

QStringList serverRows(const QString& database)
{
    PGconn* c = adminSession(database);
    if (!c)
        return {QStringLiteral("<cannot open> ") + database};
    QStringList out;
    bool ok = false;
    const QVector<QStringList> tables =
        adminRows(c,
                  QStringLiteral("SELECT schemaname, tablename FROM pg_tables WHERE schemaname NOT IN "
                                 "('pg_catalog', 'information_schema') ORDER BY 1, 2"),
                  {}, &ok);
    if (!ok)
        out << QStringLiteral("<error> ") + QString::fromUtf8(PQerrorMessage(c));
    for (const QStringList& t : tables) {
        const QString name = QStringLiteral("\"%1\".\"%2\"").arg(t.value(0), t.value(1));
        // The change log's transactions, times and repeats differ from run
        // to run; which rows it names does not. How far it reaches is no data.
        if (t.value(1) == QLatin1String("fz_pruned"))
            continue;
        const QString select = t.value(1) == QLatin1String("fz_changes")
                                   ? QStringLiteral("SELECT DISTINCT json_build_object('tbl', tbl, 'key', key)::text, tbl, key "
                                                    "FROM %1 ORDER BY tbl, key")
                                   : QStringLiteral("SELECT row_to_json(t)::text FROM %1 t ORDER BY 1");
        const QVector<QStringList> rows = adminRows(c, select.arg(name), {}, &ok);
        if (!ok)
            out << name + QStringLiteral(" <error> ") + QString::fromUtf8(PQerrorMessage(c));
        for (const QStringList& row : rows)
            out << name + QStringLiteral(": ") + row.value(0);
    }
    PQfinish(c);
    return out;
}
