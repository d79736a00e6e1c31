#include "common/datafolder.h"

#include "platform/db/engines.h"
#include "platform/ui/messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString variableOf(const QString& program)
{
    return program.toUpper() + QStringLiteral("_DATA");
}

// The nearest folder above `path` that exists (where the user needs rights).
QString existingParent(const QString& path)
{
    QFileInfo info(path);
    while (!info.exists() && !info.isRoot() && info.absoluteFilePath() != info.absolutePath())
        info.setFile(info.absolutePath());
    return info.absoluteFilePath();
}

bool makeFolder(const DataFolder& folder, const QString& program, QString* error)
{
    if (QFileInfo(folder.path).isDir())
        return true;
    const QString above = existingParent(folder.path);
    if (!QFileInfo(above).isDir())
        return fail(error,
                    QStringLiteral("Папката с данните %1 не може да бъде създадена: %2 е файл, а не папка. "
                                   "Преместете файла или посочете друга папка с променливата %3 и "
                                   "стартирайте програмата отново.")
                        .arg(native(folder.path), native(above), variableOf(program)));
    if (QDir().mkpath(folder.path))
        return true;
    return fail(error, QStringLiteral("Папката с данните %1 не може да бъде създадена. Проверете дали имате "
                                      "право да пишете в %2 (или посочете друга папка с променливата %3) и "
                                      "стартирайте програмата отново.")
                           .arg(native(folder.path), native(above), variableOf(program)));
}

// The mode a new file of this process gets (the temporary file has 0600).
mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Copies `source` to `target` whole or not at all, never over a file there:
// the bytes go into a hidden file of the folder, to disk, and then take the
// name only while it is free.
bool copyMissing(const QString& source, const QString& target, QString* error)
{
    const QString folder = QFileInfo(target).absolutePath();
    auto copyFailed = [&](const QString& why) {
        return fail(error, QStringLiteral("Файлът %1 не може да бъде копиран в папката с данните %2 (%3). "
                                          "Проверете мястото на диска и правото за запис в папката и "
                                          "стартирайте програмата отново.")
                               .arg(QFileInfo(target).fileName(), native(folder), why));
    };
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(error,
                    QStringLiteral("Файлът %1 от инсталацията на програмата не може да бъде прочетен (%2). "
                                   "Инсталирайте програмата отново.")
                        .arg(native(source), in.errorString()));
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError || bytes.size() != in.size())
        return fail(error,
                    QStringLiteral("Файлът %1 от инсталацията на програмата не може да бъде прочетен (%2). "
                                   "Инсталирайте програмата отново.")
                        .arg(native(source), in.errorString()));
    QTemporaryFile out(QDir(folder).filePath(QStringLiteral(".") + QFileInfo(target).fileName() +
                                             QStringLiteral(".XXXXXX")));
    if (!out.open())
        return copyFailed(out.errorString());
    if (out.write(bytes) != bytes.size() || !out.flush() || ::fsync(out.handle()) != 0)
        return copyFailed(out.errorString());
    if (::fchmod(out.handle(), newFileMode()) != 0)
        return copyFailed(QString::fromLocal8Bit(std::strerror(errno)));
    if (out.rename(target)) {
        out.setAutoRemove(false); // it is the data file now
        return true;
    }
    if (QFileInfo::exists(target))
        return true; // another start of the program made it meanwhile: it stays
    return copyFailed(out.errorString());
}

// A data folder that several users share through its group (the group may
// write it): what the program makes there, and the journals SQLite makes
// with a file's mode, are the group's to write too, so that the next user
// of the group can save.
void shareWithTheFoldersGroup(const QString& path)
{
    struct stat folder;
    if (::stat(QFile::encodeName(existingParent(path)).constData(), &folder) != 0 || !(folder.st_mode & S_IWGRP))
        return;
    const mode_t mask = ::umask(0);
    ::umask(mask & ~mode_t(S_IRGRP | S_IWGRP | S_IXGRP));
}

} // namespace

DataFolder locateDataFolder(const QString& program, const QString& applicationDir)
{
    DataFolder folder;
    const QString shipped =
        QDir::cleanPath(QDir(applicationDir).absoluteFilePath(QStringLiteral("../share/fiscora/") + program));
    if (!QFileInfo(shipped).isDir()) {
        folder.path = QDir::cleanPath(QDir(applicationDir).absolutePath());
        return folder;
    }
    folder.shipped = shipped;
    QString path = qEnvironmentVariable(variableOf(program).toLatin1().constData());
    if (path.isEmpty())
        path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/') +
               program;
    folder.path = QDir::cleanPath(QDir().absoluteFilePath(path));
    return folder;
}

bool prepareDataFolder(const DataFolder& folder, QString* error)
{
    if (!folder.installed())
        return true;
    const QString program = QFileInfo(folder.shipped).fileName();
    if (!makeFolder(folder, program, error))
        return false;
    if (!engines::inFiles(folder.path))
        return true;
    const QDir shipped(folder.shipped);
    for (const QString& name : shipped.entryList({QStringLiteral("*.db")}, QDir::Files, QDir::Name)) {
        const QString target = QDir(folder.path).filePath(name);
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            continue;
        if (!copyMissing(shipped.filePath(name), target, error))
            return false;
    }
    return true;
}

bool openDataFolder(const QString& program, const QString& applicationDir, const QString& schemaDir,
                    Messages& messages, QString* folder)
{
    const DataFolder data = locateDataFolder(program, applicationDir);
    *folder = data.path;
    shareWithTheFoldersGroup(data.path);
    QString error;
    // The commands the administrator is told to run are named as the user
    // types them: the installed ones on the PATH, a checkout's in scripts/.
    const QString commands = data.installed() ? QStringLiteral("fiscora-") : QStringLiteral("scripts/");
    if (prepareDataFolder(data, &error) && engines::bringUp(data.path, schemaDir, program, commands, &error))
        return true;
    std::fprintf(stderr, "%s\n", qPrintable(error));
    messages.inform(error);
    return false;
}

void showDataFolder(QLabel* label, const QString& folder)
{
    const QString head = QStringLiteral("Папка с данните: ");
    const QFontMetrics metrics(label->font());
    const int room = label->width() - metrics.horizontalAdvance(head) - 2 * label->margin() - 4;
    label->setText(head + metrics.elidedText(native(folder), Qt::ElideMiddle, room));
    label->setToolTip(native(folder));
}
