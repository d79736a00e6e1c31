#include "support/testbase.h"

#include "platform/db/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
