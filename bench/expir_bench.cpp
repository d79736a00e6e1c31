// The contract lists on the largest data set: a list that takes every
// contract, from the click of the reports panel's button to the shown
// browser, and a move in the browser with its counters.
#include "benchservices.h"
#include "largestdataset.h"

#include "apps/fiscora/registration/registration.h"
#include "platform/ui/clock.h"
#include "platform/ui/windowregistry.h"
#include "register/fiscorastate.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

struct Program {
    QTemporaryDir dir;
    SilentMessages messages;
    Clock clock;
    NoPrinter printer;
    std::unique_ptr<FiscoraState> state;

    Program()
    {
        if (!dir.isValid() || !generateLargestDataSet(dir.path()))
            return;
        clock.setToday(QDate(2026, 12, 12));
        state = std::make_unique<FiscoraState>(dir.path(), messages, clock, printer);
        registerFiscora(*state);
        if (!state->windows().openOrRaise(QStringLiteral("Servise")))
            state.reset();
    }
    ~Program()
    {
        if (state)
            state->windows().destroyAll();
    }

    WorkingWindow* find(const char* name) { return state->windows().find(QString::fromLatin1(name)); }
    static void click(QWidget* w, const char* button)
    {
        w->findChild<QPushButton*>(QString::fromLatin1(button))->click();
    }

    // The reports panel opened with a period that holds every contract's end.
    QWidget* panelForAll()
    {
        QWidget* panel = state->windows().openOrRaise(QStringLiteral("maint2"));
        panel->findChild<QLineEdit*>(QStringLiteral("exp1"))->setText(QStringLiteral("01.01.2000"));
        panel->findChild<QLineEdit*>(QStringLiteral("exp2"))->setText(QStringLiteral("31.12.2030"));
        return panel;
    }
};

Program* program()
{
    return sharedProgram<Program>();
}

bool ready(benchmark::State& state)
{
    if (program()->state)
        return true;
    state.SkipWithError("the data set or the main window could not be made");
    return false;
}

// The browser is closed before each list, so each click loads it anew.
void BM_ListEveryContractToShownBrowser(benchmark::State& state)
{
    if (!ready(state))
        return;
    Program& p = *program();
    for (auto _ : state) {
        state.PauseTiming();
        if (WorkingWindow* browser = p.find("Expir"))
            browser->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QWidget* panel = p.panelForAll();
        state.ResumeTiming();
        Program::click(panel, "Expired");
        QApplication::processEvents();
    }
    state.counters["listed"] = p.state->ExpiredCount;
    if (p.state->ExpiredCount != LargestContractCount || !p.find("Expir"))
        state.SkipWithError("the list does not hold every contract");
}
BENCHMARK(BM_ListEveryContractToShownBrowser)->Unit(benchmark::kMillisecond)->Iterations(5);

// Next and Prev in turn, each reading its contract and counting its links.
void BM_BrowserMove(benchmark::State& state)
{
    if (!ready(state))
        return;
    Program& p = *program();
    if (!p.find("Expir"))
        Program::click(p.panelForAll(), "Expired");
    QWidget* browser = p.find("Expir");
    if (!browser) {
        state.SkipWithError("the browser did not open");
        return;
    }
    Program::click(browser, "First");
    bool forward = true;
    for (auto _ : state) {
        Program::click(browser, forward ? "Next" : "Prev");
        forward = !forward;
    }
}
BENCHMARK(BM_BrowserMove)->Unit(benchmark::kMillisecond);

} // namespace
