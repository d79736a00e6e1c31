/*
 * Exports SqliteRoom under the name sqlite through FZ_EXPORT_ENGINE_ROOM. Each of the room's calls
 * hands straight on to a sqlitedata function or to Schema, and the room holds no state of its own.
 * claims() accepts any folder at all. Staging goes through stage(), which creates and fills a
 * stage folder and returns its path; that path is then given to takeStage() or dropStage().
 */
#include "schema.h"
#include "sqlitedata.h"

#include "platform/db/engineroom.h"

namespace
{

// The data files of the program folder: every folder that no other engine
// claims.
class SqliteRoom : public db::EngineRoom
{
public:
    bool claims(const QString&) const override { return true; }

    std::unique_ptr<db::DataEngine> open(const QString& folder, const QString& fileName,
                                         QString* error) const override
    {
        return sqlitedata::open(folder, fileName, error);
    }

    // The third and fourth arguments are not used; only the schema folder and the target folder
    // reach Schema::bringUpFolder().
    bool bringUp(const QString& folder, const QString& schemaDir, const QString&, const QString&,
                 QString* error) const override
    {
        return Schema::bringUpFolder(schemaDir, folder, error);
    }

    bool inFiles() const override { return true; }

    bool createFromSchema(const QString& schemaPath, const QString& dbPath, QString* error) const override
    {
        return sqlitedata::createFromSchema(schemaPath, dbPath, error);
    }

    void setWait(int ms) const override { sqlitedata::setBusyWait(ms); }
    int wait() const override { return sqlitedata::busyWait(); }
    int waitsOn(const QString& path) const override { return sqlitedata::waitsOn(path); }

    bool stage(const QString& folder, const QStringList& fileNames, QString* stageFolder,
               QString* error) const override
    {
        return sqlitedata::stageFiles(folder, fileNames, stageFolder, error);
    }

    bool takeStage(const QString& folder, const QString& stageFolder, const QStringList& fileNames,
                   QString* error) const override
    {
        return sqlitedata::takeStage(folder, stageFolder, fileNames, error);
    }

    // Removing the stage needs only its own path, so the first argument is ignored.
    void dropStage(const QString&, const QString& stageFolder) const override
    {
        sqlitedata::dropStage(stageFolder);
    }
};

} // namespace

FZ_EXPORT_ENGINE_ROOM(sqlite, SqliteRoom)
