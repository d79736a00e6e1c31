// Makes a ready-made empty database file from its schema. An existing file
// keeps all it holds and is brought up to its schema: the tables and fields
// it lacks are added, each named on standard output; a file that is not of
// this schema is refused, unchanged. scripts/restore brings an older copy up
// with it too.
#include "platform/db/database.h"
#include "platform/db/sqlite/schema.h"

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
    QStringList added;
    const bool existed = QFileInfo::exists(target);
    const bool ok = existed ? Schema::bringUp(schema, target, &added, &error)
                            : Database::createFromSchema(schema, target, &error);
    if (!ok) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    for (const QString& what : added)
        std::printf("%s\n", qPrintable(what));
    if (existed) {
        // The file is now up to its schema: tell the build so.
        QFile file(target);
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
    }
    return 0;
}
