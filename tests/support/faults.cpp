#include "support/faults.h"

#include "platform/db/database.h"

#include <sqlite3.h>

#include <QFile>
#include <QSet>

FileLock::FileLock(const QString& path) : FileLock(path, Level::Exclusive, QString())
{
    Database::setBusyWait(200);
    shortened_ = true;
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
    if (shortened_)
        Database::setBusyWait(3000);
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
