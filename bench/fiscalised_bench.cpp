// The list of devices fiscalised in the report period and its report, with
// every contract fiscalised in the period: the rebuild from the
// tax-directorate panel right after another program changed a contract,
// beside its raw twin, at 32767 and 100000 contracts; and the whole report
// of 32767 devices printed, with the time and the peak memory of the print.
#include "benchdata.h"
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

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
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
    SystemPrinter printer{folder, messages, [] { return PrintQueueState{PrintQueueState::NoPrinter, {}}; }};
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

// How far the resident size rose above `beforeKb` at its peak, in MiB.
double peakGrowthMiB(double beforeKb)
{
    return (statusKb("VmHWM:") - beforeKb) / 1024;
}

// A digest of Spravka's rows in table order (every field, storage class
// included), to see that the rebuild and its raw twin leave the same rows.
std::uint64_t spravkaDigest(const QString& folder)
{
    RawFile sets(folder, "sets.db");
    sqlite3_stmt* rows = sets.statement("SELECT Number, Data_Fisk, Model, Number_EKA, Number_FP, Ime_Obekt, "
                                        "Adres_Obekt, Dan_Sl, Dan_Number, Ime_Firma, Adres_Firma "
                                        "FROM Spravka ORDER BY rowid");
    std::uint64_t h = 14695981039346656037ULL;
    auto mix = [&h](const void* data, int size) {
        for (int i = 0; i < size; ++i)
            h = (h ^ static_cast<const unsigned char*>(data)[i]) * 1099511628211ULL;
    };
    while (sqlite3_step(rows) == SQLITE_ROW)
        for (int c = 0; c < 11; ++c) {
            const int type = sqlite3_column_type(rows, c);
            mix(&type, sizeof type);
            mix(sqlite3_column_blob(rows, c), sqlite3_column_bytes(rows, c));
        }
    sqlite3_reset(rows);
    return h;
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
        const double before = statusKb("VmRSS:");
        resetPeakMemory();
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

// A stored date dd.mm.yyyy as the number yyyymmdd, read from its bytes
// (every date of the data set has that form), for the raw rebuild.
void ymd(sqlite3_context* context, int, sqlite3_value** argv)
{
    const unsigned char* d = sqlite3_value_text(argv[0]);
    if (!d || sqlite3_value_bytes(argv[0]) != 10) {
        sqlite3_result_null(context);
        return;
    }
    auto n = [d](int at, int digits) {
        int v = 0;
        for (int i = at; i < at + digits; ++i)
            v = v * 10 + (d[i] - '0');
        return v;
    };
    sqlite3_result_int(context, n(6, 4) * 10000 + n(3, 2) * 100 + n(0, 2));
}

// SQLite alone, after the same write: one statement selects the period's
// contracts, sorts them latest first in table order and copies the 11
// fields into the emptied Spravka, in one transaction.
class RawRebuild
{
public:
    explicit RawRebuild(const QString& folder)
    {
        const QByteArray sets = QFile::encodeName(QDir(folder).filePath(QStringLiteral("sets.db")));
        const QByteArray kasi = QFile::encodeName(QDir(folder).filePath(QStringLiteral("base_kasi.db")));
        ok_ = sqlite3_open_v2(sets.constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
              exec("PRAGMA cache_size = -32768") && exec(("ATTACH DATABASE '" + kasi + "' AS k").constData()) &&
              sqlite3_create_function_v2(db_, "ymd", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &ymd,
                                         nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db_,
                                 "INSERT INTO Spravka (Number, Data_Fisk, Model, Number_EKA, Number_FP, Ime_Obekt, "
                                 "Adres_Obekt, Dan_Sl, Dan_Number, Ime_Firma, Adres_Firma) "
                                 "SELECT Number, Data_Fisk, Model, Number_EKA, Number_FP, Ime_Obekt, Adres_Obekt, "
                                 "Dan_Sl, Dan_Number, Ime_Firma, Adres_Firma FROM k.Kasi_all "
                                 "WHERE ymd(Data_Fisk) BETWEEN 20000101 AND 20081231 "
                                 "ORDER BY ymd(Data_Fisk) DESC, Number",
                                 -1, &insert_, nullptr) == SQLITE_OK;
    }
    ~RawRebuild()
    {
        sqlite3_finalize(insert_);
        sqlite3_close(db_);
    }
    RawRebuild(const RawRebuild&) = delete;
    RawRebuild& operator=(const RawRebuild&) = delete;

    // The number of rows written; -1 when a step failed.
    int run()
    {
        if (!ok_ || !exec("BEGIN IMMEDIATE") || !exec("DELETE FROM Spravka"))
            return -1;
        const bool inserted = sqlite3_step(insert_) == SQLITE_DONE;
        sqlite3_reset(insert_);
        const int rows = sqlite3_changes(db_);
        if (!inserted || !exec("COMMIT")) {
            exec("ROLLBACK");
            return -1;
        }
        return rows;
    }

private:
    bool exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    bool ok_ = false;
};

void BM_RawFiskBuild(benchmark::State& state)
{
    const int contracts = int(state.range(0));
    Program* p = ready(state, contracts);
    if (!p)
        return;
    RawRebuild raw(p->folder);
    // The twin must leave the rows the program leaves.
    p->click("FiskBuild");
    const std::uint64_t program = spravkaDigest(p->folder);
    if (raw.run() != contracts || spravkaDigest(p->folder) != program) {
        state.SkipWithError("the raw rebuild does not give the program's rows");
        return;
    }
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
