// Makes a ready-made empty database file from its schema; never overwrites.
#include "platform/db/database.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: fz_makedb <schema.sql> <out.db>\n");
        return 2;
    }
    QString error;
    if (!Database::createFromSchema(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
                                    &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
