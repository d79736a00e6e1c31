/*
 * Defaults for an engine whose data are not in files: createFromSchema refuses with a Bulgarian
 * error naming the path, and stage returns the folder itself as the stage, which
 * engines::takeStage and engines::dropStage then skip without calling the room.
 */
#include "engineroom.h"

#include <QDir>

namespace db
{

bool EngineRoom::createFromSchema(const QString& schemaPath, const QString& dbPath, QString* error) const
{
    (void)schemaPath;
    // `error` may be null; the call returns false either way.
    if (error)
        *error = QStringLiteral("Файлът %1 не е създаден: данните на програмата не се държат във файлове.")
                     .arg(QDir::toNativeSeparators(dbPath));
    return false;
}

bool EngineRoom::stage(const QString& folder, const QStringList& fileNames, QString* stageFolder,
                       QString* error) const
{
    (void)fileNames;
    (void)error;
    *stageFolder = folder;
    return true;
}

bool EngineRoom::takeStage(const QString& folder, const QString& stageFolder, const QStringList& fileNames,
                           QString* error) const
{
    (void)folder;
    (void)stageFolder;
    (void)fileNames;
    (void)error;
    return true;
}

void EngineRoom::dropStage(const QString& folder, const QString& stageFolder) const
{
    (void)folder;
    (void)stageFolder;
}

} // namespace db
