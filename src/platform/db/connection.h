#pragma once

#include "tablecache.h"
#include "tableinfo.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// One open SQLite file: a Qt Sql connection of its own name, shared by every
// Database of the program on that file and every Recordset opened through
// them, so the file stays open while any of them lives.
class Connection
{
public:
    // Opens the existing file read-write (never creating it), or gives the
    // connection already open on that same file; nullptr when it is missing or
    // not a database, with `code` the SQLite error of the first read when
    // there was one (a busy or damaged file), else 0.
    static std::shared_ptr<Connection> open(const QString& path, const QString& fileName, int* code);
    ~Connection();
    // How long a statement waits for a file another program holds, in ms.
    static int busyWait();
    static void setBusyWait(int ms);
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
    // dropped first.
    TableCache& cache(const std::shared_ptr<const TableInfo>& table);

    // A change of this connection may have removed rows without the update
    // hook telling (a key that an update changed, a statement of any kind):
    // the caches count their rows again before their next use.
    void noteUnhookedRemovals() { ++unhookedRemovals_; }

    // A prepared statement of this connection for the SQL text, kept for reuse.
    QSqlQuery& statement(const QString& sql);

private:
    Connection() = default;
    void dropStaleCaches();
    static void onUpdate(void* self, int op, const char* database, const char* table, long long rowid);
    static void onRollback(void* self);

    QString name_;
    QString fileName_;
    QString path_;
    std::optional<std::pair<quint64, quint64>> identity_; // device and inode
    QSqlDatabase db_;
    sqlite3* handle_ = nullptr;
    sqlite3_stmt* versions_ = nullptr;
    long long dataVersion_ = -1;
    long long schemaVersion_ = -1;
    long long totalChanges_ = 0;
    long long hookedChanges_ = 0;
    long long unhookedRemovals_ = 0;
    bool allStale_ = false;
    std::vector<std::unique_ptr<TableCache>> caches_;
    std::vector<std::pair<QString, std::unique_ptr<QSqlQuery>>> statements_;
};
