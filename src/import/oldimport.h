#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// Brings the old program's Access (Jet) data files into a program's data:
// every row of the keyed tables with its key, the reference tables in their
// order, and each keyed table's next number after the highest the old file
// ever gave. All at once or nothing: on files, new data files take the real
// names only once every row was read back; on a server, one transaction.
// The old files are only read.
namespace oldimport
{

enum class Program { Fiscora, Tedora };
enum class Language { Bulgarian, English };

// A field of an old table that the program's table lacks: not carried.
struct FieldCount {
    QString field;  // as the old file names it
    int rows = 0;   // rows that hold a value there
};

// Values brought over in the program's form rather than as stored.
struct Conversion {
    enum Kind {
        DateType,     // Access date type, written as dd.mm.yyyy
        YesNoValue,   // a Yes/No field holding another value, written as 0/1
        TextTooLong,  // a text longer than the program's field holds, cut there
        NumberAsText, // a number (or other type) where the program has text
    };
    QString field;  // the program's field name
    Kind kind = DateType;
    int rows = 0;
};

// One table of one old file.
struct TableReport {
    QString oldFile;    // "base_kasi.mdb"
    QString table;      // the program's table name: "Kasi_all"
    QString target;     // the program's data file: "base_kasi.db"
    bool missing = false;         // the old file (or the table) is not there
    int rowsRead = 0;             // rows the old table holds (deleted rows not counted)
    int rowsBrought = 0;          // rows written into the program's table
    QVector<FieldCount> notCarried;
    QStringList missingFields;    // the program's fields the old table lacks (left without a value)
    QVector<Conversion> converted;
    qint64 nextNumber = 0;        // keyed tables: the number the next row gets; 0 otherwise
};

// Why nothing was changed.
struct Failure {
    enum Kind {
        None,
        TargetHoldsData,   // detail names what it holds
        NoOldFiles,        // the folder holds none of the old program's files
        NotAccessFile,
        Damaged,           // damaged or cut short
        PasswordProtected,
        UnreadableTable,
        TargetUnusable,    // the program's data cannot be opened/written (detail from the engine)
        WorkstationsConnected, // server: detail names them
        ReadBackMismatch,  // what was written is not what was read
        Cancelled,
    };
    Kind kind = None;
    QString file;    // the old file or the program's data file concerned
    QString table;
    QString detail;  // already in the language asked for (engine texts are Bulgarian)
};

struct ImportResult {
    bool changed = false;  // true only when every table came over and was stored
    Failure failure;       // kind None when changed
    QVector<TableReport> tables; // in import order; filled as far as reading got
};

// Called between steps, on the calling thread: `done` of `total` rows, the
// old file and table being read or written. Return false to cancel: the
// import stops, nothing is changed (failure Cancelled). May be called often;
// a window calls processEvents() in it.
using Progress = std::function<bool(qint64 done, qint64 total, const QString& oldFile, const QString& table)>;

struct Options {
    Program program = Program::Fiscora;
    QString oldFolder;    // the old program's folder (base_kasi.mdb, ...)
    QString targetFolder; // the program's data folder: its .db files or its server.conf
    Language language = Language::Bulgarian; // of the failure texts
    Progress progress;    // may be empty
};

// The import. Never throws; the result says what came over or why nothing did.
ImportResult importOldData(const Options& options);

// What the program's data already hold that an import would refuse over
// (contracts, invoices, protocols, dossier lines, report records), e.g.
// {"3 договора", "1 фактура"}; empty when none. False with `error` when the
// data cannot be read.
bool heldData(Program program, const QString& targetFolder, Language language, QStringList* held,
              QString* error);

// The old program's data files that `oldFolder` holds for `program` (by name,
// "base_kasi.mdb"); empty when none.
QStringList oldFilesIn(Program program, const QString& oldFolder);

// The report: per file and table the rows read and brought in, the fields not
// carried, missing and converted, then one final line (came over / nothing
// was changed and why), and for Fiscora the reminder to fill in the firm
// settings. Lines joined with "\n".
QString reportText(const ImportResult& result, Program program, Language language);
// Only the final line (for a message box title line or the command's last line).
QString finalLine(const ImportResult& result, Language language);

} // namespace oldimport
