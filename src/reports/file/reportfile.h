#pragma once

#include "common/firmsettings.h"
#include "platform/db/recordset.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

class ProgramState;

// The electronic report to the tax directorate, FISKAL.SER: a header line,
// eleven record lines per report, a closing line; each line converted to the
// MIK code page and ended by CR LF. Shared by both programs.

// The header line (220 characters) from the firm's settings, the period texts
// (their first 10 characters) and the number of records.
QString TddFileHeader(const FirmSettings& firm, const QString& periodFrom, const QString& periodTo,
                      int count);
// The closing line, "99".
QString TddFileTrailer();
// The eleven record lines "01".."11" of a report record of term.db (the
// record set's current row), built from its stored fields; a failure (the
// record set's errorText() names the file) when a field could not be read.
ReadResult<QStringList> TddRecordLines(const Recordset& record);
// The full path of FISKAL.SER in the program folder.
QString tddFilePath(const QString& folder);
// Writes the lines into FISKAL.SER of the folder, replacing any earlier file
// only once the new one is complete. False with `error` set on failure.
bool WriteTddFile(const QString& folder, const QStringList& lines, QString* error = nullptr);
// Writes FISKAL.SER with the header (count 0) and the closing line only, then
// tells the user where the file is. False (with the error shown) on failure.
bool WriteEmptyTddFile(ProgramState& state, const QString& periodFrom, const QString& periodTo);

// Every line of the file: the header counting the records, each record's
// lines in the order given, the closing line.
QStringList tddFileLines(const FirmSettings& firm, const QString& periodFrom, const QString& periodTo,
                         const QVector<QStringList>& records);
// WriteTddFile, then the message naming the file, or on failure the error.
bool writeTddFileAndTell(ProgramState& state, const QStringList& lines);

// A record's log date: the first 10 characters of its trimmed data_log read
// as a date; invalid when blank or not a date.
QDate reportLogDate(const QString& dataLog);
// The tdd_id of every record of the set whose log date lies from `from` to
// `to`, both included, in table order; none when a bound is not a date. A
// failure (see the record set's errorText()) when the table cannot be read.
ReadResult<QVector<int>> reportRecordsInPeriod(Recordset& records, const QDate& from, const QDate& to);
// The keys ordered by their records' log dates, earliest first; records of
// one date keep their order. Keys whose record has no readable log date (or
// is gone) come last, in their order. A failure as above.
ReadResult<QVector<int>> orderByLogDate(Recordset& records, const QVector<int>& ids);
