#include "sqlitedata.h"

#include "connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <unistd.h>

#include <cstdio>
#include <utility>

namespace
{

bool fail(QString* error, const QString& text)
{
    *error = text;
    return false;
}

// A whole, consistent copy of the data file `from` as the file `to`,
// through SQLite's own backup: a journal left beside `from` is taken into
// account, and `from` is only read.
bool copyFile(const QString& from, const QString& to, QString* error)
{
    const QString name = QFileInfo(from).fileName();
    sqlite3* source = nullptr;
    sqlite3* target = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(from).constData(), &source, SQLITE_OPEN_READONLY, nullptr) ==
                  SQLITE_OK &&
              sqlite3_open_v2(QFile::encodeName(to).constData(), &target,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_busy_timeout(source, sqlitedata::busyWait());
        sqlite3_backup* b = sqlite3_backup_init(target, "main", source, "main");
        ok = b && sqlite3_backup_step(b, -1) == SQLITE_DONE;
        ok = sqlite3_backup_finish(b) == SQLITE_OK && ok;
    }
    const QString detail = QString::fromUtf8(sqlite3_errmsg(ok || !target ? source : target));
    sqlite3_close(source);
    sqlite3_close(target);
    if (!ok)
        return fail(error, QStringLiteral("Файлът %1 не може да бъде копиран за записа (%2). Нищо не е променено.")
                               .arg(name, detail));
    return true;
}

} // namespace

bool sqlitedata::stageFiles(const QString& folder, const QStringList& fileNames, QString* stageFolder,
                            QString* error)
{
    // Beside the files, on the same disk, so that the copies take their
    // names by a rename.
    QDir dir(folder);
    const QString name = QStringLiteral(".stage-%1").arg(QCoreApplication::applicationPid());
    QDir(dir.filePath(name)).removeRecursively();
    if (!dir.mkdir(name))
        return fail(error, QStringLiteral("В папката %1 не може да бъде създадена работна папка. Нищо не е "
                                          "променено.")
                               .arg(QDir::toNativeSeparators(folder)));
    *stageFolder = dir.filePath(name);
    for (const QString& f : fileNames) {
        // A file the program itself still has open would go on being used
        // under its old name's contents once the copy took the name.
        if (Connection::heldOpen(dir.filePath(f))) {
            dropStage(*stageFolder);
            return fail(error, QStringLiteral("Файлът %1 е отворен от програмата: затворете прозорците, които работят "
                                              "с него, и опитайте отново. Нищо не е променено.")
                                   .arg(f));
        }
        if (!QFileInfo::exists(dir.filePath(f))) {
            dropStage(*stageFolder);
            return fail(error, QStringLiteral("Файлът %1 липсва в папката %2. Нищо не е променено.")
                                   .arg(f, QDir::toNativeSeparators(folder)));
        }
        if (!copyFile(dir.filePath(f), QDir(*stageFolder).filePath(f), error)) {
            dropStage(*stageFolder);
            return false;
        }
    }
    return true;
}

bool sqlitedata::takeStage(const QString& folder, const QString& stageFolder, const QStringList& fileNames,
                           QString* error)
{
    // Each file's present state is kept under another name until every
    // copy took its name; a rename that fails puts them all back.
    const QDir dir(folder), stage(stageFolder);
    QStringList kept;
    auto putBack = [&] {
        for (const QString& f : std::as_const(kept))
            QFile::rename(stage.filePath(f + QStringLiteral(".before")), dir.filePath(f));
    };
    for (const QString& f : fileNames) {
        const QString before = stage.filePath(f + QStringLiteral(".before"));
        // A second name of the same file (a hard link), or a copy where the disk has none.
        if (::link(QFile::encodeName(dir.filePath(f)).constData(), QFile::encodeName(before).constData()) != 0 &&
            !QFile::copy(dir.filePath(f), before)) {
            putBack();
            return fail(error, QStringLiteral("Файлът %1 не може да бъде заменен. Нищо не е променено.").arg(f));
        }
        kept << f;
    }
    for (const QString& f : fileNames) {
        if (::rename(QFile::encodeName(stage.filePath(f)).constData(),
                     QFile::encodeName(dir.filePath(f)).constData()) != 0) {
            putBack();
            return fail(error, QStringLiteral("Файлът %1 не може да бъде заменен с новия. Нищо не е променено.")
                                   .arg(f));
        }
    }
    dropStage(stageFolder);
    return true;
}

void sqlitedata::dropStage(const QString& stageFolder)
{
    QDir(stageFolder).removeRecursively();
}
