/*
 * Turns SQLite result codes into Bulgarian messages that name the file that could not be read or
 * written. The read text is empty for codes it does not handle, so callers supply their own
 * wording. The write text first asks, via access(), whether the effective user may write the file
 * and its folder, and if not builds a permission message through notWritableText. Deleted or moved
 * files are reported with missingFileText.
 */
#include "sqlitefailuretext.h"

#include "platform/db/failuretext.h"

#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

QString fileReadFailureText(int code, const QString& fileName)
{
    // The low byte gives the primary code of an extended one, e.g. SQLITE_IOERR_READ (266) becomes
    // SQLITE_IOERR (10); negative codes become -1 and fall to the default.
    switch (code < 0 ? -1 : code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("Файлът %1 е зает от друга програма и не може да бъде прочетен.").arg(fileName);
    case SQLITE_CORRUPT:
        return QStringLiteral("Файлът %1 е повреден и не може да бъде прочетен.").arg(fileName);
    case SQLITE_IOERR:
        return QStringLiteral("Грешка при четене на файла %1.").arg(fileName);
    // An empty text tells the caller to use its own fallback, as unreadableText does with
    // missingFileText.
    default:
        return QString();
    }
}

QString notWritableText(const QString& path, const QString& outcome)
{
    const QFileInfo file(path);
    const QString folder = QDir::toNativeSeparators(file.absolutePath());
    const passwd* pw = ::getpwuid(::geteuid());
    // When the effective uid has no passwd entry, the number stands in for the name.
    const QString user = pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(::geteuid());
    // Creating files in a folder needs both write and search permission on it.
    const bool folderWritable = ::access(QFile::encodeName(file.absolutePath()).constData(), W_OK | X_OK) == 0;
    const QString what =
        folderWritable
            ? QStringLiteral("Потребителят %1 няма право да записва във файла %2 в папката с данните %3.")
            : QStringLiteral("Потребителят %1 няма право да записва в папката с данните %3 и файлът %2 не "
                             "може да бъде записан.");
    // The outcome is joined after a space only when it is not empty.
    return what.arg(user, file.fileName(), folder) + (outcome.isEmpty() ? QString() : QLatin1Char(' ') + outcome) +
           QStringLiteral(" Дайте му право за запис в папката и файловете ѝ (на папка, обща за няколко "
                          "потребители: обща група с право за запис, chmod -R g+rwX %1) и стартирайте "
                          "програмата отново.")
               .arg(folder);
}

QString fileWriteFailureText(int code, const QString& fileName, const QString& outcome, const QString& path)
{
    // A file or folder this user may not write (the journal goes beside the file).
    if (!path.isEmpty() && QFileInfo::exists(path) &&
        ((code & 0xff) == SQLITE_READONLY || (code & 0xff) == SQLITE_CANTOPEN) && code != SQLITE_READONLY_DBMOVED &&
        (::access(QFile::encodeName(path).constData(), W_OK) != 0 ||
         ::access(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), W_OK | X_OK) != 0))
        return notWritableText(path, outcome.trimmed());
    // The file was deleted or moved away since it was opened.
    if (code == SQLITE_READONLY_DBMOVED || (code & 0xff) == SQLITE_CANTOPEN)
        return missingFileText(fileName) + QLatin1Char(' ') + outcome;
    switch (code < 0 ? -1 : code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("Файлът %1 е зает от друга програма. ").arg(fileName) + outcome;
    case SQLITE_READONLY:
        return QStringLiteral("Файлът %1 е само за четене. ").arg(fileName) + outcome;
    case SQLITE_FULL:
        return QStringLiteral("Няма място на диска за файла %1. ").arg(fileName) + outcome;
    // Left empty so the caller's fallback text applies, as in notStoredText.
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
        return QString();
    default:
        return QStringLiteral("Грешка при запис във файла %1. ").arg(fileName) + outcome;
    }
}
