#pragma once

// Message and printer services for benchmarks: nothing is shown or printed.

#include "platform/print/printer.h"
#include "platform/ui/messages.h"

class SilentMessages : public Messages
{
public:
    void inform(const QString&) override {}
    bool ask(const QString&) override { return false; }
};

class NoPrinter : public Printer
{
public:
    bool printPage(const QString&, const PageModel&, QString*) override { return true; }
};
