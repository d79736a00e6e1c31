// Finds and counts on the largest contract table, as the main window does them.
#include "largestdataset.h"

#include "platform/db/database.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{

// A read that fails ends the run: its figures would mean nothing.
void mustRead(bool read)
{
    if (!read) {
        std::fprintf(stderr, "a read of the data set failed\n");
        std::abort();
    }
}

// One generated data set for the whole run.
QString dataFolder()
{
    static QTemporaryDir dir;
    static const bool made = dir.isValid() && generateLargestDataSet(dir.path());
    if (!made) {
        std::fprintf(stderr, "cannot generate the data set\n");
        std::exit(1);
    }
    return dir.path();
}

struct ContractTable {
    Database db;
    std::unique_ptr<Recordset> set;
    ContractTable()
    {
        if (!db.open(dataFolder(), QStringLiteral("base_kasi.db")) ||
            !(set = db.openTable(QStringLiteral("Kasi_all")))) {
            std::fprintf(stderr, "%s\n", qPrintable(db.errorText()));
            std::exit(1);
        }
    }
};

// The main window's text search: twelve fields, each `like *text*`, or-ed.
Criteria twelveFields(const QString& text)
{
    const Pattern p = Pattern::contains(text);
    return field(QStringLiteral("Number")).like(p) || field(QStringLiteral("Number_EKA")).like(p) ||
           field(QStringLiteral("Number_FP")).like(p) || field(QStringLiteral("Dan_Number")).like(p) ||
           field(QStringLiteral("Ime_Firma")).like(p) || field(QStringLiteral("Adres_Firma")).like(p) ||
           field(QStringLiteral("Ime_Obekt")).like(p) || field(QStringLiteral("Adres_Obekt")).like(p) ||
           field(QStringLiteral("Model")).like(p) || field(QStringLiteral("bulst")).like(p) ||
           field(QStringLiteral("Phone")).like(p) || field(QStringLiteral("Mol")).like(p);
}

// Each search uses a text not searched just before, so no result of an
// earlier search is reused.
QString absentText(int i)
{
    return QStringLiteral("Несъществуваща фирма %1").arg(i);
}

void BM_FindNextTwelveFieldsNoMatch(benchmark::State& state)
{
    ContractTable t;
    mustRead(t.set->moveFirst());
    mustRead(t.set->findNext(twelveFields(absentText(-1)))); // the fields are read into memory once
    int i = 0;
    for (auto _ : state) {
        mustRead(t.set->findNext(twelveFields(absentText(i++))));
        if (!t.set->noMatch())
            state.SkipWithError("found a row");
    }
}
BENCHMARK(BM_FindNextTwelveFieldsNoMatch)->Unit(benchmark::kMillisecond);

// The same right after a save of the current contract: the table is read again.
void BM_FindNextTwelveFieldsAfterSave(benchmark::State& state)
{
    ContractTable t;
    mustRead(t.set->moveFirst());
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        mustRead(t.set->edit());
        t.set->setValue(QStringLiteral("tx6"), QString::number(i));
        mustRead(t.set->update());
        state.ResumeTiming();
        mustRead(t.set->findNext(twelveFields(absentText(i++))));
        if (!t.set->noMatch())
            state.SkipWithError("found a row");
    }
}
BENCHMARK(BM_FindNextTwelveFieldsAfterSave)->Unit(benchmark::kMillisecond);

// The same after another connection (another window) changed the table: the
// searched fields are read from the file again.
void BM_FindNextTwelveFieldsAfterOthersSave(benchmark::State& state)
{
    ContractTable t, other;
    mustRead(t.set->moveFirst());
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        mustRead(other.set->edit());
        other.set->setValue(QStringLiteral("tx6"), QStringLiteral("other %1").arg(i));
        mustRead(other.set->update());
        state.ResumeTiming();
        mustRead(t.set->findNext(twelveFields(absentText(i++))));
        if (!t.set->noMatch())
            state.SkipWithError("found a row");
    }
}
BENCHMARK(BM_FindNextTwelveFieldsAfterOthersSave)->Unit(benchmark::kMillisecond);

// The first search after the table is opened.
void BM_OpenAndFirstFindNext(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state) {
        ContractTable t;
        mustRead(t.set->findNext(twelveFields(absentText(i++))));
        if (!t.set->noMatch())
            state.SkipWithError("found a row");
    }
}
BENCHMARK(BM_OpenAndFirstFindNext)->Unit(benchmark::kMillisecond);

void BM_CountTwelveFields(benchmark::State& state)
{
    ContractTable t;
    const QString texts[] = {QStringLiteral("пловдив"), QStringLiteral("ЕООД"), QStringLiteral("088"),
                             QStringLiteral("Иван")};
    mustRead(!t.set->count(twelveFields(texts[0])).failed());
    int i = 0;
    int matched = 0;
    for (auto _ : state) {
        matched = t.set->count(twelveFields(texts[i++ % 4])).value();
        benchmark::DoNotOptimize(matched);
    }
    state.counters["last_count"] = matched;
}
BENCHMARK(BM_CountTwelveFields)->Unit(benchmark::kMillisecond);

void BM_FindFirstNumberEquals(benchmark::State& state)
{
    ContractTable t;
    mustRead(t.set->findFirst(field(QStringLiteral("Number")).equals(1)));
    int i = 0;
    for (auto _ : state) {
        const int n = 1 + (i++ * 7919) % LargestContractCount;
        mustRead(t.set->findFirst(field(QStringLiteral("Number")).equals(n)));
        if (t.set->noMatch())
            state.SkipWithError("contract not found");
    }
}
BENCHMARK(BM_FindFirstNumberEquals)->Unit(benchmark::kMicrosecond);

} // namespace
