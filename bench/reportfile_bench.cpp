// FISKAL.SER on the data sets (30000 report records at 32767 contracts,
// 91553 at 100000, 915527 at 1000000): from the click that selects the
// period's records to the closed file, in both programs, on files and on a
// server, with the peak memory of the process meanwhile; all records through
// the shared writer; and beside them the raw twins, SQLite's C API alone:
// one query, a table conversion, one write with fsync and rename, the same
// bytes. Run with QT_QPA_PLATFORM=offscreen where there is no display.
#include "benchdata.h"
#include "benchservices.h"
#include "largestdataset.h"
#include "reporttwins.h"
#include "serverdata.h"
#include "twincheck.h"
#include "twindifference.h"

#include "apps/fiscora/registration/registration.h"
#include "generator/tedorastate.h"
#include "platform/ui/clock.h"
#include "platform/ui/windowregistry.h"
#include "register/fiscorastate.h"
#include "reports/file/reportfile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

namespace
{

const QString kFrom = QStringLiteral("01.01.2000");
const QString kTo = QStringLiteral("31.12.2030");

// The data set of that size, with Tedora's records (free.db, finished
// lines) made from Fiscora's, so both programs write the same records.
QString reportDataSet(int contracts)
{
    static std::set<int> withLines;
    const QString folder = dataSet(contracts);
    if (withLines.count(contracts))
        return folder;
    if (!copyRecordsToTedora(folder)) {
        std::fprintf(stderr, "cannot fill free.db of the data set of %d contracts\n", contracts);
        std::exit(1);
    }
    withLines.insert(contracts);
    return folder;
}

qint64 fileSize(const QString& folder)
{
    return QFile(tddFilePath(folder)).size();
}

void click(QWidget* window, const char* name)
{
    window->findChild<QPushButton*>(QString::fromLatin1(name))->click();
}

void setBox(QWidget* window, const char* name, const QString& text)
{
    window->findChild<QLineEdit*>(QString::fromLatin1(name))->setText(text);
}

// The longest period from the first log date whose records still fit one
// file (kMaxTddRecords).
std::pair<QString, QString> largestFilePeriod(const QString& folder)
{
    Database term;
    term.open(folder, QStringLiteral("term.db"));
    QVector<QDate> dates;
    for (const auto& row : term.query(QStringLiteral("SELECT data_log FROM tdd_spr")))
        dates += reportLogDate(row.value(0).toString());
    std::sort(dates.begin(), dates.end());
    int last = kMaxTddRecords - 1;
    while (last >= 0 && dates[last + 1] == dates[last])
        --last;
    const QString form = QStringLiteral("dd.MM.yyyy");
    return {dates.first().toString(form), dates[last].toString(form)};
}

// Spravka in the period panel, then file_gen in the records window, for the
// largest file of the data set: from the first click to the closed file,
// with the process's peak resident size meanwhile and how far it rose.
template <class State, Engine E>
void largestFile(benchmark::State& s, const char* panelName, const char* recordsName)
{
    const QString files = reportDataSet(int(s.range(0)));
    const QString folder = dataSetOn(E, int(s.range(0)));
    const auto [from, to] = largestFilePeriod(files);
    double peak = 0, growth = 0;
    for (auto _ : s) {
        s.PauseTiming();
        SilentMessages messages;
        Clock clock;
        NoPrinter printer;
        State state(folder, messages, clock, printer);
        QWidget* panel = state.windows().openOrRaise(QString::fromLatin1(panelName));
        setBox(panel, "spr1", from);
        setBox(panel, "spr2", to);
        QFile::remove(tddFilePath(folder));
        resetPeakMemory();
        const double before = statusKb("VmRSS:");
        s.ResumeTiming();

        click(panel, "Spravka");
        QWidget* records = state.windows().find(QString::fromLatin1(recordsName));
        if (!records) {
            s.SkipWithError("the records window did not open");
            return;
        }
        click(records, "file_gen");

        s.PauseTiming();
        peak = std::max(peak, statusKb("VmHWM:") / 1024);
        growth = std::max(growth, peakGrowthMiB(before));
        s.counters["records"] = state.ReportRecordCount;
        s.counters["bytes"] = double(fileSize(folder));
        state.windows().destroyAll();
        QApplication::processEvents();
        s.ResumeTiming();
    }
    s.counters["peak_MiB"] = peak;
    s.counters["peak_growth_MiB"] = growth;
}

// Each program's state with its windows registered.
struct TedoraProgram : tedora::TedoraState {
    TedoraProgram(const QString& folder, Messages& messages, Clock& clock, Printer&)
        : tedora::TedoraState(folder, messages, clock)
    {
        tedora::registerTedora(*this);
    }
};

struct FiscoraProgram : FiscoraState {
    FiscoraProgram(const QString& folder, Messages& messages, Clock& clock, Printer& printer)
        : FiscoraState(folder, messages, clock, printer)
    {
        registerFiscora(*this);
    }
};

template <Engine E> void BM_TedoraLargestFile(benchmark::State& s)
{
    largestFile<TedoraProgram, E>(s, "maint1", "svidGen");
}

template <Engine E> void BM_FiscoraLargestFile(benchmark::State& s)
{
    largestFile<FiscoraProgram, E>(s, "maint", "svidTdd");
}

// All the records through the shared writer without the windows (one file
// holds at most 9999, so the windows refuse this many).
void allRecords(benchmark::State& s, const char* file, TddRecordStore store)
{
    const QString folder = reportDataSet(int(s.range(0)));
    for (auto _ : s) {
        int records = 0;
        qsizetype bytes = 0;
        QString error;
        if (!writeAllRecords(folder, file, store, kFrom, kTo, records, bytes, error)) {
            s.SkipWithError(error.toStdString().c_str());
            return;
        }
        s.counters["records"] = records;
        s.counters["bytes"] = double(bytes);
    }
}

void BM_TedoraAllRecords(benchmark::State& s)
{
    allRecords(s, "free.db", TddRecordStore::Lines);
}

void BM_FiscoraAllRecords(benchmark::State& s)
{
    allRecords(s, "term.db", TddRecordStore::Fields);
}

void rawFile(benchmark::State& s, const char* twin, const char* file, TddRecordStore store)
{
    const QString folder = reportDataSet(int(s.range(0)));
    const RawReportFile raw(store, kFrom, kTo);
    RawFile db(folder, file);
    std::string error;
    // Once: the raw bytes are the program's file, byte for byte.
    const bool agrees = twinAgrees(s, twin, [&] {
        int records = 0;
        qsizetype size = 0;
        QString programError;
        if (!writeAllRecords(folder, file, store, kFrom, kTo, records, size, programError))
            return QStringLiteral("the program's file: ") + programError;
        const std::optional<QByteArray> program = reportFileBytes(folder);
        if (!program)
            return QStringLiteral("the program's file cannot be read: ") + tddFilePath(folder);
        const std::string bytes = raw.bytes(db, error);
        return error.empty() ? bytesDifference(QByteArray::fromStdString(bytes), *program)
                             : QStringLiteral("the twin's query: ") + QString::fromStdString(error);
    });
    if (!agrees)
        return;
    for (auto _ : s) {
        const std::string bytes = raw.bytes(db, error);
        if (bytes.empty() || !RawReportFile::write(folder, bytes)) {
            s.SkipWithError(error.empty() ? "the raw write failed" : error.c_str());
            break;
        }
        s.counters["bytes"] = double(bytes.size());
    }
}

void BM_RawTedoraAllRecords(benchmark::State& s)
{
    rawFile(s, __func__, "free.db", TddRecordStore::Lines);
}

void BM_RawFiscoraAllRecords(benchmark::State& s)
{
    rawFile(s, __func__, "term.db", TddRecordStore::Fields);
}

} // namespace

