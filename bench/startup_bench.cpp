// Fiscora's start-up on the largest data set: from the program's state to the
// main window shown with the last contract and its counters.
#include "benchservices.h"
#include "largestdataset.h"

#include "apps/fiscora/registration/registration.h"
#include "platform/print/printer.h"
#include "platform/ui/clock.h"
#include "platform/ui/messages.h"
#include "platform/ui/windowregistry.h"
#include "register/fiscorastate.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace
{

void BM_FiscoraStartUp(benchmark::State& s)
{
    static QTemporaryDir dir;
    static const bool made = dir.isValid() && generateLargestDataSet(dir.path());
    if (!made) {
        s.SkipWithError("no data set");
        return;
    }
    for (auto _ : s) {
        SilentMessages messages;
        Clock clock;
        NoPrinter printer;
        FiscoraState state(dir.path(), messages, clock, printer);
        registerFiscora(state);
        if (!state.windows().openOrRaise(QStringLiteral("Servise"))) {
            s.SkipWithError("the main window did not open");
            return;
        }
        QApplication::processEvents();
        s.PauseTiming();
        state.windows().destroyAll();
        QApplication::processEvents();
        s.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_FiscoraStartUp)->Unit(benchmark::kMillisecond)->Iterations(5);
