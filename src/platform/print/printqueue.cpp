/*
 * Finds out from Qt and CUPS whether the print queue a job will go to can take it, and lists the
 * system's queues. systemPrintQueue checks the chosen name against Qt's printer list and reads the
 * queue through QPrinterInfo. It then lets the CUPS options of that queue turn the state into
 * Rejecting or Stopped. systemPrinterNames asks CUPS alone for the queue list, turns a failure to
 * reach it into a message the user can act on, and takes the default name from Qt.
 */
#include "platform/print/printqueue.h"

#include <QPrinter>
#include <QPrinterInfo>
#include <QStringList>

#include <cups/cups.h>

#include <cstring>

PrintQueueState systemPrintQueue(const QString& chosen)
{
    PrintQueueState state;
    const QStringList available = QPrinterInfo::availablePrinterNames();
    // A chosen name missing from the list is Removed even when no printer at all is installed, so
    // the caller can still name the lost queue.
    if (!chosen.isEmpty() && !available.contains(chosen))
        return {PrintQueueState::Removed, chosen};
    // Nothing chosen and no printers: the default state, NoPrinter with an empty name.
    if (available.isEmpty())
        return state;
    const QPrinterInfo info =
        chosen.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(chosen);
    // Printers are listed but Qt gives no info: with nothing chosen there is no default queue, and
    // a chosen queue counts as Removed.
    if (info.isNull()) {
        state.status = chosen.isEmpty() ? PrintQueueState::NoDefault : PrintQueueState::Removed;
        state.printer = chosen;
        return state;
    }
    state.printer = info.printerName();
    state.status = info.state() == QPrinter::Error ? PrintQueueState::Stopped : PrintQueueState::Ready;

    // Qt cannot tell a queue that refuses jobs: ask CUPS.
    cups_dest_t* dests = nullptr;
    // cupsGetDests2 allocates the list into dests, which is freed with the same count below. A
    // name that CUPS does not list keeps the state Qt gave.
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    const QByteArray name = state.printer.toUtf8();
    if (const cups_dest_t* dest = cupsGetDest(name.constData(), nullptr, count, dests)) {
        const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
        const char* printerState = cupsGetOption("printer-state", dest->num_options, dest->options);
        // Refusing jobs is checked first, so a queue that both refuses jobs and is stopped is
        // reported as Rejecting.
        if (accepting && std::strcmp(accepting, "false") == 0)
            state.status = PrintQueueState::Rejecting;
        else if (printerState && std::strcmp(printerState, "5") == 0)
            state.status = PrintQueueState::Stopped;
    }
    cupsFreeDests(count, dests);
    return state;
}

bool systemPrinterNames(QStringList* names, QString* defaultName, QString* error)
{
    names->clear();
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    // Read at once, before a later CUPS call can replace the last error.
    const ipp_status_t status = cupsLastError();
    // No scheduler to ask: CUPS then gives the system error of the failed
    // connection ("No such file or directory"), which says nothing of printing.
    if (count == 0 && status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE) {
        if (error)
            *error = QStringLiteral("Няма връзка със системата за печат (CUPS): тя не е инсталирана или не "
                                    "работи, затова принтерите не могат да бъдат показани. Инсталирайте я "
                                    "(sudo apt-get install cups) или я стартирайте (sudo systemctl start cups).");
        cupsFreeDests(count, dests);
        return false;
    }
    // Statuses above IPP_STATUS_OK_EVENTS_COMPLETE are errors. NOT_FOUND with no queues is taken
    // as an empty list and yields true, not a failure.
    if (count == 0 && status > IPP_STATUS_OK_EVENTS_COMPLETE && status != IPP_STATUS_ERROR_NOT_FOUND) {
        if (error)
            *error = QStringLiteral("Системата за печат не дава списъка на принтерите (%1). Проверете дали "
                                    "услугата за печат (CUPS) работи.")
                         .arg(QString::fromUtf8(cupsLastErrorString()));
        cupsFreeDests(count, dests);
        return false;
    }
    for (int i = 0; i < count; ++i)
        if (!dests[i].instance) // an instance is a set of options of a queue, not a printer
            names->append(QString::fromUtf8(dests[i].name));
    cupsFreeDests(count, dests);
    *defaultName = QPrinterInfo::defaultPrinterName();
    return true;
}
