#include "support/testbase.h"

#include "platform/db/database.h"
#include "platform/db/postgres/pgsession.h"
#include "support/pgcluster.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

void makeDatabaseFiles(const QString& folder)
{
    const QDir data(QStringLiteral(FZ_DATA_DIR));
    const QStringList schemas = data.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(schemas.isEmpty()) << "no schema in " << FZ_DATA_DIR;
    // Made once per test process from the schemas, then copied: a test that
    // starts many fresh programs does not build every file each time.
    static QTemporaryDir made;
    static bool ready = false;
    if (!ready) {
        ASSERT_TRUE(made.isValid());
        for (const QString& schema : schemas) {
            const QString file = QFileInfo(schema).completeBaseName() + QStringLiteral(".db");
            QString error;
            ASSERT_TRUE(Database::createFromSchema(data.filePath(schema), QDir(made.path()).filePath(file), &error))
                << error.toStdString();
        }
        ready = true;
    }
    for (const QString& schema : schemas) {
        const QString file = QFileInfo(schema).completeBaseName() + QStringLiteral(".db");
        const QString target = QDir(folder).filePath(file);
        if (!QFileInfo::exists(target)) {
            EXPECT_TRUE(QFile::copy(QDir(made.path()).filePath(file), target)) << target.toStdString();
        }
    }
}

QVector<QVector<QVariant>> runSql(const QString& folder, const QString& file, const QString& statement)
{
    // A test's statement leaves no connection of its own behind, as the
    // next turn of a program's event loop would not.
    const auto idle = qScopeGuard([] { PgSession::disconnectIdle(); });
    Database db;
    if (!db.open(folder, file)) {
        ADD_FAILURE() << db.errorText().toStdString();
        return {};
    }
    QString error;
    QVector<QVector<QVariant>> rows;
    const QString head = statement.trimmed().left(6).toLower();
    if (head == QLatin1String("select") || head.startsWith(QLatin1String("pragma")))
        rows = db.query(statement, &error);
    else
        db.exec(statement, &error);
    if (!error.isEmpty())
        ADD_FAILURE() << "SQL error: " << error.toStdString() << " in " << statement.toStdString();
    return rows;
}

Engine& testEngine()
{
    static Engine engine = Engine::Files;
    return engine;
}

void makeProgramData(const QString& folder, Engine engine, QString* database)
{
    database->clear();
    if (engine == Engine::Files)
        return makeDatabaseFiles(folder);
    QString error;
    ASSERT_TRUE(PgCluster::instance().makeServerFolder(folder, &error, database)) << error.toStdString();
}

QString dataName(const QString& file, bool onServer)
{
    if (!onServer)
        return file;
    return QStringLiteral("данните %1 на сървъра %2:5432")
        .arg(QFileInfo(file).completeBaseName(), PgCluster::instance().socketFolder());
}

void dropServerDatabase(const QString& database)
{
    if (database.isEmpty())
        return;
    QString error;
    EXPECT_TRUE(PgCluster::instance().dropDatabase(database, &error)) << error.toStdString();
}
