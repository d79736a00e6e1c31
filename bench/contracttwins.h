#pragma once

// The raw twins of the main window's work on the contracts: SQLite's C API
// alone, the least work that gives the program's result. The benchmarks time
// them and the twin test compares each with the program on a small data set.

#include "rawfile.h"

#include <QStringList>

#include <memory>

// The twelve fields the main window's text search looks in.
inline constexpr const char* kSearchedFields[] = {"Number",    "Number_EKA",  "Number_FP", "Dan_Number",
                                                  "Ime_Firma", "Adres_Firma", "Ime_Obekt", "Adres_Obekt",
                                                  "Model",     "bulst",       "Phone",     "Mol"};

// What a contract window shows under a contract.
struct ContractLinks {
    int devices = 0;
    int repairs = 0;
    int clients = 0;
    bool expired = false;
    bool operator==(const ContractLinks&) const = default;
};

// base_kasi.db and sets.db of a program folder, each on a connection of its
// own, with the SQL function folded_in(text, field...): true when a field
// holds the text, letter case ignored as the programs' finds ignore it
// (Latin and Cyrillic).
class RawContracts
{
public:
    explicit RawContracts(const QString& folder);

    RawFile& kasi() { return kasi_; }

    // The first contract after rowid `after`, in table order, with `text` in
    // one of the searched fields; 0 when there is none.
    qint64 findNext(const QString& text, qint64 after);
    // The contracts with `text` in one of the searched fields.
    int count(const QString& text);
    // The rowid of contract `number`; 0 when there is none.
    qint64 keyLookup(qint64 number);

    // What the display shows of contract `number`: every field as text and
    // the counters, with today as yyyymmdd; false when there is no such
    // contract.
    bool show(int number, int today, QStringList& fields, ContractLinks& links);
    // The same for the last contract in table order.
    bool showLast(int today, QStringList& fields, ContractLinks& links);
    // The names of the fields the display gives, in their order.
    QStringList fieldNames();

private:
    // Steps `row` (Number, Number_EKA, Dan_Number, then every field) to its
    // row and reads it with the counters.
    bool show(sqlite3_stmt* row, int today, QStringList& fields, ContractLinks& links);
    ContractLinks links(sqlite3_stmt* row, int today);

    QString folder_;
    RawFile kasi_;
    std::unique_ptr<RawFile> sets_; // opened by the first display
};

// A raw twin of a folder with whoever writes to its contracts before each
// pass: nobody, the twin's own connection, or a second connection (another
// program), after whose writes SQLite reads the file's pages again.
struct RawSide {
    RawSide(const QString& folder, RawWriter writer);
    // A new phone number in contract `number`, written by the writer; true
    // at once when nobody writes.
    bool write(int number);
    bool byAnotherProgram() const { return other != nullptr; }

    RawContracts raw;
    RawWriter writer;
    std::unique_ptr<RawFile> other;
};

// What Fiscora's start shows: the two pick lists (sorted as the window sorts
// them), the last contract's fields and its counters.
struct StartUpValues {
    QStringList directorates;
    QStringList models;
    QStringList contract;
    ContractLinks links;
};

// Reads them from the program folder; false when it holds no contract.
bool rawStartUp(const QString& folder, int today, StartUpValues& values);
