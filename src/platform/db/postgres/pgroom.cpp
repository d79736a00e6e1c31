#include "pgdata.h"

#include "platform/db/engineroom.h"
#include "platform/db/serversettings.h"

namespace
{

// A folder whose settings file names a server keeps each data file as a
// schema of the server's database.
class PgRoom : public db::EngineRoom
{
public:
    bool claims(const QString& folder) const override { return ServerSettings::present(folder); }

    std::unique_ptr<db::DataEngine> open(const QString& folder, const QString& fileName,
                                         QString* error) const override
    {
        return pgdata::open(folder, fileName, error);
    }

    bool failureStays() const override { return true; }

    bool bringUp(const QString& folder, const QString& schemaDir, const QString& program,
                 const QString& commandPrefix, QString* error) const override
    {
        return pgdata::bringUp(folder, schemaDir, program, commandPrefix, error);
    }

    void setWait(int ms) const override { pgdata::setLockWait(ms); }
    int wait() const override { return pgdata::lockWait(); }
};

} // namespace

FZ_EXPORT_ENGINE_ROOM(postgres, PgRoom)
