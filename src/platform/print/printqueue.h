#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// What the system says of the print queue a job goes to (the chosen one, or
// the default) before the job is sent.
struct PrintQueueState {
    enum Status {
        NoPrinter, // no printer is installed
        NoDefault, // printers, but none is the default
        Ready,     // the queue takes and prints jobs
        Rejecting, // the queue refuses new jobs
        Stopped,   // the queue takes jobs but holds them
        Removed,   // the chosen queue is no longer on the system
    };
    Status status = NoPrinter;
    QString printer; // the queue's name
};

// Reads the state of the queue named `chosen`, or of the default queue when
// `chosen` is empty.
using PrintQueueProbe = std::function<PrintQueueState(const QString& chosen)>;

// The system's print queues: the printers Qt knows, and what CUPS says of
// whether the queue accepts and prints jobs.
PrintQueueState systemPrintQueue(const QString& chosen = QString());

// The names of the system's print queues, in the print system's order, and
// the default one's (empty for none). False with `error` when the print
// system cannot be asked.
bool systemPrinterNames(QStringList* names, QString* defaultName, QString* error);
