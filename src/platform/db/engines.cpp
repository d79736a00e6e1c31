#include "engines.h"

#include "platform/db/postgres/pgdata.h"
#include "platform/db/sqlite/schema.h"
#include "platform/db/serversettings.h"
#include "platform/db/sqlite/sqlitedata.h"

namespace engines
{

Opened open(const QString& folder, const QString& fileName)
{
    Opened opened;
    if (!inFiles(folder)) {
        opened.failureStays = true;
        opened.data = pgdata::open(folder, fileName, &opened.error);
    } else {
        opened.data = sqlitedata::open(folder, fileName, &opened.error);
    }
    return opened;
}

bool bringUp(const QString& folder, const QString& schemaDir, const QString& program, const QString& commandPrefix,
             QString* error)
{
    if (!inFiles(folder))
        return pgdata::bringUp(folder, schemaDir, program, commandPrefix, error);
    return Schema::bringUpFolder(schemaDir, folder, error);
}

bool inFiles(const QString& folder)
{
    return !ServerSettings::present(folder);
}

void setWait(int ms)
{
    sqlitedata::setBusyWait(ms);
    pgdata::setLockWait(ms);
}

int busyWait()
{
    return sqlitedata::busyWait();
}

int waitsOn(const QString& path)
{
    return sqlitedata::waitsOn(path);
}

bool createFromSchema(const QString& schemaPath, const QString& dbPath, QString* error)
{
    return sqlitedata::createFromSchema(schemaPath, dbPath, error);
}

bool stage(const QString& folder, const QStringList& fileNames, QString* stageFolder, QString* error)
{
    if (!ServerSettings::present(folder))
        return sqlitedata::stageFiles(folder, fileNames, stageFolder, error);
    *stageFolder = folder;
    return true;
}

bool takeStage(const QString& folder, const QString& stageFolder, const QStringList& fileNames, QString* error)
{
    return stageFolder == folder || sqlitedata::takeStage(folder, stageFolder, fileNames, error);
}

void dropStage(const QString& folder, const QString& stageFolder)
{
    if (stageFolder != folder && !stageFolder.isEmpty())
        sqlitedata::dropStage(stageFolder);
}

} // namespace engines
