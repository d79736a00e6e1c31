/*
 * Wraps one read-write SQLite connection to a file of a folder and caches its prepared statements
 * by SQL text, so repeated calls reuse them. run and step drive those statements and end the
 * process on any error, while exec only returns false. writePhone and writePhones build values
 * from nextStamp, so each call stores a value not stored earlier in the process, and they check
 * that exactly the expected rows changed.
 */
#include "rawfile.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>

int nextStamp()
{
    // One counter for the whole process, shared by every RawFile: the first call returns 1.
    static int stamp = 0;
    return ++stamp;
}

RawFile::RawFile(const QString& folder, const char* file)
{
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(QString::fromLatin1(file)));
    // Without SQLITE_OPEN_CREATE, a missing file fails here instead of being created empty.
    if (sqlite3_open_v2(path.constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", path.constData());
        std::exit(1);
    }
    // The same page cache as the program's connections.
    sqlite3_exec(db_, "PRAGMA cache_size = -32768", nullptr, nullptr, nullptr);
}

RawFile::~RawFile()
{
    // Cached statements are finalized before closing, since sqlite3_close refuses with SQLITE_BUSY
    // while any remain.
    for (auto& [sql, stmt] : statements_)
        sqlite3_finalize(stmt);
    sqlite3_close(db_);
}

sqlite3_stmt* RawFile::statement(const char* sql)
{
    // The comparison is on text, not pointer, so equal SQL from different strings shares one
    // statement; reset and cleared bindings keep a previous call's position and values out.
    for (auto& [text, stmt] : statements_)
        if (text == sql) {
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
            return stmt;
        }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db_));
        std::exit(1);
    }
    statements_.emplace_back(sql, stmt);
    return stmt;
}

int RawFile::run(sqlite3_stmt* stmt)
{
    int rows = 0;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        ++rows;
    if (rc != SQLITE_DONE) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db_));
        std::exit(1);
    }
    sqlite3_reset(stmt);
    return rows;
}

bool RawFile::step(sqlite3_stmt* stmt)
{
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db_));
        std::exit(1);
    }
    return rc == SQLITE_ROW;
}

bool RawFile::exec(const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    std::fprintf(stderr, "%s: %s\n", sql, message ? message : "");
    sqlite3_free(message);
    return false;
}

bool RawFile::writePhone(int number)
{
    sqlite3_stmt* write = statement("UPDATE Kasi_all SET Phone = ? WHERE Number = ?");
    bindText(write, 1, "0999 " + QByteArray::number(nextStamp()));
    sqlite3_bind_int(write, 2, number);
    // An UPDATE yields no rows, so success rests on sqlite3_changes: a number with no row returns
    // false.
    return run(write) == 0 && sqlite3_changes(db_) == 1;
}

bool RawFile::writePhones(int first, int count, int padding)
{
    sqlite3_stmt* write =
        statement("UPDATE Kasi_all SET Phone = ? || Number || ? WHERE Number BETWEEN ? AND ?");
    // The stored value is prefix, then Number, then padding, joined by SQL's ||.
    bindText(write, 1, "0999 " + QByteArray::number(nextStamp()) + " ");
    bindText(write, 2, QString(padding, QChar(0x448)).toUtf8());
    sqlite3_bind_int(write, 3, first);
    // For example, first 5 and count 3 give BETWEEN 5 AND 7, and all 3 rows must change.
    sqlite3_bind_int(write, 4, first + count - 1);
    return run(write) == 0 && sqlite3_changes(db_) == count;
}

QByteArray columnBytes(sqlite3_stmt* stmt, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    // A NULL column gives a null pointer, which becomes an empty array.
    return QByteArray(text, text ? sqlite3_column_bytes(stmt, column) : 0);
}

void bindText(sqlite3_stmt* stmt, int index, const QByteArray& text)
{
    // A null array binds SQL NULL, an empty non-null one binds empty text; SQLITE_TRANSIENT makes
    // SQLite copy the bytes, so a temporary argument may die after the call.
    if (text.isNull())
        sqlite3_bind_null(stmt, index);
    else
        sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}
