// The main window on the largest data set: showing a contract with its
// counters, the text search across the whole table and the number jump.
#include "benchservices.h"
#include "largestdataset.h"

#include "apps/fiscora/registration/registration.h"
#include "platform/print/printer.h"
#include "platform/ui/clock.h"
#include "platform/ui/messages.h"
#include "platform/ui/windowregistry.h"
#include "register/fiscorastate.h"
#include "register/servise.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace
{

// Fiscora with its main window open on the generated data set, made once.
struct Program {
    QTemporaryDir dir;
    SilentMessages messages;
    Clock clock;
    NoPrinter printer;
    std::unique_ptr<FiscoraState> state;
    Servise* window = nullptr;

    Program()
    {
        if (!dir.isValid() || !generateLargestDataSet(dir.path()))
            return;
        clock.setToday(QDate(2026, 12, 12));
        state = std::make_unique<FiscoraState>(dir.path(), messages, clock, printer);
        registerFiscora(*state);
        window = state->windows().findAs<Servise>(QStringLiteral("Servise"));
        if (!window)
            window = qobject_cast<Servise*>(state->windows().openOrRaise(QStringLiteral("Servise")));
    }
    ~Program()
    {
        if (state)
            state->windows().destroyAll();
    }

    void type(const char* box, const QString& text)
    {
        window->findChild<QLineEdit*>(QString::fromLatin1(box))->setText(text);
    }
    void click(const char* button) { window->findChild<QPushButton*>(QString::fromLatin1(button))->click(); }
    void jumpTo(int number)
    {
        type("Search_dg", QString::number(number));
        click("Search_dog");
    }
};

Program* program()
{
    static Program* p = [] {
        auto* made = new Program;
        // Before the application object goes, while windows can still be deleted.
        qAddPostRoutine([] { delete program(); });
        return made;
    }();
    return p;
}

bool ready(benchmark::State& state)
{
    if (program()->window)
        return true;
    state.SkipWithError("the data set or the main window could not be made");
    return false;
}

// The counters read the dossier of the contract: contract 1 is contained in
// most contract numbers, the others in few.
void BM_ShowContractWithCounters(benchmark::State& state)
{
    if (!ready(state))
        return;
    Program& p = *program();
    p.jumpTo(int(state.range(0)));
    for (auto _ : state)
        p.window->ShowContract();
    state.counters["devices"] = p.state->DeviceContractCount;
    state.counters["repairs"] = p.state->ContractRepairCount;
    state.counters["clients"] = p.state->ClientDeviceCount;
}
BENCHMARK(BM_ShowContractWithCounters)
    ->Arg(1)
    ->Arg(16384)
    ->Arg(LargestContractCount)
    ->Unit(benchmark::kMillisecond);

// Texts no contract holds: each click crosses the whole table, returns to
// the contract it started from and shows it. The text changes at every
// click, so no search reuses the result of the one before.
void searchAcrossTheTable(benchmark::State& state, const char* start, const char* button)
{
    if (!ready(state))
        return;
    Program& p = *program();
    p.click(start);
    int round = 0;
    for (auto _ : state) {
        p.type("Find", QStringLiteral("няма такъв текст %1").arg(++round));
        p.click(button);
    }
}

void BM_FindNextAcrossTheTable(benchmark::State& state)
{
    searchAcrossTheTable(state, "First", "FindNext");
}
BENCHMARK(BM_FindNextAcrossTheTable)->Unit(benchmark::kMillisecond);

void BM_FindPreviousAcrossTheTable(benchmark::State& state)
{
    searchAcrossTheTable(state, "Last", "FindPrevious");
}
BENCHMARK(BM_FindPreviousAcrossTheTable)->Unit(benchmark::kMillisecond);

// From the first contract to one near the end and back, each with its display.
void BM_SearchDog(benchmark::State& state)
{
    if (!ready(state))
        return;
    Program& p = *program();
    bool far = true;
    for (auto _ : state) {
        p.jumpTo(far ? LargestContractCount - 7 : 1);
        far = !far;
    }
}
BENCHMARK(BM_SearchDog)->Unit(benchmark::kMillisecond);

// A save changes the table, so the searched columns are read again on the
// next count or search: the cost of the first display after a change.
void BM_UpdateAndShow(benchmark::State& state)
{
    if (!ready(state))
        return;
    Program& p = *program();
    p.jumpTo(16384);
    for (auto _ : state)
        p.click("Update");
}
BENCHMARK(BM_UpdateAndShow)->Unit(benchmark::kMillisecond);

} // namespace
