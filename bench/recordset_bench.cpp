// Finds and counts on the contract table, as the main window does them, at
// the largest size and beyond, each beside SQLite's own pass over the same
// rows (BM_Raw...).
#include "benchdata.h"
#include "largestdataset.h"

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
    explicit ContractTable(int contracts)
    {
        if (!db.open(dataSet(contracts), QStringLiteral("base_kasi.db")) ||
            !(set = db.openTable(QStringLiteral("Kasi_all")))) {
            std::fprintf(stderr, "%s\n", qPrintable(db.errorText()));
            std::exit(1);
        }
    }
};

const char* const searchedFields[] = {"Number",    "Number_EKA",  "Number_FP", "Dan_Number",
                                      "Ime_Firma", "Adres_Firma", "Ime_Obekt", "Adres_Obekt",
                                      "Model",     "bulst",       "Phone",     "Mol"};

// The main window's text search: twelve fields, each `like *text*`, or-ed.
Criteria twelveFields(const QString& text)
{
    const Pattern p = Pattern::contains(text);
    Criteria c = field(QString::fromLatin1(searchedFields[0])).like(p);
    for (std::size_t i = 1; i < std::size(searchedFields); ++i)
        c = c || field(QString::fromLatin1(searchedFields[i])).like(p);
    return c;
}

// Each search uses a text never searched before in the run, so no result of
// an earlier search is reused.
QString absentText()
{
    return QStringLiteral("Несъществуваща фирма %1").arg(nextStamp());
}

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

// FindNext from the first contract with texts no contract holds; with
// `write`, each right after `write()` (untimed) changed the contracts.
void searchAfter(benchmark::State& state, ContractTable& t, const std::function<bool()>& write = {})
{
    mustRead(t.set->moveFirst());
    findNothing(state, *t.set); // the fields are read into memory once
    for (auto _ : state) {
        if (write) {
            state.PauseTiming();
            if (!write())
                state.SkipWithError("the save failed");
            state.ResumeTiming();
        }
        findNothing(state, *t.set);
    }
    reportHeld(state, t.db);
}

void BM_FindNextTwelveFieldsNoMatch(benchmark::State& state)
{
    ContractTable t(int(state.range(0)));
    searchAfter(state, t);
}

// The same right after a save that changes a searched field of a contract.
void BM_FindNextTwelveFieldsAfterSave(benchmark::State& state)
{
    ContractTable t(int(state.range(0)));
    searchAfter(state, t, [&] { return saveChangedPhone(*t.set); });
}

// The same after another window of the program saved a contract.
void BM_FindNextTwelveFieldsAfterAnotherWindowsSave(benchmark::State& state)
{
    ContractTable t(int(state.range(0))), other(int(state.range(0)));
    mustRead(other.set->moveLast());
    searchAfter(state, t, [&] { return saveChangedPhone(*other.set); });
}

// The same after another program wrote to the file: the searched fields
// are read again whole, as nothing tells which rows changed.
void BM_FindNextTwelveFieldsAfterAnotherProgramsSave(benchmark::State& state)
{
    ContractTable t(int(state.range(0)));
    RawFile other(dataSet(int(state.range(0))), "base_kasi.db");
    searchAfter(state, t, [&] { return other.writePhone(7); });
}

// SQLite's own search of the twelve fields from the first row to the end.
const char* rawSearchSql()
{
    static const QByteArray sql = [] {
        QByteArray text = "SELECT rowid FROM Kasi_all WHERE rowid > 1 AND (";
        for (std::size_t i = 0; i < std::size(searchedFields); ++i)
            text += QByteArray(i ? " OR " : "") + searchedFields[i] + " LIKE ?1";
        return text + ") ORDER BY rowid LIMIT 1";
    }();
    return sql.constData();
}

// The raw search for a text no contract holds.
void rawFindNothing(benchmark::State& state, RawFile& file)
{
    sqlite3_stmt* find = file.statement(rawSearchSql());
    const QByteArray pattern = (QStringLiteral("%") + absentText() + QStringLiteral("%")).toUtf8();
    sqlite3_bind_text(find, 1, pattern.constData(), int(pattern.size()), SQLITE_TRANSIENT);
    if (file.run(find) != 0)
        state.SkipWithError("found a row");
}

// The raw search; with `writer`, right after its write to a contract.
void rawSearch(benchmark::State& state, RawWriter writer)
{
    RawFile file(dataSet(int(state.range(0))), "base_kasi.db");
    std::unique_ptr<RawFile> other;
    if (writer == RawWriter::AnotherConnection)
        other = std::make_unique<RawFile>(dataSet(int(state.range(0))), "base_kasi.db");
    for (auto _ : state) {
        if (writer != RawWriter::None) {
            state.PauseTiming();
            if (!(other ? *other : file).writePhone(7))
                state.SkipWithError("the write failed");
            state.ResumeTiming();
        }
        rawFindNothing(state, file);
    }
}

void BM_RawFindNextTwelveFields(benchmark::State& state)
{
    rawSearch(state, RawWriter::None);
}

void BM_RawFindNextTwelveFieldsAfterSave(benchmark::State& state)
{
    rawSearch(state, RawWriter::SameConnection);
}

