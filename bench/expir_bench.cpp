// The contract lists on the data sets (32767 and 100000 contracts): a list
// that takes every contract, from the click of the reports panel's button to
// the shown browser, over the rows of the list before it, beside its raw
// twin (one SQL pass that selects the period's contracts and writes the
// scratch table in one transaction), and the same list on the server; and
// Next in the browser with its counters.
#include "benchdata.h"
#include "benchservices.h"
#include "largestdataset.h"
#include "reporttwins.h"
#include "serverdata.h"
#include "twincheck.h"
#include "twindifference.h"

#include "apps/fiscora/registration/registration.h"
#include "platform/ui/clock.h"
#include "platform/ui/windowregistry.h"
#include "register/fiscorastate.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

const QString kFrom = QStringLiteral("01.01.2000");
const QString kTo = QStringLiteral("31.12.2030");

struct Program {
    SilentMessages messages;
    Clock clock;
    NoPrinter printer;
    std::unique_ptr<FiscoraState> state;

    explicit Program(int contracts, Engine engine = Engine::Files)
    {
        clock.setToday(QDate(2026, 12, 12));
        state = std::make_unique<FiscoraState>(dataSetOn(engine, contracts), messages, clock, printer);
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
        panel->findChild<QLineEdit*>(QStringLiteral("exp1"))->setText(kFrom);
        panel->findChild<QLineEdit*>(QStringLiteral("exp2"))->setText(kTo);
        return panel;
    }
};

// The run's one program on each engine.
template <Engine E> struct ProgramOn : Program {
    explicit ProgramOn(int contracts) : Program(contracts, E) {}
};

// The program on the data set of that size, made once per run.
template <Engine E = Engine::Files> Program* ready(benchmark::State& state)
{
    Program* p = sharedProgram<ProgramOn<E>>(int(state.range(0)));
    if (p->state)
        return p;
    state.SkipWithError("the data set or the main window could not be made");
    return nullptr;
}

// The browser is closed before each list, so each click loads it anew. The
// scratch table holds the list before it, as it does once a firm has listed
// anything: every click empties it and fills it again (on a server, that
// refill once searched the largest key past every row just removed).
template <Engine E> void BM_ListEveryContractToShownBrowser(benchmark::State& state)
{
    Program* p = ready<E>(state);
    if (!p)
        return;
    auto closeBrowser = [p] {
        if (WorkingWindow* browser = p->find("Expir"))
            browser->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    closeBrowser();
    Program::click(p->panelForAll(), "Expired");
    RoundTrips trips;
    for (auto _ : state) {
        state.PauseTiming();
        closeBrowser();
        QWidget* panel = p->panelForAll();
        state.ResumeTiming();
        trips.measure([&] {
            Program::click(panel, "Expired");
            QApplication::processEvents();
        });
    }
    state.counters["listed"] = p->state->ExpiredCount;
    if (E == Engine::Server)
        trips.report(state);
    if (p->state->ExpiredCount != state.range(0) || !p->find("Expir"))
        state.SkipWithError("the list does not hold every contract");
}

// The raw twin (reporttwins.h), checked once to leave the rows the
// program's list leaves.
void BM_RawListEveryContract(benchmark::State& state)
{
    Program* p = ready(state);
    if (!p)
        return;
    const QString folder = p->state->folder();
    RawExpiredList raw(folder, dayNumber(2000, 1, 1), dayNumber(2030, 12, 31));
    const bool agrees = twinAgrees(state, __func__, [&] {
        Program::click(p->panelForAll(), "Expired");
        const std::vector<std::string> program = expiredRows(folder);
        if (program.size() != std::size_t(state.range(0)))
            return QStringLiteral("the program lists %1 contracts of %2")
                .arg(program.size())
                .arg(state.range(0));
        return raw.rebuild() ? rowsDifference("Expired", expiredRows(folder), program)
                             : QStringLiteral("the raw rebuild failed");
    });
    if (!agrees)
        return;
    for (auto _ : state)
        if (!raw.rebuild()) {
            state.SkipWithError("the raw rebuild failed");
            break;
        }
    state.counters["listed"] = double(state.range(0));
}

// Next through the listed contracts, each reading its contract and counting
// its links afresh (the return to the first one untimed).
void BM_BrowserNext(benchmark::State& state)
{
    Program* p = ready(state);
    if (!p)
        return;
    if (!p->find("Expir"))
        Program::click(p->panelForAll(), "Expired");
    QWidget* browser = p->find("Expir");
    if (!browser) {
        state.SkipWithError("the browser did not open");
        return;
    }
    Program::click(browser, "First");
    int position = 1;
    for (auto _ : state) {
        if (position++ == p->state->ExpiredCount) {
            state.PauseTiming();
            Program::click(browser, "First");
            position = 2;
            state.ResumeTiming();
        }
        Program::click(browser, "Next");
    }
}

} // namespace

#define AT_BOTH_SIZES(b) BENCHMARK(b)->Arg(LargestContractCount)->Arg(GrownContractCount)

AT_BOTH_SIZES(BM_ListEveryContractToShownBrowser<Engine::Files>)
    ->Name("BM_ListEveryContractToShownBrowser")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
AT_BOTH_SIZES(BM_ListEveryContractToShownBrowser<Engine::Server>)
    ->Name("BM_ListEveryContractToShownBrowser_OnServer")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
AT_BOTH_SIZES(BM_RawListEveryContract)->Unit(benchmark::kMillisecond)->Iterations(5);
AT_BOTH_SIZES(BM_BrowserNext)->Unit(benchmark::kMillisecond);
