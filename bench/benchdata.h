#pragma once

#include <QString>

class Recordset;

#include <sqlite3.h>

#include <vector>

// A data set of `contracts` contracts (see largestdataset.h), made once per
// run; the run stops when it cannot be made. Each `copy` is a folder of its
// own: a program on it shares no open file with one on another copy.
QString dataSet(int contracts, int copy = 0);

// A read that fails ends the run: its figures would mean nothing.
void mustRead(bool read);

// A number never handed out before in this run, whatever the repetition and
// iteration counts: every write made of it stores a value the row has never
// held, and every search text made of it was never searched before.
int nextStamp();

// Saves the current contract of `contracts` with a phone number never
// stored before, so every save changes a value.
bool saveChangedPhone(Recordset& contracts);

// Who wrote to the file just before a raw pass: nobody, the raw pass's own
// connection, or another connection (another program), after whose write
// SQLite reads the file's pages again.
enum class RawWriter { None, SameConnection, AnotherConnection };

// A file opened with SQLite alone, a connection of its own: the raw pass
// that each figure is set beside, and another program's writes.
class RawFile
{
public:
    RawFile(const QString& folder, const char* file);
    ~RawFile();
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    // The statement for the SQL text, prepared once and reset for reuse.
    sqlite3_stmt* statement(const char* sql);
    // Steps through every row of the statement; the number of rows.
    int run(sqlite3_stmt* stmt);
    // Runs SQL statements without rows; false (the error printed) on failure.
    bool exec(const char* sql);
    // Sets the phone number of contract `number` to a value never stored
    // before (base_kasi.db): SQLite's data version moves every time.
    bool writePhone(int number);

private:
    sqlite3* db_ = nullptr;
    std::vector<std::pair<const char*, sqlite3_stmt*>> statements_;
};
