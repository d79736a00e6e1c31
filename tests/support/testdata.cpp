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
