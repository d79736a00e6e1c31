// The contract lists on the data sets (32767 and 100000 contracts): a list
// that takes every contract, from the click of the reports panel's button to
// the shown browser, beside its raw twin (one SQL pass that selects the
// period's contracts and writes the scratch table in one transaction), and
// Next in the browser with its counters.
#include "benchdata.h"
#include "benchservices.h"
#include "largestdataset.h"
#include "reporttwins.h"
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

    explicit Program(int contracts)
    {
        clock.setToday(QDate(2026, 12, 12));
        state = std::make_unique<FiscoraState>(dataSet(contracts), messages, clock, printer);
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

// The program on the data set of that size, made once per run.
Program* ready(benchmark::State& state)
{
    Program* p = sharedProgram<Program>(int(state.range(0)));
    if (p->state)
        return p;
    state.SkipWithError("the data set or the main window could not be made");
    return nullptr;
}

// The browser is closed before each list, so each click loads it anew.
void BM_ListEveryContractToShownBrowser(benchmark::State& state)
{
    Program* p = ready(state);
    if (!p)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        if (WorkingWindow* browser = p->find("Expir"))
            browser->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QWidget* panel = p->panelForAll();
        state.ResumeTiming();
        Program::click(panel, "Expired");
        QApplication::processEvents();
    }
    state.counters["listed"] = p->state->ExpiredCount;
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

AT_BOTH_SIZES(BM_ListEveryContractToShownBrowser)->Unit(benchmark::kMillisecond)->Iterations(5);
AT_BOTH_SIZES(BM_RawListEveryContract)->Unit(benchmark::kMillisecond)->Iterations(5);
AT_BOTH_SIZES(BM_BrowserNext)->Unit(benchmark::kMillisecond);
