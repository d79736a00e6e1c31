// The list of devices fiscalised in the report period and its report, on the
// largest data set with every contract fiscalised in the period: the rebuild
// from the tax-directorate panel, and the whole report printed to PDF (no
// printer), with the time and the peak memory of the print.
#include "benchservices.h"
#include "largestdataset.h"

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
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

// Fiscora with the tax-directorate panel open on the generated data set.
struct Program {
    QTemporaryDir dir;
    SilentMessages messages;
    Clock clock;
    std::unique_ptr<SystemPrinter> printer;
    std::unique_ptr<FiscoraState> state;
    maint* panel = nullptr;

    Program()
    {
        if (!dir.isValid() || !generateLargestDataSet(dir.path()))
            return;
        clock.setToday(QDate(2026, 12, 12));
        printer = std::make_unique<SystemPrinter>(dir.path(), messages);
        state = std::make_unique<FiscoraState>(dir.path(), messages, clock, *printer);
        registerFiscora(*state);
        panel = qobject_cast<maint*>(state->windows().openOrRaise(QStringLiteral("maint")));
        if (!panel)
            return;
        // Every contract is fiscalised between 2000 and 2007.
        panel->spr1->setText(QStringLiteral("01.01.2000"));
        panel->spr2->setText(QStringLiteral("31.12.2008"));
    }
    ~Program()
    {
        if (state)
            state->windows().destroyAll();
    }

    void click(const char* button) { panel->findChild<QPushButton*>(QString::fromLatin1(button))->click(); }
};

Program* program()
{
    return sharedProgram<Program>();
}

bool ready(benchmark::State& state)
{
    if (program()->panel)
        return true;
    state.SkipWithError("the data set or the panel could not be made");
    return false;
}

// A value of /proc/self/status in kB ("VmHWM", "VmRSS"); 0 when unknown.
double statusKb(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key) + 1).trimmed().split(' ').first().toDouble();
    return 0;
}

// Makes the peak resident size start again from the present size.
void resetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// The button as the user clicks it: saves the period, then rebuilds Spravka
// and the list of all 32767 contracts.
void BM_RebuildFiscalisedList(benchmark::State& state)
{
    if (!ready(state))
        return;
    Program& p = *program();
    for (auto _ : state)
        p.click("FiskBuild");
    state.counters["entries"] = p.state->FiscalisedCount;
    if (p.state->FiscalisedCount != LargestContractCount)
        state.SkipWithError("not every contract was listed");
}
BENCHMARK(BM_RebuildFiscalisedList)->Unit(benchmark::kMillisecond);

// The whole report printed: 1928 pages into one PDF in printouts/.
void BM_PrintFiscalisedReport(benchmark::State& state)
{
    if (!ready(state))
        return;
    Program& p = *program();
    if (p.state->FiscalisedCount != LargestContractCount)
        p.click("FiskBuild");
    const QDir printouts(p.dir.filePath(QStringLiteral("printouts")));
    const double before = statusKb("VmRSS:");
    resetPeakMemory();
    for (auto _ : state)
        p.click("Gener");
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
