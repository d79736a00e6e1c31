#pragma once

#include "platform/db/tablecache.h"
#include "platform/db/tableinfo.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The SQL function fz_rank(value, rank) of every connection gives a caller's
// db::Rank of a stored value, the rank bound as a pointer of this type.
inline constexpr char rankPointerType[] = "fz_rank";

// One open SQLite file: a Qt Sql connection of its own name, shared by every
// Database and Recordset of the program on that file (in one thread), so the
// file stays open while any of them lives. Sharing it lets the in-memory
// columns follow the program's own writes row by row; only a change by
// another program makes them be read whole again.
class Connection
{
public:
    // The program's open connection to the existing file, or a new one opened
    // read-write (never creating the file); nullptr when it is missing or not
    // a database, with `code` the SQLite error of the first read when there
    // was one (a busy or damaged file), else 0.
    static std::shared_ptr<Connection> open(const QString& path, const QString& fileName, int* code);
    ~Connection();
    // Whether a record set or database of this program holds the file at
    // `path` open now (on any thread).
    static bool heldOpen(const QString& path);
    // How long a statement waits for a file another program holds, in ms.
    static int busyWait();
    static void setBusyWait(int ms);
    // The waits for another program's hold that began on the file at `path`
    // since the process started (a wait is one statement's sleeps, however
    // many); read by tests and measurements.
    static int waitsOn(const QString& path);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    QSqlDatabase& db() { return db_; }
    sqlite3* handle() const { return handle_; }
    const QString& fileName() const { return fileName_; }
    // The file's absolute path.
    const QString& path() const { return path_; }

    // The table by name in any letter case; nullptr when the file has none.
    // `code` is the SQLite error when the schema could not be read, else 0.
    std::shared_ptr<const TableInfo> describe(const QString& table, int* code);

    // The table's in-memory columns, current with the file: whatever may
    // have changed since they were read (by this connection or another) is
    // dropped first. nullptr, with `code` the SQLite error, when the file
    // could not be read for that: the first failure ends it, so a file held
    // by another program is waited on once.
    TableCache* cache(const std::shared_ptr<const TableInfo>& table, int* code);

    // A change of this connection may have removed rows without the update
    // hook telling (a key that an update changed, a statement of any kind):
    // the caches count their rows again before their next use.
    void noteUnhookedRemovals() { ++unhookedRemovals_; }
    // Changes were undone without the rollback hook telling (a savepoint
    // rolled back): every cache is read again before its next use.
    void markAllStale() { allStale_ = true; }

    // The file a transaction of this connection attached to copy from, for
    // as long as it lasts; empty otherwise.
    const QString& transactionSource() const { return transactionSource_; }
    void setTransactionSource(const QString& path) { transactionSource_ = path; }

    // A prepared statement of this connection for the SQL text, kept for reuse.
    QSqlQuery& statement(const QString& sql);

    // Around a record set's write of one row of `table`: a write that changed
    // that row alone, as the update hook reported it, needs no check of the
    // table's row count afterwards.
    struct ChangeMark {
        long long total = 0, hooked = 0;
    };
    ChangeMark changeMark() const;
    void accountWrite(const ChangeMark& before, const TableInfo& table);
    // A row that may have changed without the hook telling (the old place of
    // a row whose key changed): it is read again before the next find.
    void noteChange(const TableInfo& table, qint64 rowid);

    // Bytes held by the in-memory columns of every table of the file.
    std::size_t heldBytes() const;

private:
    Connection() = default;
    static std::shared_ptr<Connection> openNew(const QString& path, const QString& fileName, int* code);
    bool hasMoved() const;
    // False, with the caches dropped, when the versions could not be read.
    bool dropStaleCaches();
    // Grows with every change that may have removed rows unseen.
    long long unseenChanges() const { return totalChanges_ - accountedChanges_ + unhookedRemovals_; }
    void noteRow(const char* table, qint64 rowid);
    static void onUpdate(void* self, int op, const char* database, const char* table, long long rowid);
    static void onRollback(void* self);
    // Waits for a file another program holds, up to busyWait() in all.
    static int onBusy(void* self, int count);

    QString name_;
    QString fileName_;
    QString path_;
    QString waitKey_; // the path its waits are counted by
    QSqlDatabase db_;
    sqlite3* handle_ = nullptr;
    sqlite3_stmt* versions_ = nullptr;
    long long dataVersion_ = -1;
    long long schemaVersion_ = -1;
    long long totalChanges_ = 0;
    long long hookedChanges_ = 0;
    long long hookedTotal_ = 0;
    long long accountedChanges_ = 0; // changes of record-set writes known row by row
    long long unhookedRemovals_ = 0;
    bool allStale_ = false;
    QString transactionSource_;
    // A wait that gave up, in the turn of the event loop it gave up in.
    bool gaveUp_ = false;
    quint64 gaveUpTurn_ = 0;
    QElapsedTimer sinceGaveUp_;
    std::vector<std::unique_ptr<TableCache>> caches_;
    std::vector<std::pair<QString, std::unique_ptr<QSqlQuery>>> statements_;
};
