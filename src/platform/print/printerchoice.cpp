/*
 * Reads and writes the workstation's chosen printer under the "printer" key of printer.conf in a
 * data folder, through WorkstationChoice. When either call fails, the reason it returns is put
 * into a user message that names the file's path.
 */
#include "platform/print/printerchoice.h"

#include "platform/ui/workstationchoice.h"

namespace
{

const QString kKey = QStringLiteral("printer");

} // namespace

QString PrinterChoice::fileName()
{
    return QStringLiteral("printer.conf");
}

bool PrinterChoice::read(const QString& folder, QString* printer, QString* error)
{
    QString reason;
    if (WorkstationChoice::read(folder, fileName(), kKey, printer, &reason))
        return true;
    // `error` may be null, and then the failure shows only in the false return.
    if (error)
        *error = QStringLiteral("Изборът на принтер не може да бъде прочетен от файла %1 (%2). Изберете "
                                "принтера отново с бутона \"Избор на принтер\".")
                     .arg(WorkstationChoice::path(folder, fileName()), reason);
    return false;
}

bool PrinterChoice::write(const QString& folder, const QString& printer, QString* error)
{
    QString reason;
    if (WorkstationChoice::write(folder, fileName(), kKey, printer, &reason))
        return true;
    if (error)
        *error = QStringLiteral("Изборът на принтер не е записан: файлът %1 не може да бъде записан (%2).")
                     .arg(WorkstationChoice::path(folder, fileName()), reason);
    return false;
}
