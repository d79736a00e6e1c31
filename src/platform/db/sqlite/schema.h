#pragma once

#include <QString>
#include <QStringList>

// A data file against its schema script (data/NAME.sql). The build, both
// programs at start and the restore of an older copy bring a file up to its
// schema through this one piece, so they agree on what a file must hold.
namespace Schema
{

// Brings the existing file `dbPath` up to the schema at `schemaPath` (a path
// or a resource): creates the tables it lacks, with the schema's shipped rows
// and indexes for them, adds the fields its tables lack and the indexes the
// schema gained. A file that holds none of its schema's tables, a table the
// schema does not have, or a field that the schema does not have or gives
// another type is refused, unchanged: it is another file. One transaction,
// taken only when something is added; on failure the file is as it was.
// `added` (may be null) gets what was added: "таблица facturi",
// "поле Kasi_all.tx5", "индекс facturi_nar1". `error` names the file.
bool bringUp(const QString& schemaPath, const QString& dbPath, QStringList* added, QString* error);

// Brings every data file of `folder` up to its schema in `schemaDir` (NAME.db
// to NAME.sql; a file not there is left to the windows to report). False at
// the first file refused or not brought up, with `error` naming it.
bool bringUpFolder(const QString& schemaDir, const QString& folder, QString* error);

} // namespace Schema
