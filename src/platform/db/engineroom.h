#pragma once

#include "platform/db/engine.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace db
{

// How long a read or write waits for data another program holds, in ms,
// until the program sets another wait: every engine begins with it.
inline constexpr int defaultWaitMs = 3000;

// One engine as the picker (engines.cpp) reaches it. Each engine's room (a
// folder of platform/db) exports one, as db::room::<folder>(), and the picker
// asks them in its order: the first that claims a program folder keeps that
// folder's data. What an engine has nothing to do for is done here.
class EngineRoom
{
public:
    virtual ~EngineRoom() = default;

    // Whether the data of the program folder `folder` are this engine's.
    virtual bool claims(const QString& folder) const = 0;

    // The data file `fileName` ("term.db") of `folder`; nullptr with `error`
    // naming it (or what keeps it) when it cannot be reached.
    virtual std::unique_ptr<DataEngine> open(const QString& folder, const QString& fileName,
                                             QString* error) const = 0;
    // Whether a failed open() stays the text of every table asked of it
    // afterwards (a server that cannot be reached), rather than the text of
    // a missing file.
    virtual bool failureStays() const { return false; }

    // What a program does first at start on its data folder: its data
    // brought up to, or checked against, the schema scripts in `schemaDir`
    // (engines.h). False with a Bulgarian `error`.
    virtual bool bringUp(const QString& folder, const QString& schemaDir, const QString& program,
                         const QString& commandPrefix, QString* error) const = 0;

    // Whether the data are files of the program folder: an installed program
    // copies the shipped files it lacks into it, and data files are made by
    // this engine (createFromSchema).
    virtual bool inFiles() const { return false; }
    virtual bool createFromSchema(const QString& schemaPath, const QString& dbPath, QString* error) const;

    // How long a read or write waits for data another program holds, in ms,
    // and the waits that began on the file at `path`.
    virtual void setWait(int ms) const { (void)ms; }
    virtual int wait() const { return defaultWaitMs; }
    virtual int waitsOn(const QString& path) const
    {
        (void)path;
        return 0;
    }

    // Where writes to the data files `fileNames` of `folder` that are stored
    // all at once go (engines.h): by default the data themselves, whose
    // transactions keep them apart until they are stored.
    virtual bool stage(const QString& folder, const QStringList& fileNames, QString* stageFolder,
                       QString* error) const;
    virtual bool takeStage(const QString& folder, const QString& stageFolder, const QStringList& fileNames,
                           QString* error) const;
    virtual void dropStage(const QString& folder, const QString& stageFolder) const;
};

} // namespace db

// A room's export of its one EngineRoom, of the class `Room`, as
// db::room::name(), which the picker's list names.
#define FZ_EXPORT_ENGINE_ROOM(name, Room)                                                                    \
    namespace db::room                                                                                       \
    {                                                                                                        \
    const EngineRoom& name()                                                                                 \
    {                                                                                                        \
        static const Room room;                                                                              \
        return room;                                                                                         \
    }                                                                                                        \
    }
