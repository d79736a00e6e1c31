// A third engine that refuses every call, built into a copy of the sources
// by its folder, one line of the picker and one of CMakeLists.txt alone.
// It includes of platform/db only what every room may.

#include "platform/db/engineroom.h"

#include <QDir>
#include <QFileInfo>

namespace
{

QString refusal(const QString& what)
{
    return QStringLiteral("Третият двигател отказва: %1.").arg(what);
}

bool refuse(QString* error, const QString& what)
{
    if (error)
        *error = refusal(what);
    return false;
}

// A folder that holds refusing.conf keeps its data with this engine.
class RefusingRoom : public db::EngineRoom
{
public:
    bool claims(const QString& folder) const override
    {
        return QFileInfo::exists(QDir(folder).filePath(QStringLiteral("refusing.conf")));
    }

    std::unique_ptr<db::DataEngine> open(const QString&, const QString& fileName, QString* error) const override
    {
        refuse(error, QStringLiteral("данните %1 не се отварят").arg(fileName));
        return nullptr;
    }

    bool failureStays() const override { return true; }

    bool bringUp(const QString& folder, const QString&, const QString&, const QString&,
                 QString* error) const override
    {
        return refuse(error, QStringLiteral("данните на %1 не се проверяват").arg(folder));
    }

    bool stage(const QString& folder, const QStringList&, QString*, QString* error) const override
    {
        return refuse(error, QStringLiteral("записът в %1 не започва").arg(folder));
    }
};

} // namespace

FZ_EXPORT_ENGINE_ROOM(refusing, RefusingRoom)
