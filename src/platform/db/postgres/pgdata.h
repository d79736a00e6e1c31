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

// How long a write waits for rows another session holds, in ms.
void setLockWait(int ms);

} // namespace pgdata
