#pragma once

#include "platform/db/engine.h"

#include <QString>
#include <QStringList>

#include <memory>

// The one place that picks an engine: each engine's room (engineroom.h)
// tells whether a program folder's data are its own (a folder that holds a
// server's settings file, serversettings.h, keeps its data on that server,
// any other in its data files), and every call goes to that room.
namespace engines
{

struct Opened {
    std::unique_ptr<db::DataEngine> data;
    QString error;
    // A folder that names a server: the failure stays the text of every
    // table asked of it afterwards.
    bool failureStays = false;
};
Opened open(const QString& folder, const QString& fileName);

// What a program does first at start on its data folder: data files are
// brought up to the schema scripts in `schemaDir` (an older file gets what
// its schema gained, one not of its schema is refused); a folder that names
// a server has the server's schemas checked, its files left alone, and
// what they lack told with the administrator's command
// (`commandPrefix`: how the program's commands are called, "fiscora-" or
// "scripts/"). False with a Bulgarian `error` naming the file or server.
bool bringUp(const QString& folder, const QString& schemaDir, const QString& program, const QString& commandPrefix,
             QString* error);
// Whether the folder keeps its data in data files (false: on a server).
bool inFiles(const QString& folder);

// How long a read or write waits for data another program holds, in ms.
void setWait(int ms);
int busyWait();
// The waits for another program's hold that began on the file at `path`.
int waitsOn(const QString& path);
// Makes the data file `dbPath` from a schema script, only when it does not exist.
bool createFromSchema(const QString& schemaPath, const QString& dbPath, QString* error);

// Where writes to the data files `fileNames` of `folder` that are stored all
// at once go: on files, copies in a new folder (*stageFolder), which take the
// files' names at takeStage(); on a server, the data themselves (the one
// transaction of the session keeps them apart). False with `error`.
bool stage(const QString& folder, const QStringList& fileNames, QString* stageFolder, QString* error);
bool takeStage(const QString& folder, const QString& stageFolder, const QStringList& fileNames, QString* error);
void dropStage(const QString& folder, const QString& stageFolder);

} // namespace engines
