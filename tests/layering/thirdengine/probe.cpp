// Opens folders of the three engines through the front: a folder the third
// engine claims gets its refusal from every call, the others their own
// engines as before.

#include "platform/db/database.h"
#include "platform/db/datastage.h"
#include "platform/db/engines.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace
{

// Failed checks so far; main's exit code turns on this count.
int faults = 0;

// Records a failure and prints it to stderr without stopping, so every later check still runs and
// reports.
void expect(bool ok, const QString& what)
{
    if (!ok) {
        ++faults;
        std::fprintf(stderr, "%s\n", qPrintable(what));
    }
}

// Checks an exact text match; on a mismatch it names the call and shows both texts.
void expectText(const QString& got, const QString& wanted, const char* call)
{
    expect(got == wanted, QStringLiteral("%1: \"%2\", wanted \"%3\"").arg(QLatin1String(call), got, wanted));
}

} // namespace

// Exits with 2 when the temporary folders cannot be made, 1 when any check failed, and 0
// otherwise.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir refusing, files;
    // An empty refusing.conf is all the refusing room's claims() looks for, so only this folder
    // becomes the third engine's.
    QFile marker(QDir(refusing.path()).filePath(QStringLiteral("refusing.conf")));
    if (!refusing.isValid() || !files.isValid() || !marker.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "no temporary folder\n");
        return 2;
    }
    marker.close();

    // open and the openTable after it are both expected to leave this same text in errorText.
    const QString opened = QStringLiteral("Третият двигател отказва: данните term.db не се отварят.");
    Database db;
    expect(!db.open(refusing.path(), QStringLiteral("term.db")), QStringLiteral("open: not refused"));
    expectText(db.errorText(), opened, "open");
    expect(db.openTable(QStringLiteral("tdd_spr")) == nullptr, QStringLiteral("openTable: not refused"));
    expectText(db.errorText(), opened, "openTable");

    QString error;
    expect(!engines::bringUp(refusing.path(), QString(), QStringLiteral("fiscora"), QString(), &error),
           QStringLiteral("bringUp: not refused"));
    expectText(error, QStringLiteral("Третият двигател отказва: данните на %1 не се проверяват.").arg(refusing.path()),
               "bringUp");
    // A claimed folder must not count as one kept in files.
    expect(!engines::inFiles(refusing.path()), QStringLiteral("inFiles: the third engine's data taken for files"));

    DataStage stage;
    expect(!stage.begin(refusing.path(), {QStringLiteral("term.db")}), QStringLiteral("stage: not refused"));
    expectText(stage.errorText(), QStringLiteral("Третият двигател отказва: записът в %1 не започва.").arg(refusing.path()),
               "stage");

    // A folder the third engine does not claim keeps its data files.
    Database plain;
    // The plain folder holds no term.db, so a refusal here must be the file-missing text, not the
    // third engine's.
    expect(!plain.open(files.path(), QStringLiteral("term.db")), QStringLiteral("files: a missing file opened"));
    expectText(plain.errorText(), QStringLiteral("Файлът term.db липсва или не може да бъде отворен."), "files");
    expect(engines::inFiles(files.path()), QStringLiteral("inFiles: a plain folder not taken for files"));
    return faults == 0 ? 0 : 1;
}
