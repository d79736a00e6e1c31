#pragma once

#include <QString>

// Texts of a data file whose SQLite call failed, shared by the file engine's
// pieces, so the same fault reads the same wherever it is met.

// A read that failed with the SQLite error `code` for a cause of the file
// itself (busy, damaged, an I/O error); empty for any other cause, which the
// caller names.
QString fileReadFailureText(int code, const QString& fileName);

// A write of the file that failed with the SQLite error `code` for a cause of
// the file itself, followed by `outcome` ("Записът не е съхранен."); empty
// for any other cause, which the caller names. Given the file's `path`, a
// file or folder this user may not write is told as such.
QString fileWriteFailureText(int code, const QString& fileName, const QString& outcome,
                             const QString& path = QString());

// The file at `path` (or its folder, where the journal goes) that this user
// may not write: naming the user, the file and the folder, `outcome`, and
// what to do.
QString notWritableText(const QString& path, const QString& outcome);
