#pragma once

// What the copy tests need of a database file and of its copies: contracts
// in bulk, and a look into a copy with SQLite alone (a copy is checked as
// any other program would read it, and from any thread).

#include <QString>
#include <QStringList>

struct sqlite3;

// Adds `count` contracts with texts of a realistic length to base_kasi.db of
// `folder`, in one statement. Fails the test on an error.
void addContracts(const QString& folder, int count);

// One connection of SQLite's own to a file, opened as the programs open one:
// read-write (so a journal left beside it is rolled back), never creating it.
class SqliteFile
{
public:
    explicit SqliteFile(const QString& path);
    ~SqliteFile();
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    // Runs statements without rows; false with error() set on failure.
    bool exec(const QString& sql);
    // The rows of a query, each row's values joined by "|" (no value: empty);
    // false with error() set when the file or the query fails.
    bool rows(const QString& sql, QStringList* out);
    // The error text, naming the file.
    const QString& error() const { return error_; }

private:
    bool fail(const QString& what);

    QString path_;
    sqlite3* db_ = nullptr;
    QString error_;
};

// PRAGMA integrity_check of the file: "ok" for a sound file, else SQLite's
// findings or the error that stopped it.
QString integrityOf(const QString& path);

// Every contract of base_kasi.db at `path` in key order, all its fields in
// one text; false with `error` set when it cannot be read.
bool contractRows(const QString& path, QStringList* rows, QString* error);

// Everything a file holds: its schema, then every row of every table in
// rowid order; false with `error` set when it cannot be read.
bool contentsOf(const QString& path, QStringList* contents, QString* error);
