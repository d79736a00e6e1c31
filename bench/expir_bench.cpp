// The contract lists on the data sets (32767 and 100000 contracts): a list
// that takes every contract, from the click of the reports panel's button to
// the shown browser, over the rows of the list before it, beside its raw
// twin (one SQL pass that selects the period's contracts and writes the
// scratch table in one transaction), and the same list on the server, also
// beside the files' in each iteration, warm and as the first list of a
// program started anew; and Next in the browser with its counters.
#include "benchdata.h"
#include "benchservices.h"
#include "largestdataset.h"
#include "reporttwins.h"
#include "serverdata.h"
#include "twincheck.h"
#include "twindifference.h"

#include "apps/fiscora/registration/registration.h"
#include "platform/db/postgres/pgsession.h"
#include "platform/ui/clock.h"
#include "platform/ui/windowregistry.h"
#include "register/fiscorastate.h"

#include <QApplication>
#include <QElapsedTimer>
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

    explicit Program(int contracts, Engine engine = Engine::Files, int copy = 0)
    {
        clock.setToday(QDate(2026, 12, 12));
        state = std::make_unique<FiscoraState>(dataSetOn(engine, contracts, copy), messages, clock, printer);
        registerFiscora(*state);
        if (!state->windows().openOrRaise(QStringLiteral("Servise")))
            state.reset();
    }
    ~Program()
    {
        if (state)
            state->windows().destroyAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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

// The panel of `p` ready for a list of every contract with the browser
// closed, so the click loads it anew, in a turn of the event loop of its own.
QWidget* panelWithBrowserClosed(Program& p)
{
    if (WorkingWindow* browser = p.find("Expir"))
        browser->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QWidget* panel = p.panelForAll();
    newTurn();
    return panel;
}

// The click of the list of every contract, until the browser is shown; false
// when the list does not hold every contract.
bool listEveryContract(Program& p, QWidget* panel)
{
    Program::click(panel, "Expired");
    QApplication::processEvents();
    return p.state->ExpiredCount == p.state->ExpiredNumbers.size() - 1 &&
           p.find("Expir") != nullptr;
}

// The scratch table holds the list before it, as it does once a firm has
// listed anything: every click empties it and fills it again (on a server,
// that refill once searched the largest key past every row just removed,
// and left every row removed to the server's vacuum).
template <Engine E> void BM_ListEveryContractToShownBrowser(benchmark::State& state)
{
    Program* p = ready<E>(state);
    if (!p)
        return;
    listEveryContract(*p, panelWithBrowserClosed(*p));
    RoundTrips trips;
    bool listed = true;
    for (auto _ : state) {
        state.PauseTiming();
        QWidget* panel = panelWithBrowserClosed(*p);
        state.ResumeTiming();
        listed = trips.measure([&] { return listEveryContract(*p, panel); }) && listed;
    }
    state.counters["listed"] = p->state->ExpiredCount;
    if (E == Engine::Server)
        trips.report(state);
    if (!listed || p->state->ExpiredCount != state.range(0))
        state.SkipWithError("the list does not hold every contract");
}

// The list's click on `p` in ms (its round trips counted on a server), or
// a negative number with `error` set.
double timedList(Program& p, Engine e, RoundTrips& trips, std::string* error)
{
    QWidget* panel = panelWithBrowserClosed(p);
    QElapsedTimer clock;
    clock.start();
    const auto click = [&] { return listEveryContract(p, panel); };
    const bool listed = e == Engine::Server ? trips.measure(click) : click();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (listed)
        return ms;
    *error = "the list does not hold every contract";
    return -1;
}

// The warm list of the run's programs, beside the files' in each iteration.
void BM_ListServerAgainstFiles(benchmark::State& state)
{
    const int contracts = int(state.range(0));
    RoundTrips trips;
    serverAgainstFiles(state, [&](Engine e, std::string* error) {
        Program* p = e == Engine::Files ? static_cast<Program*>(sharedProgram<ProgramOn<Engine::Files>>(contracts))
                                        : sharedProgram<ProgramOn<Engine::Server>>(contracts);
        // Warm: the program has listed before.
        if (!p->state || (p->state->ExpiredCount != contracts && !listEveryContract(*p, panelWithBrowserClosed(*p)))) {
            *error = "the program could not list every contract";
            return -1.0;
        }
        return timedList(*p, e, trips, error);
    });
    trips.report(state);
}

// The first list of a program started anew on a copy of the data set of
// its own, where the list before it is stored: on a server a new session
// (a new server process, every statement prepared anew), as a new start
// of the program makes; the start is not timed. Beside the files' in each
// iteration.
void BM_FirstListServerAgainstFiles(benchmark::State& state)
{
    const int contracts = int(state.range(0));
    RoundTrips trips;
    serverAgainstFiles(state, [&](Engine e, std::string* error) {
        // The session of the program before ended with it.
        PgSession::disconnectIdle();
        Program p(contracts, e, 2);
        if (!p.state) {
            *error = "the data set or the main window could not be made";
            return -1.0;
        }
        return timedList(p, e, trips, error);
    });
    trips.report(state);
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
AT_BOTH_SIZES(BM_ListServerAgainstFiles)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
AT_BOTH_SIZES(BM_FirstListServerAgainstFiles)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
AT_BOTH_SIZES(BM_BrowserNext)->Unit(benchmark::kMillisecond);