#define AT_BOTH_SIZES(b) BENCHMARK(b)->Arg(LargestContractCount)->Arg(GrownContractCount)

AT_BOTH_SIZES(BM_RawTedoraAllRecords)->Unit(benchmark::kMillisecond)->Iterations(3);
AT_BOTH_SIZES(BM_TedoraAllRecords)->Unit(benchmark::kMillisecond)->Iterations(3);
AT_BOTH_SIZES(BM_RawFiscoraAllRecords)->Unit(benchmark::kMillisecond)->Iterations(3);
AT_BOTH_SIZES(BM_FiscoraAllRecords)->Unit(benchmark::kMillisecond)->Iterations(3);
// The largest file also at 1000000 contracts (run alone: the data set takes
// minutes to make, and on the server as long again to copy).
constexpr int kMillionContracts = 1000000;
#define LARGEST_FILE(b, name)                                                                                \
    BENCHMARK(b)                                                                                             \
        ->Name(name)                                                                                         \
        ->Arg(LargestContractCount)                                                                          \
        ->Arg(GrownContractCount)                                                                            \
        ->Arg(kMillionContracts)                                                                             \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->Iterations(3)

LARGEST_FILE(BM_TedoraLargestFile<Engine::Files>, "BM_TedoraLargestFile");
LARGEST_FILE(BM_FiscoraLargestFile<Engine::Files>, "BM_FiscoraLargestFile");
LARGEST_FILE(BM_TedoraLargestFile<Engine::Server>, "BM_TedoraLargestFile_OnServer");
LARGEST_FILE(BM_FiscoraLargestFile<Engine::Server>, "BM_FiscoraLargestFile_OnServer");
