#pragma once

// The raw twins of the reports' work: the expired-contracts list, the list of
// fiscalised devices and FISKAL.SER, each SQLite's C API alone, the least work
// that gives the program's rows or bytes. The benchmarks time them; the twin
// test compares each with the program on a small data set. What does not
// change from one run to the next (field lists, the MIK table, the header's
// firm part) is taken from the program once, outside the timing.

#include "rawfile.h"

#include "reports/file/reportfile.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

// The rows of sets.db Expired (every copied field, quoted), in table order.
std::vector<std::string> expiredRows(const QString& folder);

// sets.db Expired emptied and filled, in one transaction, with the contracts
// whose validity end lies in a period (yyyymmdd, both days in), in table order.
class RawExpiredList
{
public:
    RawExpiredList(const QString& folder, int from, int to);
    // False (the error printed) when the transaction failed.
    bool rebuild();

private:
    RawFile sets_;
    QByteArray sql_;
};

// The rows of sets.db Spravka (the 11 fields, quoted), in table order.
std::vector<std::string> spravkaRows(const QString& folder);

// sets.db Spravka emptied and filled, in one transaction, with the contracts
// fiscalised in a period (yyyymmdd, both days in), latest first, in table
// order among equal days: one statement selects, sorts and copies the 11
// fields.
class RawFiskBuild
{
public:
    RawFiskBuild(const QString& folder, int from, int to);
    // The rows written; -1 when a step failed.
    int run();

private:
    bool exec(const char* sql);

    RawFile sets_;
    sqlite3_stmt* insert_ = nullptr;
};

// Tedora's records (free.db, finished lines) made from Fiscora's (term.db),
// so both programs write the same file. False when they could not be.
bool copyRecordsToTedora(const QString& folder);

// FISKAL.SER of every record whose log date lies in the period `from`..`to`
// (dd.mm.yyyy), as the programs write it: one query that selects and orders,
// each UTF-8 text converted to MIK through a table, one write with fsync and
// rename.
class RawReportFile
{
public:
    RawReportFile(TddRecordStore store, const QString& from, const QString& to);

    // The whole file from `records` (term.db or free.db). Empty, with
    // `error`, on an SQLite error.
    std::string bytes(RawFile& records, std::string& error) const;
    // Replaces FISKAL.SER of `folder` with `bytes`.
    static bool write(const QString& folder, const std::string& bytes);

private:
    void appendConverted(std::string& out, const unsigned char* s, int n) const;

    std::vector<char> mik_ = std::vector<char>(0x10000, '?');
    std::string headerStart_;
    std::string sql_;
    std::vector<int> lineEnds_; // after these columns a line ends
};

// The program's file for every record in the period through the shared
// writer: the selection, the order by log date, the lines and the write.
// False with `error` on a failure.
bool writeAllRecords(const QString& folder, const char* file, TddRecordStore store, const QString& from,
                     const QString& to, int& records, qsizetype& bytes, QString& error);

// FISKAL.SER of `folder` as it lies on disk; none when it cannot be read.
std::optional<QByteArray> reportFileBytes(const QString& folder);
