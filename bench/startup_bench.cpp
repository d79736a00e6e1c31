// Fiscora's start-up on the data sets: the real executable started as a
// process on a program folder that holds the data set, until its main window
// is shown with the last contract and its counters, beside the raw twin's
// process; and the start inside this process, warm, from the program's state
// to the shown main window.
#include "benchdata.h"
#include "benchservices.h"
#include "largestdataset.h"
#include "serverdata.h"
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
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// Fiscora's data lie beside its executable: the data set's folder (its
// files, or the settings naming its copy on the server) gets the built
// executable too (a hard link, or a copy across file systems).
QString fiscoraIn(const QString& folder)
{
    const QString exe = QDir(folder).filePath(QStringLiteral("fiscora"));
    if (!QFileInfo::exists(exe) && ::link(FZ_FISCORA_EXE, QFile::encodeName(exe).constData()) != 0 &&
        !QFile::copy(QStringLiteral(FZ_FISCORA_EXE), exe))
        return QString();
    return exe;
}

QString fiscoraInDataSet(int contracts)
{
    return fiscoraIn(dataSet(contracts));
}

// Starts the program offscreen and waits for its line "shown": the time
// until then in ms, or a negative number with `error` set when it did not
// show its window. The process's end is waited for after the time is taken.
double startedMs(const QString& exe, const QStringList& arguments, std::string* error)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("FISCORA_EXIT_WHEN_SHOWN"), QStringLiteral("1"));
    QProcess process;
    process.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    process.start(exe, arguments);
    bool shown = false;
    while (!shown && (process.canReadLine() || process.waitForReadyRead(60000)))
        shown = process.readLine() == "shown\n";
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    const bool ended = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
                       process.exitCode() == 0;
    if (shown && ended)
        return ms;
    process.kill();
    process.waitForFinished();
    *error = "the program did not show its window: " + process.readAllStandardError().toStdString();
    return -1;
}

void startUntilShown(benchmark::State& s, const QString& exe, const QStringList& arguments)
{
    for (auto _ : s) {
        std::string error;
        const double ms = startedMs(exe, arguments, &error);
        if (ms < 0) {
            s.SkipWithError(error.c_str());
            return;
        }
        s.SetIterationTime(ms / 1000);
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

// Fiscora started on the server's copy of the data set and on its files, one
// after the other in each iteration so that both meet the same load: the
// time is the server's, `files_ms` the files' median and `ratio` the median
// of each iteration's server to files.
void BM_FiscoraProcessStartUpServerAgainstFiles(benchmark::State& s)
{
    const int contracts = int(s.range(0));
    const QString onFiles = fiscoraInDataSet(contracts);
    const QString onServer = fiscoraIn(dataSetOn(Engine::Server, contracts));
    if (onFiles.isEmpty() || onServer.isEmpty()) {
        s.SkipWithError("cannot put the program beside the data set");
        return;
    }
    serverAgainstFiles(s, [&](Engine e, std::string* error) {
        return startedMs(e == Engine::Files ? onFiles : onServer, {}, error);
    });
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

// The start inside this process, then its first click, Prev from the last
// contract it shows, once: on the server the first start of a session on
// that database. The time is the click's; `start_ms` the start's,
// `round_trips` the click's.
template <Engine E> void BM_FirstClickAfterStartUp(benchmark::State& s)
{
    // A copy of its own: no other case of the run has started on it.
    const QString folder = dataSetOn(E, int(s.range(0)), 1);
    SilentMessages messages;
    Clock clock;
    NoPrinter printer;
    QElapsedTimer started;
    started.start();
    FiscoraState state(folder, messages, clock, printer);
    registerFiscora(state);
    QWidget* window = state.windows().openOrRaise(QStringLiteral("Servise"));
    QApplication::processEvents();
    s.counters["start_ms"] = double(started.nsecsElapsed()) / 1e6;
    auto* previous = window ? window->findChild<QPushButton*>(QStringLiteral("Prev")) : nullptr;
    if (!previous) {
        s.SkipWithError("the main window did not open");
        return;
    }
    RoundTrips trips;
    for (auto _ : s) {
        s.PauseTiming();
        newTurn();
        s.ResumeTiming();
        trips.measure([&] { previous->click(); });
    }
    trips.report(s);
    state.windows().destroyAll();
    QApplication::processEvents();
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

AT_BOTH_SIZES(BM_FiscoraProcessStartUp)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();
AT_BOTH_SIZES(BM_RawProcessStartUp)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();
// At a million contracts too (a long run: the data set is made and copied to the server first).
AT_BOTH_SIZES(BM_FiscoraProcessStartUpServerAgainstFiles)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(1)
    ->UseManualTime();
AT_BOTH_SIZES(BM_FirstClickAfterStartUp<Engine::Files>)
    ->Name("BM_FirstClickAfterStartUp")
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(1);
AT_BOTH_SIZES(BM_FirstClickAfterStartUp<Engine::Server>)
    ->Name("BM_FirstClickAfterStartUp_OnServer")
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(1);
AT_BOTH_SIZES(BM_FiscoraStartUp)->Unit(benchmark::kMillisecond)->Iterations(5);
