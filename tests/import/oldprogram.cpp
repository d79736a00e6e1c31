#include "oldprogram.h"

#include "import/oldtables.h"
#include "platform/db/database.h"
#include "platform/db/postgres/pgsession.h"
#include "support/testbase.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QScopeGuard>

#include <gtest/gtest.h>

// Builds the path of an old-program fixture folder under FZ_OLD_PROGRAM without checking that it
// exists, e.g. kind "plain" and program "fiscora" give FZ_OLD_PROGRAM/plain/fiscora.
QString oldFolder(const QString& kind, const QString& program)
{
    return QStringLiteral(FZ_OLD_PROGRAM "/") + kind + QLatin1Char('/') + program;
}

// Reads a JSON file that sits beside the program folders of a fixture kind; a file that fails to
// open records a test failure, and the empty read then yields an empty object.
QJsonObject oldJson(const QString& kind, const QString& name)
{
    QFile f(QStringLiteral(FZ_OLD_PROGRAM "/") + kind + QLatin1Char('/') + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    return QJsonDocument::fromJson(f.readAll()).object();
}

// Snapshots every file under the folder, hidden ones and subfolders included, keyed by path
// relative to it, so comparing two snapshots catches any file added, removed or altered.
QHash<QString, QByteArray> folderBytes(const QString& folder)
{
    QHash<QString, QByteArray> bytes;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        bytes.insert(QDir(folder).relativeFilePath(path), f.readAll());
    }
    return bytes;
}

DataFolder::DataFolder(Engine engine) : engine_(engine)
{
    makeProgramData(dir_.path(), engine, &database_);
}

// Idle server sessions are closed first, since a server database cannot be dropped while
// connections to it remain open.
DataFolder::~DataFolder()
{
    PgSession::disconnectIdle();
    dropServerDatabase(database_);
}

QVector<QVector<QVariant>> DataFolder::rows(const QString& file, const QString& table,
                                            const QStringList& fields) const
{
    // The guard closes idle sessions on every return path, the early failure included.
    const auto idle = qScopeGuard([] { PgSession::disconnectIdle(); });
    QString error;
    std::unique_ptr<Recordset> rs = Database::openTable(path(), file, table, &error);
    QVector<QVector<QVariant>> rows;
    if (!rs) {
        ADD_FAILURE() << error.toStdString();
        return rows;
    }
    // Each inner vector holds the values in the order of fields.
    EXPECT_TRUE(rs->readRows(fields, rows)) << rs->errorText().toStdString();
    return rows;
}

// Counts rows of every old table of both programs, keyed "target/table" such as
// "base_kasi.db/Kasi_all"; a failed count is stored as -1 and a table that fails to open leaves no
// key.
QHash<QString, int> DataFolder::counts() const
{
    const auto idle = qScopeGuard([] { PgSession::disconnectIdle(); });
    QHash<QString, int> n;
    for (const auto program : {oldimport::Program::Fiscora, oldimport::Program::Tedora})
        for (const oldimport::OldTable& t : oldimport::oldTables(program)) {
            QString error;
            std::unique_ptr<Recordset> rs = Database::openTable(path(), t.target, t.table, &error);
            if (!rs) {
                ADD_FAILURE() << error.toStdString();
                continue;
            }
            const ReadResult<int> count = rs->recordCount();
            EXPECT_FALSE(count.failed()) << rs->errorText().toStdString();
            n[t.target + QLatin1Char('/') + t.table] = count.failed() ? -1 : count.value();
        }
    return n;
}

oldimport::ImportResult importInto(const QString& program, const QString& old, const QString& target,
                                   const oldimport::Progress& progress)
{
    oldimport::Options o;
    // Only the exact text "tedora" selects Tedora; any other value means Fiscora.
    o.program = program == QLatin1String("tedora") ? oldimport::Program::Tedora : oldimport::Program::Fiscora;
    o.oldFolder = old;
    o.targetFolder = target;
    o.language = oldimport::Language::English;
    o.progress = progress;
    const oldimport::ImportResult r = oldimport::importOldData(o);
    // Sessions the import left idle are closed so later reads and the database drop do not meet
    // them.
    PgSession::disconnectIdle();
    return r;
}
