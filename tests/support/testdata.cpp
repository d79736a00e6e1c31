#include "support/testbase.h"

#include "platform/db/database.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

void makeDatabaseFiles(const QString& folder)
{
    const QDir data(QStringLiteral(FZ_DATA_DIR));
    const QStringList schemas = data.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(schemas.isEmpty()) << "no schema in " << FZ_DATA_DIR;
    for (const QString& schema : schemas) {
        const QString file = QFileInfo(schema).completeBaseName() + QStringLiteral(".db");
        QString error;
        EXPECT_TRUE(Database::createFromSchema(data.filePath(schema), QDir(folder).filePath(file), &error))
            << error.toStdString();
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
