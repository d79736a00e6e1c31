#pragma once

#include <QString>

#include <sys/resource.h>

#include <csignal>

struct sqlite3;

// Real faults of a data file, made by a test.

// Another program's exclusive lock on a database file, held while it lives.
// The record sets' short wait for it is shortened meanwhile.
class FileLock
{
public:
    explicit FileLock(const QString& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool held() const { return held_; }
    void release();

private:
    sqlite3* db_ = nullptr;
    bool held_ = false;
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
