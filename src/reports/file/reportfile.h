#pragma once

#include "common/firmsettings.h"

#include <QString>
#include <QStringList>

class ProgramState;
class Recordset;

// The electronic report to the tax directorate, FISKAL.SER: a header line,
// eleven record lines per report, a closing line; each line converted to the
// MIK code page and ended by CR LF. Shared by both programs.

// The header line (220 characters) from the firm's settings, the period texts
// (their first 10 characters) and the number of records.
QString TddFileHeader(const FirmSettings& firm, const QString& periodFrom, const QString& periodTo, int count);
// The closing line, "99".
QString TddFileTrailer();
// The eleven record lines "01".."11" of a report record of term.db (the
// record set's current row), built from its stored fields.
QStringList TddRecordLines(const Recordset& record);
// The full path of FISKAL.SER in the program folder.
QString tddFilePath(const QString& folder);
// Writes the lines into FISKAL.SER of the folder, replacing any earlier file
// only once the new one is complete. False with `error` set on failure.
bool WriteTddFile(const QString& folder, const QStringList& lines, QString* error = nullptr);
// Writes FISKAL.SER with the header (count 0) and the closing line only, then
// tells the user where the file is. False (with the error shown) on failure.
bool WriteEmptyTddFile(ProgramState& state, const QString& periodFrom, const QString& periodTo);
