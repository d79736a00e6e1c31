#include "engines.h"

#include "engineroom.h"

#include <algorithm>
#include <vector>

// The engines' rooms, asked in this order: the first that claims a folder
// keeps its data (the files, which claim every folder, last). Each room
// exports its EngineRoom as db::room::<name>(); a new engine is one line here.
#define FZ_ENGINE_ROOMS(room)                                                                                \
    room(postgres)                                                                                           \
    room(sqlite)

namespace db::room
{
#define FZ_DECLARE_ROOM(name) const EngineRoom& name();
FZ_ENGINE_ROOMS(FZ_DECLARE_ROOM)
#undef FZ_DECLARE_ROOM
} // namespace db::room

namespace
{

const std::vector<const db::EngineRoom*>& rooms()
{
#define FZ_LIST_ROOM(name) &db::room::name(),
    static const std::vector<const db::EngineRoom*> all{FZ_ENGINE_ROOMS(FZ_LIST_ROOM)};
#undef FZ_LIST_ROOM
    return all;
}

// The room of the program folder `folder`. The last room claims every folder.
const db::EngineRoom& roomOf(const QString& folder)
{
    for (const db::EngineRoom* room : rooms())
        if (room->claims(folder))
            return *room;
    return *rooms().back();
}

} // namespace

namespace engines
{

Opened open(const QString& folder, const QString& fileName)
{
    const db::EngineRoom& room = roomOf(folder);
    Opened opened;
    opened.data = room.open(folder, fileName, &opened.error);
    opened.failureStays = !opened.data && room.failureStays();
    return opened;
}

bool bringUp(const QString& folder, const QString& schemaDir, const QString& program, const QString& commandPrefix,
             QString* error)
{
    return roomOf(folder).bringUp(folder, schemaDir, program, commandPrefix, error);
}

bool inFiles(const QString& folder)
{
    return roomOf(folder).inFiles();
}

void setWait(int ms)
{
    for (const db::EngineRoom* room : rooms())
        room->setWait(ms);
}

int busyWait()
{
    // The engines' own waits, so a wait set on one engine alone (a test) is
    // told too: the longest the program may wait.
    int ms = 0;
    for (const db::EngineRoom* room : rooms())
        ms = std::max(ms, room->wait());
    return ms;
}

int waitsOn(const QString& path)
{
    int waits = 0;
    for (const db::EngineRoom* room : rooms())
        waits += room->waitsOn(path);
    return waits;
}

bool createFromSchema(const QString& schemaPath, const QString& dbPath, QString* error)
{
    // Data files are made by the engine that keeps its data in them,
    // whatever the folder they are made in.
    for (const db::EngineRoom* room : rooms())
        if (room->inFiles())
            return room->createFromSchema(schemaPath, dbPath, error);
    return rooms().front()->createFromSchema(schemaPath, dbPath, error);
}

bool stage(const QString& folder, const QStringList& fileNames, QString* stageFolder, QString* error)
{
    return roomOf(folder).stage(folder, fileNames, stageFolder, error);
}

// A stage in the data themselves has nothing to take or drop; the folder
// itself is never dropped.
bool takeStage(const QString& folder, const QString& stageFolder, const QStringList& fileNames, QString* error)
{
    return stageFolder == folder || roomOf(folder).takeStage(folder, stageFolder, fileNames, error);
}

void dropStage(const QString& folder, const QString& stageFolder)
{
    if (stageFolder != folder && !stageFolder.isEmpty())
        roomOf(folder).dropStage(folder, stageFolder);
}

} // namespace engines
