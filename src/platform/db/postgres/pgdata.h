#pragma once

#include "platform/db/engine.h"

#include <QString>

#include <memory>

// The PostgreSQL engine as the picker (engines.cpp) reaches it: a folder
// whose settings file names a server keeps each data file as a schema of
// the server's database.
namespace pgdata
{

// The schema of `fileName` ("term.db": "term") on the server the folder's
// settings file names; nullptr with `error` naming the settings or the
// server when it cannot be reached.
std::unique_ptr<db::DataEngine> open(const QString& folder, const QString& fileName, QString* error);

// The program's start on a folder that names a server: every data file
// whose schema script is in `schemaDir` (NAME.sql) is checked on the server
// as a data file's first opening checks it, and what the scripts have that
// the server's schemas lack is told as one text naming the server, the
// database and the administrator's command that adds it
// ("sudo <commandPrefix>server-upgrade <program> <database>"). Nothing on
// the server and no file of the folder is changed. False with `error`.
bool bringUp(const QString& folder, const QString& schemaDir, const QString& program, const QString& commandPrefix,
             QString* error);

// How long a write waits for rows another session holds, in ms.
void setLockWait(int ms);
int lockWait();

} // namespace pgdata
