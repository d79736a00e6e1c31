// The list of devices fiscalised in the report period and its report, with
// every contract fiscalised in the period: the rebuild from the
// tax-directorate panel right after another program changed a contract,
// beside its raw twin, at 32767 and 100000 contracts; and the whole report
// of 32767 devices printed, with the time and the peak memory of the print.
#include "benchdata.h"
#include "benchservices.h"
#include "largestdataset.h"
#include "reporttwins.h"
#include "twincheck.h"
#include "twindifference.h"

#include "apps/fiscora/registration/registration.h"
#include "platform/print/printer.h"
#include "platform/ui/clock.h"
#include "platform/ui/windowregistry.h"
#include "register/fiscorastate.h"
#include "reports/maint.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace
{

// Fiscora with the tax-directorate panel open on a data set, made once per
// size. Its printer is the system's as a firm without one meets it: the
// pages go into one PDF in printouts/ of the data set's temporary folder,
// never to a printer of the machine.
struct Program {
    QString folder;
    SilentMessages messages;
    Clock clock;
    SystemPrinter printer{folder, messages, [](const QString&) {
                              return PrintQueueState{PrintQueueState::NoPrinter, {}};
                          }};
    std::unique_ptr<FiscoraState> state;
    maint* panel = nullptr;

    explicit Program(int contracts) : folder(dataSet(contracts))
    {
        clock.setToday(QDate(2026, 12, 12));
        state = std::make_unique<FiscoraState>(folder, messages, clock, printer);
        registerFiscora(*state);
        panel = qobject_cast<maint*>(state->windows().openOrRaise(QStringLiteral("maint")));
        if (!panel)
            return;
        // Every contract is fiscalised between 2000 and 2007.
        panel->spr1->setText(QStringLiteral("01.01.2000"));
        panel->spr2->setText(QStringLiteral("31.12.2008"));
    }
    ~Program() { state->windows().destroyAll(); }

    void click(const char* button) { panel->findChild<QPushButton*>(QString::fromLatin1(button))->click(); }
};

Program* ready(benchmark::State& state, int contracts)
{
    Program* p = sharedProgram<Program>(contracts);
    if (!p->panel) {
        state.SkipWithError("the panel could not be opened");
        return nullptr;
    }
    return p;
}

// Another program stores a new site address in contract 1, a field the list
// copies, a text never stored before: the file's data version moves.
void changeAContract(RawFile& other)
{
    sqlite3_stmt* write = other.statement("UPDATE Kasi_all SET Adres_Obekt = ? WHERE Number = 1");
    const QByteArray text = QStringLiteral("гр. Русе, ул. Борисова %1").arg(nextStamp()).toUtf8();
    sqlite3_bind_text(write, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    other.run(write);
}

// Times `rebuild` (which answers the entries it wrote) right after another
// program changed a contract, each time; the peak memory above the start
// of a rebuild goes into a counter. The entries of the last rebuild.
int timeRebuilds(benchmark::State& state, const QString& folder, const std::function<int()>& rebuild)
{
    RawFile other(folder, "base_kasi.db");
    int entries = 0;
    double growth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        changeAContract(other);
        resetPeakMemory();
        const double before = statusKb("VmRSS:");
        state.ResumeTiming();
        entries = rebuild();
        state.PauseTiming();
        growth = std::max(growth, peakGrowthMiB(before));
        state.ResumeTiming();
    }
    state.counters["entries"] = entries;
    state.counters["peak_growth_MiB"] = growth;
    return entries;
}

// The button as the user clicks it, right after another program changed a
// contract: saves the period, then rebuilds Spravka and the list of all
// contracts.
void BM_RebuildFiscalisedList(benchmark::State& state)
{
    const int contracts = int(state.range(0));
    Program* p = ready(state, contracts);
    if (!p)
        return;
    const int entries = timeRebuilds(state, p->folder, [p] {
        p->click("FiskBuild");
        return p->state->FiscalisedCount;
    });
    if (entries != contracts)
        state.SkipWithError("not every contract was listed");
}
BENCHMARK(BM_RebuildFiscalisedList)
    ->Arg(LargestContractCount)
    ->Arg(GrownContractCount)
    ->Unit(benchmark::kMillisecond);

void BM_RawFiskBuild(benchmark::State& state)
{
    const int contracts = int(state.range(0));
    Program* p = ready(state, contracts);
    if (!p)
        return;
    RawFiskBuild raw(p->folder, dayNumber(2000, 1, 1), dayNumber(2008, 12, 31));
    // The twin must leave the rows the program leaves.
    const bool agrees = twinAgrees(state, __func__, [&] {
        p->click("FiskBuild");
        const std::vector<std::string> program = spravkaRows(p->folder);
        const int rows = raw.run();
        return rows != contracts ? QStringLiteral("the twin lists %1 devices of %2").arg(rows).arg(contracts)
                                 : rowsDifference("Spravka", spravkaRows(p->folder), program);
    });
    if (!agrees)
        return;
    if (timeRebuilds(state, p->folder, [&raw] { return raw.run(); }) != contracts)
        state.SkipWithError("the raw rebuild failed");
}
BENCHMARK(BM_RawFiskBuild)->Arg(LargestContractCount)->Arg(GrownContractCount)->Unit(benchmark::kMillisecond);

// The whole report printed: 1928 pages into one PDF in printouts/.
void BM_PrintFiscalisedReport(benchmark::State& state)
{
    Program* p = ready(state, LargestContractCount);
    if (!p)
        return;
    p->click("FiskBuild");
    if (p->state->FiscalisedCount != LargestContractCount) {
        state.SkipWithError("not every contract was listed");
        return;
    }
    const QDir printouts(QDir(p->folder).filePath(QStringLiteral("printouts")));
    const double before = statusKb("VmRSS:");
    resetPeakMemory();
    for (auto _ : state)
        p->click("Gener");
    state.counters["rss_before_MB"] = before / 1024;
    state.counters["peak_rss_MB"] = statusKb("VmHWM:") / 1024;
    const QStringList files = printouts.entryList({QStringLiteral("*.pdf")}, QDir::Files);
    qint64 bytes = 0;
    for (const QString& f : files)
        bytes += QFileInfo(printouts.filePath(f)).size();
    state.counters["pdf_files"] = double(files.size());
    state.counters["pdf_MB"] = double(bytes) / (1024 * 1024);
}
BENCHMARK(BM_PrintFiscalisedReport)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
