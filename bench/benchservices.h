#pragma once

// Message and printer services for benchmarks: nothing is shown or printed.
// And the one program object a benchmark run keeps.

#include "platform/print/printer.h"
#include "platform/ui/messages.h"

#include <QCoreApplication>

#include <map>

class SilentMessages : public Messages
{
protected:
    void showMessage(const QString&) override {}
    bool showQuestion(const QString&) override { return false; }
};

class NoPrinter : public Printer
{
public:
    bool printPage(const QString&, const PageModel&, QString*) override { return true; }
};

// The run's one `P` (a program with its windows), made on first use and
// deleted before the application object goes, while windows can still be.
template <class P> P* sharedProgram()
{
    static P* p = [] {
        auto* made = new P;
        qAddPostRoutine([] { delete sharedProgram<P>(); });
        return made;
    }();
    return p;
}

// The run's one `P` for each data-set size, made on first use as P(size) and
// deleted like sharedProgram's.
template <class P> P* sharedProgram(int size)
{
    static std::map<int, P*> made;
    static const bool cleanup = [] {
        qAddPostRoutine([] {
            for (auto& [contracts, p] : made)
                delete p;
            made.clear();
        });
        return true;
    }();
    (void)cleanup;
    P*& p = made[size];
    if (!p)
        p = new P(size);
    return p;
}
