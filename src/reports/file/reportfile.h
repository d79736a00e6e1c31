#pragma once

#include "common/firmsettings.h"
#include "platform/db/recordset.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

class ProgramState;

// The electronic report to the tax directorate, FISKAL.SER: a header line,
// eleven record lines per report, a closing line; each line converted to the
// MIK code page and ended by CR LF. Shared by both programs.

// The most records one file holds: the header counts them in four digits.
inline constexpr int kMaxTddRecords = 9999;

// The header line (220 characters) from the firm's settings, the period texts
// (their first 10 characters) and the number of records.
QString TddFileHeader(const FirmSettings& firm, const QString& periodFrom, const QString& periodTo,
                      int count);
// The closing line, "99".
QString TddFileTrailer();
// The full path of FISKAL.SER in the program folder.
QString tddFilePath(const QString& folder);

// How a table holds its records: Fiscora's term.db keeps each field at its
// width (the lines are built by the layout), Tedora's free.db the eleven
// finished lines id1..id11 (written as stored).
enum class TddRecordStore { Fields, Lines };

// The whole file for the records with the keys `ids`, in that order, read
// alone from `records` in one pass; keys whose record is gone are passed
// over and the header counts the records written. A failure (see the record
// set's errorText()) when the table cannot be read.
ReadResult<QByteArray> tddFileBytes(const FirmSettings& firm, const QString& periodFrom, const QString& periodTo,
                                    const Recordset& records, TddRecordStore store, const QVector<int>& ids);

// The order of the records in the file, the same on every engine and in both
// programs, whatever order they were selected or written in before: by log
// date, earliest first; records of one date by their key (tdd_id), which the
// engines and the programs' copies of the data hold alike; records without a
// readable log date last, by key.
bool inFileOrder(const QDate& a, int aId, const QDate& b, int bId);

// The file for the records with the keys `ids` in the file's order (read
// alone, in one pass, as tddFileBytes reads them), and the keys it holds in
// that order: those whose record is gone have left.
struct TddFile {
    QByteArray bytes;
    QVector<int> ids;
};
ReadResult<TddFile> tddFileInOrder(const FirmSettings& firm, const QString& periodFrom,
                                   const QString& periodTo, const Recordset& records, TddRecordStore store,
                                   const QVector<int>& ids);
// Writes the bytes as FISKAL.SER of the folder, beside the old file, which is
// replaced only once the new one is complete. False with `error` naming the
// file on failure.
bool writeTddBytes(const QString& folder, const QByteArray& bytes, QString* error);

// The records window's writing of its selection (the keys `ids` at
// positions 1 to `count`): reads those records alone, puts the selection in
// the file's order without the records gone meanwhile, refuses more than
// kMaxTddRecords records, writes the file, then tells the user where it is
// (or what failed). A failed read changes nothing and is told.
bool WriteTddRecords(ProgramState& state, const QString& periodFrom, const QString& periodTo,
                     const Recordset& records, TddRecordStore store, QVector<int>& ids, int& count);
// Writes FISKAL.SER with the header (count 0) and the closing line only, then
// tells the user where the file is. False (with the error shown) on failure.
bool WriteEmptyTddFile(ProgramState& state, const QString& periodFrom, const QString& periodTo);

// A record's log date: the first 10 characters of its trimmed data_log read
// as a date; invalid when blank or not a date.
QDate reportLogDate(const QString& dataLog);
// The tdd_id of every record of the set whose log date lies from `from` to
// `to`, both included, in table order; none when a bound is not a date. A
// failure (see the record set's errorText()) when the table cannot be read.
ReadResult<QVector<int>> reportRecordsInPeriod(const Recordset& records, const QDate& from, const QDate& to);
