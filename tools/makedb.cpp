// Makes a ready-made empty database file from its schema. An existing file
// keeps all it holds and only gets the tables its schema has gained since.
#include "platform/db/database.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: fz_makedb <schema.sql> <out.db>\n");
        return 2;
    }
    const QString schema = QString::fromLocal8Bit(argv[1]);
    const QString target = QString::fromLocal8Bit(argv[2]);
    QString error;
    const bool existed = QFileInfo::exists(target);
    const bool ok = existed ? Database::addMissingTables(schema, target, &error)
                            : Database::createFromSchema(schema, target, &error);
    if (!ok) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    if (existed) {
        // The file is now up to its schema: tell the build so.
        QFile file(target);
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
    }
    return 0;
}
