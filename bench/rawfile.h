#pragma once

// SQLite's C API alone, no layer of the programs: the connection that the
// raw twins of the benchmarks run on, and another program's writes.

#include <QString>

#include <sqlite3.h>

#include <string>
#include <utility>
#include <vector>

// A number never handed out before in this run, whatever the repetition and
// iteration counts: every write made of it stores a value the row has never
// held, and every search text made of it was never searched before.
int nextStamp();

// Who wrote to the file just before a raw pass: nobody, the raw pass's own
// connection, or another connection (another program), after whose write
// SQLite reads the file's pages again.
enum class RawWriter { None, SameConnection, AnotherConnection };

// A file opened with SQLite alone, a connection of its own. A file that
// cannot be opened or a statement that fails ends the process: a figure or
// a comparison made without it would mean nothing.
class RawFile
{
public:
    RawFile(const QString& folder, const char* file);
    ~RawFile();
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    sqlite3* handle() const { return db_; }
    // The statement for the SQL text, prepared once and reset for reuse.
    sqlite3_stmt* statement(const char* sql);
    // Steps through every row of the statement; the number of rows.
    int run(sqlite3_stmt* stmt);
    // Steps to the statement's one row; false when it has none.
    bool step(sqlite3_stmt* stmt);
    // Runs SQL statements without rows; false (the error printed) on failure.
    bool exec(const char* sql);
    // Sets the phone number of contract `number` to a value never stored
    // before (base_kasi.db): SQLite's data version moves every time.
    bool writePhone(int number);
    // The same for contracts first..first+count-1 in one transaction, each
    // value followed by `padding` more letters.
    bool writePhones(int first, int count, int padding = 0);

private:
    sqlite3* db_ = nullptr;
    std::vector<std::pair<std::string, sqlite3_stmt*>> statements_;
};

// A day as the number yyyymmdd.
constexpr int dayNumber(int year, int month, int day)
{
    return year * 10000 + month * 100 + day;
}

// A text of a column of the current row (an empty one for no value).
QByteArray columnBytes(sqlite3_stmt* stmt, int column);
// `text` bound to parameter `index`; a null text binds no value.
void bindText(sqlite3_stmt* stmt, int index, const QByteArray& text);
