#pragma once

#include <QString>

class Recordset;

#include <sqlite3.h>

#include <vector>

// A data set of `contracts` contracts (see largestdataset.h), made once per
// run; the run stops when it cannot be made.
QString dataSet(int contracts);

// A read that fails ends the run: its figures would mean nothing.
void mustRead(bool read);

// Saves the current contract of `contracts` with a phone number made of
// `i`, so every save changes a value.
bool saveChangedPhone(Recordset& contracts, int i);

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
    // Sets the phone number of contract `number` to `i` (base_kasi.db).
    bool writePhone(int number, int i);

private:
    sqlite3* db_ = nullptr;
    std::vector<std::pair<const char*, sqlite3_stmt*>> statements_;
};
