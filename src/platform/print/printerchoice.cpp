#include "platform/print/printerchoice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace
{

const QString kKey = QStringLiteral("printer");

QString pathIn(const QString& folder)
{
    return QDir::toNativeSeparators(QDir(folder).filePath(PrinterChoice::fileName()));
}

} // namespace

QString PrinterChoice::fileName()
{
    return QStringLiteral("printer.conf");
}

bool PrinterChoice::read(const QString& folder, QString* printer, QString* error)
{
    printer->clear();
    const QString path = pathIn(folder);
    if (!QFileInfo::exists(path))
        return true;
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("Изборът на принтер не може да бъде прочетен от файла %1 (%2). Изберете "
                                    "принтера отново с бутона \"Избор на принтер\".")
                         .arg(path, file.errorString());
        return false;
    }
    for (const QString& line : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0 && line.left(equals).trimmed() == kKey)
            *printer = line.mid(equals + 1).trimmed();
    }
    return true;
}

bool PrinterChoice::write(const QString& folder, const QString& printer, QString* error)
{
    const QString path = pathIn(folder);
    const QByteArray bytes = (kKey + QStringLiteral(" = ") + printer.trimmed() + QLatin1Char('\n')).toUtf8();
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    if (error)
        *error = QStringLiteral("Изборът на принтер не е записан: файлът %1 не може да бъде записан (%2).")
                     .arg(path, file.errorString());
    return false;
}
