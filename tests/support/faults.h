#pragma once

#include <QString>
#include <QStringList>

#include <sys/resource.h>

#include <csignal>
#include <functional>
#include <optional>

struct sqlite3;
class PgProxy;

// Real faults of a data file, made by a test.

// The record sets' wait for another program's hold is `ms` while this lives;
// the wait before it comes back when it goes, however the test ends.
class BusyWait
{
public:
    explicit BusyWait(int ms);
    ~BusyWait();
    BusyWait(const BusyWait&) = delete;
    BusyWait& operator=(const BusyWait&) = delete;

private:
    int before_;
};

// Counts the waits that begin on one data file while it lives, as the
// program's busy handler starts them (one per statement that meets a hold).
class WaitCount
{
public:
    explicit WaitCount(const QString& path);
    int waits() const;

private:
    QString path_;
    int start_;
};

// Another program's lock on a database file, held while it lives.
class FileLock
{
public:
    // An exclusive lock; the record sets' short wait for it is shortened
    // meanwhile.
    explicit FileLock(const QString& path);
    // How far the other program has gone into a write of its own.
    enum class Level {
        Reserved,  // BEGIN IMMEDIATE: others may read, no one else may write
        Exclusive, // BEGIN EXCLUSIVE: no one else may read or write
    };
    // The other program inside a write: `statement` run but not committed.
    // The program's own wait is left as it is, so a test can time it.
    FileLock(const QString& path, Level level, const QString& statement);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool held() const { return held_; }
    // Undoes the other program's write and lets go.
    void release();
    // Stores the other program's write and lets go; false when that failed.
    bool commit();

private:
    sqlite3* db_ = nullptr;
    bool held_ = false;
    std::optional<BusyWait> shortened_;
};

// Another program that takes a database file the moment this process has
// committed a write to it: the write is stored, and whatever reads the file
// next meets the lock. While this lives, a test file system that wraps the
// real default one is SQLite's default, so the program's own connections
// open through it: construct it before the program opens its files.
class LockAfterCommit
{
public:
    LockAfterCommit();
    ~LockAfterCommit();
    LockAfterCommit(const LockAfterCommit&) = delete;
    LockAfterCommit& operator=(const LockAfterCommit&) = delete;
    bool registered() const { return registered_; }
    // The next commit to `path` by this process takes a
    // FileLock(path, Level::Exclusive, statement): the program's own wait
    // for it stays as it is.
    void arm(const QString& path, const QString& statement);
    // The same after the next read of `path` by this process (a step that
    // went through): what reads it after that meets an exclusive lock.
    void armAfterRead(const QString& path);
    // Whether the lock was taken and is held.
    bool held() const;
    // Runs `act` with `path` armed for after its next read or commit and the
    // record sets' short wait, then lets go; whether the lock was taken.
    enum class After { Read, Commit };
    bool takeDuring(After when, const QString& path, const std::function<void()>& act);
    // Undoes the other program's write and lets go.
    void release();

private:
    bool registered_ = false;
};

// A test file system under the program's connections that counts this
// process's calls on each data file (with its journal) and makes one call
// fail as a real fault of its kind would. While this lives it is SQLite's
// default, so construct it before the program opens its files.
class FailingCalls
{
public:
    enum class Call {
        Read,  // fails with an I/O error
        Write, // fails as on a full disk
        Lock,  // meets another program's lock, held from then on past every wait
        Sync,  // fails with an I/O error
    };
    FailingCalls();
    ~FailingCalls();
    FailingCalls(const FailingCalls&) = delete;
    FailingCalls& operator=(const FailingCalls&) = delete;
    bool registered() const { return registered_; }
    // Counts the calls on every data file afresh; none fails.
    void countAll();
    // Counts afresh; the call `failAt` (from 1) on the data file `path`
    // fails, and after a lock call the lock stays held until stop().
    void watch(const QString& path, int failAt);
    // Counts afresh; the first call of kind `call` on the data file `path`
    // fails (a lock call only when it asks for `lockLevel` or more, so
    // SQLITE_LOCK_EXCLUSIVE makes a commit meet a reader's hold).
    void watchFirst(const QString& path, Call call, int lockLevel = 0);
    // No call fails from now on; a held lock is let go. The counts stay.
    void stop();
    // Calls on the data file `path` (its journal's included) since counting began.
    int calls(const QString& path) const;
    // The kind of the call that failed, if one did.
    std::optional<Call> failed() const;

private:
    bool registered_ = false;
};

// Overwrites every page of the file but the first (the schema) and the root
// page of each table and index: the file still opens and its tables are
// found, but reading a table of more than one page meets damaged pages.
bool damagePages(const QString& path);

// Files of this process can grow to `bytes` at most while it lives: a full
// disk as a writer meets it (a write past the limit fails), made without
// mounting one.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool set() const { return set_; }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = SIG_DFL;
    bool set_ = false;
};

// Faults of the program's sessions with the test cluster. While this lives
// every statement the program sends is counted per data file (its schema),
// and one of them can meet a fault the moment before it goes.
class ServerFaults
{
public:
    enum class Fault {
        Lost, // the session's server process is ended, as by a restart or a cut
        Held, // a session of the test holds the schema's tables past every wait
        // the statement is a COMMIT whose answer the proxy drops with the
        // connection: the server stored it, the program never hears so
        AfterCommit,
    };
    // `proxy`: the one the program's sessions go through, for AfterCommit.
    explicit ServerFaults(PgProxy* proxy = nullptr);
    ~ServerFaults();
    ServerFaults(const ServerFaults&) = delete;
    ServerFaults& operator=(const ServerFaults&) = delete;
    // Counts afresh; no statement meets a fault.
    void countAll();
    // Counts afresh; statement `at` (from 1) on `schema` meets `fault`. A
    // held schema has every table the program's own transaction does not
    // hold taken in EXCLUSIVE mode (reads go on, writes wait) until stop().
    void watch(const QString& schema, int at, Fault fault);
    // No statement meets a fault from now on; held tables are let go.
    void stop();
    // The texts of the statements sent on `schema` since counting began.
    QStringList statements(const QString& schema) const;
    // The schemas that statements were sent on since counting began.
    QStringList schemas() const;
    // Whether the fault was made: the session ended, tables held, or the
    // COMMIT's answer dropped.
    bool made() const;
    // Statements of any session that gave up waiting for a held row or
    // table since the watch began.
    int lockTimeouts() const;
};

// Whether a statement takes rows or tables for writing, and so meets a table
// another session holds in EXCLUSIVE mode.
bool writesOnServer(const QString& statement);

// Every row of every table of the test cluster's database `database`, schema
// by schema, as lines of text; a failed read is a line saying so.
QStringList serverRows(const QString& database);
