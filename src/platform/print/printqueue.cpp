#include "platform/print/printqueue.h"

#include <QPrinter>
#include <QPrinterInfo>

#include <cups/cups.h>

#include <cstring>

PrintQueueState systemPrintQueue()
{
    PrintQueueState state;
    if (QPrinterInfo::availablePrinters().isEmpty())
        return state;
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        state.status = PrintQueueState::NoDefault;
        return state;
    }
    state.printer = info.printerName();
    state.status = info.state() == QPrinter::Error ? PrintQueueState::Stopped : PrintQueueState::Ready;

    // Qt cannot tell a queue that refuses jobs: ask CUPS.
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    const QByteArray name = state.printer.toUtf8();
    if (const cups_dest_t* dest = cupsGetDest(name.constData(), nullptr, count, dests)) {
        const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
        const char* printerState = cupsGetOption("printer-state", dest->num_options, dest->options);
        if (accepting && std::strcmp(accepting, "false") == 0)
            state.status = PrintQueueState::Rejecting;
        else if (printerState && std::strcmp(printerState, "5") == 0)
            state.status = PrintQueueState::Stopped;
    }
    cupsFreeDests(count, dests);
    return state;
}
