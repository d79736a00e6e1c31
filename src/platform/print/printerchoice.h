#pragma once

#include <QString>

// The printer a workstation prints to: one line "printer = NAME" in the data
// folder's own small file printer.conf. It lies beside the data files but is
// none of them (a backup, a restore and a move onto a server leave it), so
// workstations that share one server each keep their own. No file, or no
// name in it: the system's default printer.
namespace PrinterChoice
{

QString fileName();

// The chosen printer's name into `printer`, empty for the system's default.
// False with `error` naming the file when it is there and cannot be read.
bool read(const QString& folder, QString* printer, QString* error);

// Keeps `printer` (empty: the system's default) as the folder's choice,
// written whole or not at all. False with `error` naming the file.
bool write(const QString& folder, const QString& printer, QString* error);

} // namespace PrinterChoice
