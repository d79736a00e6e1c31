// Finds and counts on the contract table, as the main window does them, at
// the largest size and beyond, each beside SQLite's own pass over the same
// rows (BM_Raw...), and the same on the server (..._OnServer, with the round
// trips of each action).
#include "benchdata.h"
#include "contracttwins.h"
#include "largestdataset.h"
#include "serverdata.h"
#include "twincheck.h"
#include "twindifference.h"

#include "platform/db/database.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace
{

struct ContractTable {
    Database db;
    std::unique_ptr<Recordset> set;
    explicit ContractTable(int contracts, Engine engine = Engine::Files)
    {
        if (!db.open(dataSetOn(engine, contracts), QStringLiteral("base_kasi.db")) ||
            !(set = db.openTable(QStringLiteral("Kasi_all")))) {
            std::fprintf(stderr, "%s\n", qPrintable(db.errorText()));
            std::exit(1);
        }
    }
};


void findNothing(benchmark::State& state, Recordset& set)
{
    mustRead(set.findNext(twelveFields(absentText())));
    if (!set.noMatch())
        state.SkipWithError("found a row");
}

void reportHeld(benchmark::State& state, const Database& db)
{
    state.counters["cache_MiB"] = double(db.heldBytes()) / (1024.0 * 1024.0);
}

// FindNext from the first contract with texts no contract holds, each in a
// turn of the event loop of its own as a click's; with `write`, each right
// after `write()` (untimed) changed the contracts.
void searchAfter(benchmark::State& state, ContractTable& t, const std::function<bool()>& write = {})
{
    mustRead(t.set->moveFirst());
    findNothing(state, *t.set); // the fields are read into memory once
    RoundTrips trips;
    for (auto _ : state) {
        state.PauseTiming();
        if (write && !write())
            state.SkipWithError("the save failed");
        newTurn();
        state.ResumeTiming();
        trips.measure([&] { findNothing(state, *t.set); });
    }
    reportHeld(state, t.db);
    trips.report(state);
}

template <Engine E> void BM_FindNextTwelveFieldsNoMatch(benchmark::State& state)
{
    ContractTable t(int(state.range(0)), E);
    searchAfter(state, t);
}

// The same right after a save that changes a searched field of a contract.
template <Engine E> void BM_FindNextTwelveFieldsAfterSave(benchmark::State& state)
{
    ContractTable t(int(state.range(0)), E);
    searchAfter(state, t, [&] { return saveChangedPhone(*t.set); });
}

// The same after another window of the program saved a contract: its
// record set shares the program's one connection to the file (or session
// with the server).
template <Engine E> void BM_FindNextTwelveFieldsAfterAnotherWindowsSave(benchmark::State& state)
{
    ContractTable t(int(state.range(0)), E), other(int(state.range(0)), E);
    mustRead(other.set->moveLast());
    searchAfter(state, t, [&] { return saveChangedPhone(*other.set); });
}

// The same after another program wrote to the file: the searched fields
// are read again whole, as nothing tells which rows changed. On the server,
// another workstation's save.
void BM_FindNextTwelveFieldsAfterAnotherProgramsSave(benchmark::State& state)
{
    ContractTable t(int(state.range(0)));
    RawFile other(dataSet(int(state.range(0))), "base_kasi.db");
    searchAfter(state, t, [&] { return other.writePhone(7); });
}

void BM_FindNextTwelveFieldsAfterAnotherWorkstationsSave(benchmark::State& state)
{
    ContractTable t(int(state.range(0)), Engine::Server);
    OtherWorkstation other(dataSetOn(Engine::Server, int(state.range(0))));
    searchAfter(state, t, [&] { return other.writePhone(7); });
}

// The raw search (contracttwins.h) for a text no contract holds, from the
// first contract.
void rawFindNothing(benchmark::State& state, RawContracts& raw)
{
    if (raw.findNext(absentText(), 1) != 0)
        state.SkipWithError("found a row");
}

// The first finds of the checked texts and of a text no contract holds, by
// the twin and by the program on the same file.
bool searchAgrees(benchmark::State& state, const char* twin, RawContracts& raw)
{
    return twinAgrees(state, twin, [&] {
        ContractTable program(int(state.range(0)));
        QStringList texts = checkedTexts();
        texts << absentText();
        return firstDifference(
            texts, [&](const QString& text) { return searchDifference(*program.set, raw, text, 10); });
    });
}

// The raw search; with `writer`, right after its write to a contract.
void rawSearch(benchmark::State& state, const char* twin, RawWriter writer)
{
    RawSide side(dataSet(int(state.range(0))), writer);
    RawContracts& raw = side.raw;
    auto write = [&] { return side.write(7); };
    if (!write() || !searchAgrees(state, twin, raw))
        return;
    for (auto _ : state) {
        if (writer != RawWriter::None) {
            state.PauseTiming();
            if (!write())
                state.SkipWithError("the write failed");
            state.ResumeTiming();
        }
        rawFindNothing(state, raw);
    }
}

void BM_RawFindNextTwelveFields(benchmark::State& state)
{
    rawSearch(state, __func__, RawWriter::None);
}

// A write on the search's own connection leaves SQLite's other pages valid.
void BM_RawFindNextTwelveFieldsAfterSave(benchmark::State& state)
{
    rawSearch(state, __func__, RawWriter::SameConnection);
}

// Another connection's write makes SQLite drop the pages it held.
void BM_RawFindNextTwelveFieldsAfterAnotherProgramsSave(benchmark::State& state)
{
    rawSearch(state, __func__, RawWriter::AnotherConnection);
}

// The first search after the table is opened.
template <Engine E> void BM_OpenAndFirstFindNext(benchmark::State& state)
{
    dataSetOn(E, int(state.range(0)));
    RoundTrips trips;
    for (auto _ : state) {
        state.PauseTiming();
        newTurn();
        state.ResumeTiming();
        trips.measure([&] {
            ContractTable t(int(state.range(0)), E);
            findNothing(state, *t.set);
        });
    }
    trips.report(state);
}

// The file opened anew and searched once.
void BM_RawOpenAndFirstFindNext(benchmark::State& state)
{
    RawContracts checked(dataSet(int(state.range(0))));
    if (!searchAgrees(state, __func__, checked))
        return;
    for (auto _ : state) {
        RawContracts raw(dataSet(int(state.range(0))));
        rawFindNothing(state, raw);
    }
}

// More texts than the results kept, so every count is made afresh; some in
// another letter case than the stored texts.
const QString countedTexts[] = {
    QStringLiteral("пловдив"), QStringLiteral("ЕООД"),   QStringLiteral("088"),  QStringLiteral("Иван"),
    QStringLiteral("ВАРНА"),   QStringLiteral("аптека"), QStringLiteral("ДТ12"), QStringLiteral("Шипка"),
    QStringLiteral("КА-100"),  QStringLiteral("Петров"), QStringLiteral("02 9"), QStringLiteral("Марица")};

template <Engine E> void BM_CountTwelveFields(benchmark::State& state)
{
    ContractTable t(int(state.range(0)), E);
    mustRead(!t.set->count(twelveFields(countedTexts[0])).failed());
    int i = 0;
    int matched = 0;
    RoundTrips trips;
    for (auto _ : state) {
        state.PauseTiming();
        newTurn();
        state.ResumeTiming();
        const ReadResult<int> counted =
            trips.measure([&] { return t.set->count(twelveFields(countedTexts[i++ % std::size(countedTexts)])); });
        mustRead(!counted.failed());
        matched = counted.value();
        benchmark::DoNotOptimize(matched);
    }
    state.counters["last_count"] = matched;
    trips.report(state);
}

// The raw count of the same texts: one query, the folding in an SQL function.
void BM_RawCountTwelveFields(benchmark::State& state)
{
    RawContracts raw(dataSet(int(state.range(0))));
    const bool agrees = twinAgrees(state, __func__, [&] {
        ContractTable program(int(state.range(0)));
        QStringList texts = checkedTexts();
        texts.append(QStringList(std::begin(countedTexts), std::end(countedTexts)));
        return firstDifference(texts,
                               [&](const QString& text) { return countDifference(*program.set, raw, text); });
    });
    if (!agrees)
        return;
    int i = 0;
    int matched = 0;
    for (auto _ : state) {
        matched = raw.count(countedTexts[i++ % std::size(countedTexts)]);
        benchmark::DoNotOptimize(matched);
    }
    state.counters["last_count"] = matched;
}

// The key of the i-th lookup: spread over the table.
int lookedUp(qint64 i, int contracts)
{
    return 1 + int((i * 7919) % contracts);
}

// A lookup by the key: the main window's jump to a contract number, each in
// a turn of the event loop of its own; with `afterSave`, each right after a
// save of a contract, as the jump after editing one.
void keyLookup(benchmark::State& state, bool afterSave, Engine engine)
{
    const int contracts = int(state.range(0));
    ContractTable t(contracts, engine);
    int i = 0;
    RoundTrips trips;
    for (auto _ : state) {
        state.PauseTiming();
        if (afterSave && !saveChangedPhone(*t.set))
            state.SkipWithError("the save failed");
        newTurn();
        state.ResumeTiming();
        const int n = lookedUp(i++, contracts);
        mustRead(trips.measure([&] { return t.set->findFirst(field(QStringLiteral("Number")).equals(n)); }));
        if (t.set->noMatch())
            state.SkipWithError("contract not found");
    }
    trips.report(state);
}

template <Engine E> void BM_FindFirstNumberEquals(benchmark::State& state)
{
    keyLookup(state, false, E);
}

template <Engine E> void BM_FindFirstNumberEqualsAfterSave(benchmark::State& state)
{
    keyLookup(state, true, E);
}

// The raw lookup; with `afterSave`, each right after a write on its own
// connection, as the program's jump after a save.
void rawKeyLookup(benchmark::State& state, const char* twin, bool afterSave)
{
    const int contracts = int(state.range(0));
    RawSide side(dataSet(contracts), afterSave ? RawWriter::SameConnection : RawWriter::None);
    RawContracts& raw = side.raw;
    const bool agrees = twinAgrees(state, twin, [&] {
        ContractTable program(contracts);
        QVector<qint64> numbers = {0, -1, contracts, contracts + 1};
        for (int i = 0; i < 100; ++i)
            numbers << lookedUp(i, contracts);
        return firstDifference(numbers, [&](qint64 n) { return keyLookupDifference(*program.set, raw, n); });
    });
    if (!agrees)
        return;
    int i = 0;
    for (auto _ : state) {
        if (afterSave) {
            state.PauseTiming();
            if (!side.write(7))
                state.SkipWithError("the write failed");
            state.ResumeTiming();
        }
        if (raw.keyLookup(lookedUp(i++, contracts)) == 0)
            state.SkipWithError("contract not found");
    }
}

void BM_RawKeyLookup(benchmark::State& state)
{
    rawKeyLookup(state, __func__, false);
}

void BM_RawKeyLookupAfterSave(benchmark::State& state)
{
    rawKeyLookup(state, __func__, true);
}

#define AT_BOTH_SIZES(b) BENCHMARK(b)->Arg(LargestContractCount)->Arg(GrownContractCount)

ON_BOTH_ENGINES(BM_FindNextTwelveFieldsNoMatch)->Unit(benchmark::kMillisecond);
ON_BOTH_ENGINES(BM_FindNextTwelveFieldsAfterSave)->Unit(benchmark::kMillisecond);
ON_BOTH_ENGINES(BM_FindNextTwelveFieldsAfterAnotherWindowsSave)->Unit(benchmark::kMillisecond);
AT_BOTH_SIZES(BM_FindNextTwelveFieldsAfterAnotherProgramsSave)->Unit(benchmark::kMillisecond);
AT_BOTH_SIZES(BM_FindNextTwelveFieldsAfterAnotherWorkstationsSave)->Unit(benchmark::kMillisecond);
AT_BOTH_SIZES(BM_RawFindNextTwelveFields)->Unit(benchmark::kMillisecond);
AT_BOTH_SIZES(BM_RawFindNextTwelveFieldsAfterSave)->Unit(benchmark::kMillisecond);
AT_BOTH_SIZES(BM_RawFindNextTwelveFieldsAfterAnotherProgramsSave)->Unit(benchmark::kMillisecond);
ON_BOTH_ENGINES(BM_OpenAndFirstFindNext)->Unit(benchmark::kMillisecond);
AT_BOTH_SIZES(BM_RawOpenAndFirstFindNext)->Unit(benchmark::kMillisecond);
ON_BOTH_ENGINES(BM_CountTwelveFields)->Unit(benchmark::kMillisecond);
AT_BOTH_SIZES(BM_RawCountTwelveFields)->Unit(benchmark::kMillisecond);
ON_BOTH_ENGINES(BM_FindFirstNumberEquals)->Unit(benchmark::kMicrosecond);
ON_BOTH_ENGINES(BM_FindFirstNumberEqualsAfterSave)->Unit(benchmark::kMicrosecond);
AT_BOTH_SIZES(BM_RawKeyLookup)->Unit(benchmark::kMicrosecond);
AT_BOTH_SIZES(BM_RawKeyLookupAfterSave)->Unit(benchmark::kMicrosecond);

} // namespace