// Another connection's write makes SQLite drop the pages it held.
void BM_RawFindNextTwelveFieldsAfterAnotherProgramsSave(benchmark::State& state)
{
    rawSearch(state, RawWriter::AnotherConnection);
}

// The first search after the table is opened.
void BM_OpenAndFirstFindNext(benchmark::State& state)
{
    for (auto _ : state) {
        ContractTable t(int(state.range(0)));
        findNothing(state, *t.set);
    }
}

// The file opened anew and searched once.
void BM_RawOpenAndFirstFindNext(benchmark::State& state)
{
    for (auto _ : state) {
        RawFile file(dataSet(int(state.range(0))), "base_kasi.db");
        rawFindNothing(state, file);
    }
}

void BM_CountTwelveFields(benchmark::State& state)
{
    ContractTable t(int(state.range(0)));
    // More texts than the results kept, so every count is made afresh.
    const QString texts[] = {QStringLiteral("пловдив"), QStringLiteral("ЕООД"),  QStringLiteral("088"),
                             QStringLiteral("Иван"),    QStringLiteral("Варна"), QStringLiteral("аптека"),
                             QStringLiteral("ДТ12"),    QStringLiteral("Шипка"), QStringLiteral("КА-100"),
                             QStringLiteral("Петров"),  QStringLiteral("02 9"),  QStringLiteral("Марица")};
    mustRead(!t.set->count(twelveFields(texts[0])).failed());
    int i = 0;
    int matched = 0;
    for (auto _ : state) {
        const ReadResult<int> counted = t.set->count(twelveFields(texts[i++ % std::size(texts)]));
        mustRead(!counted.failed());
        matched = counted.value();
        benchmark::DoNotOptimize(matched);
    }
    state.counters["last_count"] = matched;
}

// A lookup by the key: the main window's jump to a contract number; with
// `afterSave`, each right after a save of a contract, as the jump after
// editing one.
void keyLookup(benchmark::State& state, bool afterSave)
{
    const int contracts = int(state.range(0));
    ContractTable t(contracts);
    int i = 0;
    for (auto _ : state) {
        if (afterSave) {
            state.PauseTiming();
            if (!saveChangedPhone(*t.set))
                state.SkipWithError("the save failed");
            state.ResumeTiming();
        }
        const int n = 1 + (i++ * 7919) % contracts;
        mustRead(t.set->findFirst(field(QStringLiteral("Number")).equals(n)));
        if (t.set->noMatch())
            state.SkipWithError("contract not found");
    }
}

void BM_FindFirstNumberEquals(benchmark::State& state)
{
    keyLookup(state, false);
}

void BM_FindFirstNumberEqualsAfterSave(benchmark::State& state)
{
    keyLookup(state, true);
}

void BM_RawKeyLookup(benchmark::State& state)
{
    const int contracts = int(state.range(0));
    RawFile file(dataSet(contracts), "base_kasi.db");
    int i = 0;
    for (auto _ : state) {
        sqlite3_stmt* find = file.statement("SELECT rowid FROM Kasi_all WHERE rowid = ?");
        sqlite3_bind_int(find, 1, 1 + (i++ * 7919) % contracts);
        if (file.run(find) != 1)
            state.SkipWithError("contract not found");
    }
}

#define AT_BOTH_SIZES(b) BENCHMARK(b)->Arg(LargestContractCount)->Arg(GrownContractCount)

AT_BOTH_SIZES(BM_FindNextTwelveFieldsNoMatch)->Unit(benchmark::kMillisecond);
AT_BOTH_SIZES(BM_FindNextTwelveFieldsAfterSave)->Unit(benchmark::kMillisecond);
AT_BOTH_SIZES(BM_FindNextTwelveFieldsAfterAnotherWindowsSave)->Unit(benchmark::kMillisecond);
AT_BOTH_SIZES(BM_FindNextTwelveFieldsAfterAnotherProgramsSave)->Unit(benchmark::kMillisecond);
AT_BOTH_SIZES(BM_RawFindNextTwelveFields)->Unit(benchmark::kMillisecond);
AT_BOTH_SIZES(BM_RawFindNextTwelveFieldsAfterSave)->Unit(benchmark::kMillisecond);
AT_BOTH_SIZES(BM_RawFindNextTwelveFieldsAfterAnotherProgramsSave)->Unit(benchmark::kMillisecond);
AT_BOTH_SIZES(BM_OpenAndFirstFindNext)->Unit(benchmark::kMillisecond);
AT_BOTH_SIZES(BM_RawOpenAndFirstFindNext)->Unit(benchmark::kMillisecond);
AT_BOTH_SIZES(BM_CountTwelveFields)->Unit(benchmark::kMillisecond);
AT_BOTH_SIZES(BM_FindFirstNumberEquals)->Unit(benchmark::kMicrosecond);
AT_BOTH_SIZES(BM_FindFirstNumberEqualsAfterSave)->Unit(benchmark::kMicrosecond);
AT_BOTH_SIZES(BM_RawKeyLookup)->Unit(benchmark::kMicrosecond);

} // namespace
