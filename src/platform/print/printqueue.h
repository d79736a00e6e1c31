#pragma once

#include <QString>

#include <functional>

// What the system says of its default print queue before a job is sent.
struct PrintQueueState {
    enum Status {
        NoPrinter, // no printer is installed
        NoDefault, // printers, but none is the default
        Ready,     // the default queue takes and prints jobs
        Rejecting, // the default queue refuses new jobs
        Stopped,   // the default queue takes jobs but holds them
    };
    Status status = NoPrinter;
    QString printer; // the default queue's name
};

// Reads the state of the default print queue.
using PrintQueueProbe = std::function<PrintQueueState()>;

// The system's print queues: the printers Qt knows, and what CUPS says of
// whether the default one accepts and prints jobs.
PrintQueueState systemPrintQueue();
