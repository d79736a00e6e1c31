#pragma once

#include "platform/db/engine.h"

#include <QString>

#include <memory>

// The SQLite engine as the picker (engines.cpp) reaches it: the data files
// of the program folder.
namespace sqlitedata
{

// The file folder/fileName, never created; nullptr with `error` naming it
// when it is missing or not a readable database.
std::unique_ptr<db::DataEngine> open(const QString& folder, const QString& fileName, QString* error);

// How long a statement waits for a file another program holds, in ms, and
// the waits that began on the file at `path`.
void setBusyWait(int ms);
int busyWait();
int waitsOn(const QString& path);

// Makes the file `dbPath` from a schema script, only when it does not exist.
bool createFromSchema(const QString& schemaPath, const QString& dbPath, QString* error);

} // namespace sqlitedata
