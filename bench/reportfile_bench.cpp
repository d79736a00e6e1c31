// FISKAL.SER on the largest data set (30000 report records): from the click
// that selects the period's records to the closed file, in both programs,
// beside one raw pass (one SQL query, the code-page conversion and one write
// of the same bytes). Run with QT_QPA_PLATFORM=offscreen where there is no
// display.
#include "benchservices.h"
#include "largestdataset.h"

#include "apps/fiscora/registration/registration.h"
#include "common/procedures.h"
#include "generator/tedorastate.h"
#include "platform/db/database.h"
#include "platform/ui/clock.h"
#include "platform/ui/reading.h"
#include "platform/ui/windowregistry.h"
#include "register/fiscorastate.h"
#include "reports/file/reportfile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace
{

const QString kFrom = QStringLiteral("01.01.2000");
const QString kTo = QStringLiteral("31.12.2030");

// The data set, with Tedora's records (free.db, finished lines) made from
// Fiscora's, so both programs write the same 30000 records.
const QString& dataSet()
{
    static QTemporaryDir dir;
    static const bool made = [] {
        if (!dir.isValid() || !generateLargestDataSet(dir.path()))
            return false;
        Database free;
        if (!free.open(dir.path(), QStringLiteral("free.db")))
            return false;
        const QString term = QDir(dir.path()).absoluteFilePath(QStringLiteral("term.db"));
        return free.exec(QStringLiteral("ATTACH DATABASE '%1' AS term").arg(term)) &&
               free.exec(QStringLiteral(
                   "INSERT INTO tdd_spr (id1, id2, id3, id4, id5, id6, id7, id8, id9, id10, id11, data_log) "
                   "SELECT id1||dan_nmb||egn||bulst, id2||name_f||town_f||adres_f||uprav, "
                   "id3||obekt||town_o||adres_o||tel_o, id4||tdd_f, id5||model||cru, id6||benz, "
                   "id7||nmb_sv||data_sv, id8||nmb_fu||nmb_fp, id9||name_s||town_s||adres_s||tel_s, "
                   "id10||tehn, id11||data_svid||data_dog||data_prekr||' ', data_log "
                   "FROM term.tdd_spr ORDER BY tdd_id")) &&
               free.exec(QStringLiteral("DETACH DATABASE term"));
    }();
    static const QString folder = made ? dir.path() : QString();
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
// largest file of the data set: from the first click to the closed file.
template <class State> void largestFile(benchmark::State& s, const char* panelName, const char* recordsName)
{
    const QString folder = dataSet();
    if (folder.isEmpty()) {
        s.SkipWithError("no data set");
        return;
    }
    const auto [from, to] = largestFilePeriod(folder);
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
        s.ResumeTiming();

        click(panel, "Spravka");
        QWidget* records = state.windows().find(QString::fromLatin1(recordsName));
        if (!records) {
            s.SkipWithError("the records window did not open");
            return;
        }
        click(records, "file_gen");

        s.PauseTiming();
        s.counters["records"] = state.ReportRecordCount;
        s.counters["bytes"] = double(fileSize(folder));
        state.windows().destroyAll();
        QApplication::processEvents();
        s.ResumeTiming();
    }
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

void BM_TedoraLargestFile(benchmark::State& s)
{
    largestFile<TedoraProgram>(s, "maint1", "svidGen");
}

void BM_FiscoraLargestFile(benchmark::State& s)
{
    largestFile<FiscoraProgram>(s, "maint", "svidTdd");
}

// The same steps for all 30000 records, through the shared writer without the
// windows (one file holds at most 9999, so the windows refuse this many):
// the selection, the order by log date, the lines and the write.
void allRecords(benchmark::State& s, const char* file, TddRecordStore store)
{
    const QString folder = dataSet();
    if (folder.isEmpty()) {
        s.SkipWithError("no data set");
        return;
    }
    FirmSettings firm;
    for (auto _ : s) {
        QString error;
        auto records = Database::openTable(folder, QString::fromLatin1(file), QStringLiteral("tdd_spr"), &error);
        if (!records) {
            s.SkipWithError(error.toStdString().c_str());
            return;
        }
        const ReadResult<QVector<int>> selected =
            reportRecordsInPeriod(*records, reading::readDate(kFrom), reading::readDate(kTo));
        const ReadResult<QVector<int>> ordered =
            selected.failed() ? selected : orderByLogDate(*records, selected.value());
        const ReadResult<QByteArray> bytes = ordered.failed()
                                                 ? ReadResult<QByteArray>::failure()
                                                 : tddFileBytes(firm, kFrom, kTo, *records, store, ordered.value());
        if (bytes.failed() || !writeTddBytes(folder, bytes.value(), &error)) {
            s.SkipWithError((bytes.failed() ? records->errorText() : error).toStdString().c_str());
            return;
        }
        s.counters["records"] = double(ordered.value().size());
        s.counters["bytes"] = double(bytes.value().size());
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

// One SQL pass over the finished lines, the conversion and one write.
void BM_RawPass(benchmark::State& s)
{
    const QString folder = dataSet();
    if (folder.isEmpty()) {
        s.SkipWithError("no data set");
        return;
    }
    for (auto _ : s) {
        Database free;
        free.open(folder, QStringLiteral("free.db"));
        const auto rows = free.query(QStringLiteral(
            "SELECT id1, id2, id3, id4, id5, id6, id7, id8, id9, id10, id11 FROM tdd_spr ORDER BY "
            "substr(data_log, 7, 4), substr(data_log, 4, 2), substr(data_log, 1, 2), tdd_id"));
        FirmSettings firm;
        QByteArray bytes = ToMikText(TddFileHeader(firm, kFrom, kTo, int(rows.size()))) + "\r\n";
        for (const auto& row : rows)
            for (const QVariant& line : row)
                bytes += ToMikText(line.toString()) + "\r\n";
        bytes += "99\r\n";
        QFile file(tddFilePath(folder));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.close();
        s.counters["records"] = double(rows.size());
    }
}

} // namespace

BENCHMARK(BM_RawPass)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TedoraAllRecords)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FiscoraAllRecords)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TedoraLargestFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FiscoraLargestFile)->Unit(benchmark::kMillisecond)->Iterations(3);
