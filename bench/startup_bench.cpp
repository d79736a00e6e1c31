// Fiscora's start-up on the data sets: the real executable started as a
// process on a program folder that holds the data set, until its main window
// is shown with the last contract and its counters, beside the raw twin's
// process; and the start inside this process, warm, from the program's state
// to the shown main window.
#include "benchdata.h"
#include "benchservices.h"
#include "largestdataset.h"
#include "showndifference.h"
#include "twincheck.h"

#include "apps/fiscora/registration/registration.h"
#include "platform/print/printer.h"
#include "platform/ui/clock.h"
#include "platform/ui/messages.h"
#include "platform/ui/windowregistry.h"
#include "register/fiscorastate.h"
#include "register/servise.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace
{

// Fiscora's data lie beside its executable: the data set's folder gets the
// built executable too (a hard link, or a copy across file systems).
QString fiscoraInDataSet(int contracts)
{
    const QString folder = dataSet(contracts);
    const QString exe = QDir(folder).filePath(QStringLiteral("fiscora"));
    if (!QFileInfo::exists(exe) && ::link(FZ_FISCORA_EXE, QFile::encodeName(exe).constData()) != 0 &&
        !QFile::copy(QStringLiteral(FZ_FISCORA_EXE), exe))
        return QString();
    return exe;
}

// Starts the program offscreen and waits for its line "shown"; the process's
// end is waited for with the timing paused.
void startUntilShown(benchmark::State& s, const QString& exe, const QStringList& arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("FISCORA_EXIT_WHEN_SHOWN"), QStringLiteral("1"));
    for (auto _ : s) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(exe, arguments);
        bool shown = false;
        while (!shown && (process.canReadLine() || process.waitForReadyRead(30000)))
            shown = process.readLine() == "shown\n";
        s.PauseTiming();
        const bool ended = process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
                           process.exitCode() == 0;
        if (!shown || !ended) {
            process.kill();
            process.waitForFinished();
            s.SkipWithError(("the program did not show its window: " + process.readAllStandardError())
                                .toStdString()
                                .c_str());
            return;
        }
        s.ResumeTiming();
    }
}

void BM_FiscoraProcessStartUp(benchmark::State& s)
{
    const QString exe = fiscoraInDataSet(int(s.range(0)));
    if (exe.isEmpty()) {
        s.SkipWithError("cannot put the program beside the data set");
        return;
    }
    startUntilShown(s, exe, {});
}

// Checked once: what the twin reads against the window Fiscora starts with
// on the same folder, on the day the twin's process takes for today.
void BM_RawProcessStartUp(benchmark::State& s)
{
    const QString folder = dataSet(int(s.range(0)));
    const bool agrees = twinAgrees(s, __func__, [&] {
        SilentMessages messages;
        Clock clock;
        clock.setToday(QDate::currentDate());
        NoPrinter printer;
        FiscoraState state(folder, messages, clock, printer);
        registerFiscora(state);
        auto* window = qobject_cast<Servise*>(state.windows().openOrRaise(QStringLiteral("Servise")));
        const QString difference = window ? startUpDifference(folder, *window, state)
                                          : QStringLiteral("the program's main window did not open");
        state.windows().destroyAll();
        QApplication::processEvents();
        return difference;
    });
    if (agrees)
        startUntilShown(s, QStringLiteral(FZ_RAW_STARTUP_EXE), {dataSet(int(s.range(0)))});
}

// A folder of its own: the other benchmarks' programs keep the files of the
// first copy open, which would make this start warmer still.
void BM_FiscoraStartUp(benchmark::State& s)
{
    const QString folder = dataSet(int(s.range(0)), 1);
    for (auto _ : s) {
        SilentMessages messages;
        Clock clock;
        NoPrinter printer;
        FiscoraState state(folder, messages, clock, printer);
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

#define AT_BOTH_SIZES(b) BENCHMARK(b)->Arg(LargestContractCount)->Arg(GrownContractCount)

AT_BOTH_SIZES(BM_FiscoraProcessStartUp)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
AT_BOTH_SIZES(BM_RawProcessStartUp)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
AT_BOTH_SIZES(BM_FiscoraStartUp)->Unit(benchmark::kMillisecond)->Iterations(5);
