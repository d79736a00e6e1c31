// Brings the old program's Access files into a program's data folder (its
// data files, or the server its server.conf names): the tool behind
// scripts/import, which finds the folder and checks what it was given.
//     fz_oldimport fiscora|tedora OLD_FOLDER DATA_FOLDER
// Prints per file and table the rows read and brought in, and ends with
// one line that says whether the data came over. Exit 0 when they did, 1
// when nothing was changed.
#include "import/oldimport.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4 || (qstrcmp(argv[1], "fiscora") != 0 && qstrcmp(argv[1], "tedora") != 0)) {
        std::fprintf(stderr, "usage: fz_oldimport fiscora|tedora OLD_FOLDER DATA_FOLDER\n");
        return 2;
    }
    oldimport::Options o;
    o.program = qstrcmp(argv[1], "fiscora") == 0 ? oldimport::Program::Fiscora : oldimport::Program::Tedora;
    o.oldFolder = QString::fromLocal8Bit(argv[2]);
    o.targetFolder = QString::fromLocal8Bit(argv[3]);
    o.language = oldimport::Language::English;
    const oldimport::ImportResult r = oldimport::importOldData(o);
    const QByteArray text = oldimport::reportText(r, o.program, o.language).toUtf8();
    std::fprintf(r.changed ? stdout : stderr, "%s\n", text.constData());
    return r.changed ? 0 : 1;
}
