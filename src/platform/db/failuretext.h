#pragma once

#include <QString>

// Texts of a data file that cannot be used, shared by the Database and its
// record sets, so the same fault reads the same wherever it is met.

QString missingFileText(const QString& fileName);

// A read that failed with the SQLite error `code` for a cause of the file
// itself (busy, damaged, an I/O error); empty for any other cause, which the
// caller names.
QString fileReadFailureText(int code, const QString& fileName);

// A write of the file that failed with the SQLite error `code` for a cause of
// the file itself, followed by `outcome` ("Записът не е съхранен."); empty
// for any other cause, which the caller names.
QString fileWriteFailureText(int code, const QString& fileName, const QString& outcome);
