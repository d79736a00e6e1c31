#pragma once

#include <QString>

// A workstation's own choice (its printer, whether to offer an import) in a
// small file of the data folder, one line "key = value". It lies beside the
// data files but is none of them: a backup, a restore and a move onto a
// server leave it, so workstations that share one server each keep theirs.
namespace WorkstationChoice
{

// The file `fileName` of `folder`, as texts name it.
QString path(const QString& folder, const QString& fileName);

// The value of `key` in the file into `value`, empty when the file or the
// key is not there. False with `reason` (the system's) when the file is
// there and cannot be read.
bool read(const QString& folder, const QString& fileName, const QString& key, QString* value,
          QString* reason);

// Makes the file the one line "key = value", written whole or not at all.
// False with `reason` (the system's).
bool write(const QString& folder, const QString& fileName, const QString& key, const QString& value,
           QString* reason);

} // namespace WorkstationChoice
