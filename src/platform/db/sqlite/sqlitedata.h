#pragma once

#include "platform/db/engine.h"

#include <QString>
#include <QStringList>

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

// Copies of the data files `fileNames` of `folder`, made in a new folder
// inside it (*stageFolder), for writes that replace the files all at once;
// false with a Bulgarian `error` naming the file when one cannot be copied.
bool stageFiles(const QString& folder, const QStringList& fileNames, QString* stageFolder, QString* error);
// The copies take the files' names, all of them or, on failure, none.
bool takeStage(const QString& folder, const QString& stageFolder, const QStringList& fileNames, QString* error);
void dropStage(const QString& stageFolder);

} // namespace sqlitedata
