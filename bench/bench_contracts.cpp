// The main window on generated data sets: showing a contract with its
// counters, the text search across the whole table and the number jump,
// each as the user meets it (right after a save that changes a value, after
// another window's or another program's write), at the largest size and
// beyond, and beside SQLite's own pass over the same rows (BM_Raw...); and
// the same on the server (..._OnServer, with the round trips of each click).
#include "benchdata.h"
#include "benchservices.h"
#include "contracttwins.h"
#include "largestdataset.h"
#include "serverdata.h"
#include "showndifference.h"
#include "twincheck.h"
#include "twindifference.h"

#include "apps/fiscora/registration/registration.h"
#include "platform/db/database.h"
#include "platform/print/printer.h"
#include "platform/ui/clock.h"
#include "platform/ui/messages.h"
#include "platform/ui/windowregistry.h"
#include "register/fiscorastate.h"
#include "register/servise.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <optional>

namespace
{

// Fiscora with its main window open on a data set, made once per size.
// The day the program and the raw twins take for today.
constexpr int kToday = dayNumber(2026, 12, 12);

struct Program {
    int contracts = 0;
    SilentMessages messages;
    Clock clock;
    NoPrinter printer;
    std::unique_ptr<FiscoraState> state;
    Servise* window = nullptr;

    // With `delayMs`, the server is reached through a proxy that makes each
    // answer that much later, as over a network.
    explicit Program(int size, Engine engine = Engine::Files, int delayMs = 0)
        : Program(size, delayMs ? delayedDataSet(size, delayMs) : dataSetOn(engine, size))
    {
    }
    Program(int size, const QString& folder) : contracts(size)
    {
        clock.setToday(QDate(kToday / 10000, kToday / 100 % 100, kToday % 100));
        state = std::make_unique<FiscoraState>(folder, messages, clock, printer);
        registerFiscora(*state);
        window = state->windows().findAs<Servise>(QStringLiteral("Servise"));
        if (!window)
            window = qobject_cast<Servise*>(state->windows().openOrRaise(QStringLiteral("Servise")));
    }
    ~Program()
    {
        if (state)
            state->windows().destroyAll();
    }

    QLineEdit* box(const char* name) { return window->findChild<QLineEdit*>(QString::fromLatin1(name)); }
    void click(const char* button) { window->findChild<QPushButton*>(QString::fromLatin1(button))->click(); }
    void jumpTo(int number)
    {
        box("Search_dg")->setText(QString::number(number));
        click("Search_dog");
    }
    Recordset& mainSet() { return *state->MainRecordset; }
};

// The run's one program on each engine (and delay per round trip, in ms).
template <Engine E, int D = 0> struct ProgramOn : Program {
    explicit ProgramOn(int size) : Program(size, E, D) {}
};

// On a server database whose change log is of the older form (olderLogDataSet()),
// or was and has been upgraded.
template <bool Upgraded> struct ProgramOnOlderLog : Program {
    explicit ProgramOnOlderLog(int size) : Program(size, olderLogDataSet(size, Upgraded)) {}
};

template <class P> Program* readyAs(benchmark::State& state)
{
    Program* p = sharedProgram<P>(int(state.range(0)));
    if (p->window && p->state->MainRecordset)
        return p;
    state.SkipWithError("the main window could not be opened on the data set");
    return nullptr;
}

template <Engine E = Engine::Files, int D = 0> Program* ready(benchmark::State& state)
{
    return readyAs<ProgramOn<E, D>>(state);
}

void reportCounters(benchmark::State& state, Program& p)
{
    state.counters["devices"] = p.state->DeviceContractCount;
    state.counters["repairs"] = p.state->ContractRepairCount;
    state.counters["clients"] = p.state->ClientDeviceCount;
    // What the searched-field caches of the contracts and of the dossier hold.
    state.counters["cache_MiB"] = double(p.state->MainDatabase.heldBytes()) / (1024.0 * 1024.0);
    state.counters["dossier_cache_MiB"] = double(p.state->CounterDossierFile.heldBytes()) / (1024.0 * 1024.0);
}

// Another window of the program on the contracts (as the client list has):
// a record set of its own on the program's one connection to the file.
struct OtherWindow {
    Database db;
    std::unique_ptr<Recordset> set;
    explicit OtherWindow(Program& p)
    {
        if (db.open(p.state->folder(), QStringLiteral("base_kasi.db")))
            set = db.openTable(QStringLiteral("Kasi_all"));
        if (set)
            mustRead(set->moveLast());
    }
    bool save()
    {
        return set->edit() &&
               set->setValue(QStringLiteral("Ime_Firma"),
                             QStringLiteral("Друг прозорец %1").arg(nextStamp())) &&
               set->update();
    }
};

// The contracts a case shows one after another: from the middle of the
// table on, as Next steps (back to the middle after the last), or spread over
// the table, as jumps to typed numbers land. Either way far more contracts
// than the counters keep results for, so every display counts afresh.
class Contracts
{
public:
    enum Order { AsNextSteps, Spread };
    Contracts(int count, Order order) : count_(count), order_(order), number_(count / 2) {}
    int next()
    {
        ++step_;
        if (order_ == Spread)
            number_ = 1 + int((step_ * 7919) % count_);
        else
            number_ = number_ == count_ ? count_ / 2 + 1 : number_ + 1;
        return number_;
    }
    int current() const { return number_; }

private:
    int count_;
    Order order_;
    int number_;
    qint64 step_ = 0;
};

// The Next click from the middle of the table on, each to another contract
// (the jump back to the middle after the last contract untimed); with
// `write`, each right after it (untimed).
void nextClicksOf(benchmark::State& state, Program* p, const std::function<bool(Program&)>& write = {})
{
    if (!p)
        return;
    Contracts shown(p->contracts, Contracts::AsNextSteps);
    RoundTrips trips;
    for (auto _ : state) {
        const int number = shown.next();
        const bool back = number == p->contracts / 2 + 1;
        state.PauseTiming();
        if (back)
            p->jumpTo(number - 1);
        if (write && !write(*p))
            state.SkipWithError("the write failed");
        newTurn();
        state.ResumeTiming();
        trips.measure([&] { p->click("Next"); });
    }
    if (p->mainSet().value(QStringLiteral("Number")).toInt() != shown.current())
        state.SkipWithError("Next did not show the contract the raw display reads");
    reportCounters(state, *p);
    trips.report(state);
}

template <Engine E, int D = 0>
void nextClicks(benchmark::State& state, const std::function<bool(Program&)>& write = {})
{
    nextClicksOf(state, ready<E, D>(state), write);
}

template <Engine E, int D = 0> void BM_NextClick(benchmark::State& state)
{
    nextClicks<E, D>(state);
}

// With a contract in the middle of the table current: `timed` each time
// right after `untimed()`.
template <Engine E, int D = 0>
void atTheMiddle(benchmark::State& state, const std::function<bool(Program&)>& untimed,
                 const std::function<void(Program&)>& timed)
{
    Program* p = ready<E, D>(state);
    if (!p)
        return;
    p->jumpTo(p->contracts / 2);
    RoundTrips trips;
    for (auto _ : state) {
        state.PauseTiming();
        if (!untimed(*p))
            state.SkipWithError("the save failed");
        newTurn();
        state.ResumeTiming();
        trips.measure([&] { timed(*p); });
    }
    reportCounters(state, *p);
    trips.report(state);
}

// The display right after `save()` wrote to the contracts.
template <Engine E, int D = 0>
void showAfter(benchmark::State& state, const std::function<bool(Program&)>& save)
{
    atTheMiddle<E, D>(state, save, [](Program& p) { p.window->ShowContract(); });
}

// Right after a save of the shown contract that changed a value.
template <Engine E, int D = 0> void BM_ShowContractAfterChangingSave(benchmark::State& state)
{
    showAfter<E, D>(state, [](Program& p) { return saveChangedPhone(p.mainSet()); });
}

// The whole Update click with a changed box: the save and the display.
template <Engine E, int D = 0> void BM_UpdateClickChangingAValue(benchmark::State& state)
{
    atTheMiddle<E, D>(
        state,
        [](Program& p) {
            p.box("phone")->setText(QStringLiteral("0888 %1").arg(nextStamp()));
            return true;
        },
        [](Program& p) { p.click("Update"); });
}

// Right after another window of the program saved a contract.
template <Engine E, int D = 0> void BM_ShowContractAfterAnotherWindowsSave(benchmark::State& state)
{
    std::unique_ptr<OtherWindow> other;
    showAfter<E, D>(state, [&](Program& p) {
        if (!other)
            other = std::make_unique<OtherWindow>(p);
        return other->set && other->save();
    });
}

// Next, each right after another program wrote to the contract file: the
// counters' columns are read again whole.
void BM_NextClickAfterAnotherProgramsWrite(benchmark::State& state)
{
    std::unique_ptr<RawFile> other;
    nextClicks<Engine::Files>(state, [&](Program& p) {
        if (!other)
            other = std::make_unique<RawFile>(p.state->folder(), "base_kasi.db");
        return other->writePhone(7);
    });
}

// The same on the server, each right after another workstation's save.
template <int D = 0> void BM_NextClickAfterAnotherWorkstationsWrite(benchmark::State& state)
{
    std::unique_ptr<OtherWorkstation> other;
    nextClicks<Engine::Server, D>(state, [&](Program& p) {
        if (!other)
            other = std::make_unique<OtherWorkstation>(dataSetOn(Engine::Server, p.contracts));
        return other->writePhone(7);
    });
}

// Next right after another program (on files) or another workstation (on
// the server) changed `state.range(1)` contracts in one write: a desk's bulk
// change, which the other desks' next click meets.
void nextAfterChangedRows(benchmark::State& state, Program* p, Engine engine)
{
    std::unique_ptr<RawFile> raw;
    std::unique_ptr<OtherWorkstation> workstation;
    const int rows = int(state.range(1));
    nextClicksOf(state, p, [&](Program& p) {
        if (engine == Engine::Files && !raw)
            raw = std::make_unique<RawFile>(p.state->folder(), "base_kasi.db");
        if (engine == Engine::Server && !workstation)
            workstation = std::make_unique<OtherWorkstation>(p.state->folder());
        // On the server each bulk change meets the table as the previous one
        // left it once vacuumed, not the row versions of every earlier one.
        return raw ? raw->writePhones(1, rows)
                   : workstation->vacuumContracts() && workstation->writePhones(1, rows);
    });
}

template <Engine E> void BM_NextClickAfterAnotherDeskChangedRows(benchmark::State& state)
{
    nextAfterChangedRows(state, ready<E>(state), E);
}

// The same on a server database made before such a change came to be
// logged as one row for the table: it logs every key.
void BM_NextClickAfterAnotherWorkstationChangedRowsOlderLog(benchmark::State& state)
{
    nextAfterChangedRows(state, readyAs<ProgramOnOlderLog<false>>(state), Engine::Server);
}

// The same on such a database once scripts/server-upgrade brought its
// change log up to date.
void BM_NextClickAfterAnotherWorkstationChangedRowsUpgradedLog(benchmark::State& state)
{
    nextAfterChangedRows(state, readyAs<ProgramOnOlderLog<true>>(state), Engine::Server);
}

// Next from the middle right after another program (on files) or another
// workstation (on the server) set the phones of `state.range(1)` contracts
// to texts longer than any held before (`grow`), or shorter than just
// before, while the phones are held from a search. One iteration: the first
// click after the change pays for it, so no warm one is timed.
template <Engine E> void nextAfterChangedPhones(benchmark::State& state, bool grow)
{
    Program* p = ready<E>(state);
    if (!p)
        return;
    std::unique_ptr<RawFile> raw;
    std::unique_ptr<OtherWorkstation> workstation;
    if (E == Engine::Files)
        raw = std::make_unique<RawFile>(p->state->folder(), "base_kasi.db");
    else
        workstation = std::make_unique<OtherWorkstation>(p->state->folder());
    static int padding = 0; // longer each time, so that no held slot fits
    const int rows = int(state.range(1));
    const auto write = [&](int letters) {
        return raw ? raw->writePhones(1, rows, letters)
                   : workstation->vacuumContracts() && workstation->writePhones(1, rows, letters);
    };
    // A search over every searched field, the phone among them: it holds them.
    const auto search = [&] {
        newTurn();
        p->box("Find")->setText(absentText());
        p->click("FindNext");
    };
    const int middle = p->contracts / 2;
    RoundTrips trips;
    for (auto _ : state) {
        state.PauseTiming();
        p->jumpTo(middle);
        search();
        if (!grow) {
            if (!write(padding += 16))
                state.SkipWithError("the write failed");
            search();
        }
        if (!write(grow ? (padding += 16) : 0))
            state.SkipWithError("the write failed");
        newTurn();
        state.ResumeTiming();
        trips.measure([&] { p->click("Next"); });
    }
    if (p->mainSet().value(QStringLiteral("Number")).toInt() != middle + 1)
        state.SkipWithError("Next did not show the contract after the middle");
    trips.report(state);
}

template <Engine E> void BM_NextClickAfterAnotherDeskGrewPhones(benchmark::State& state)
{
    nextAfterChangedPhones<E>(state, true);
}

template <Engine E> void BM_NextClickAfterAnotherDeskShrankPhones(benchmark::State& state)
{
    nextAfterChangedPhones<E>(state, false);
}

// A FindNext click with a text no contract holds, from the first contract:
// it crosses the whole table, returns to the first contract and shows it.
// Right after another window's save (or, with `byAnotherProgram`, after
// another program's write, which makes the searched fields be read whole).
// On the server, another program's write is another workstation's.
template <Engine E, int D = 0> void findNextAfterWrite(benchmark::State& state, bool byAnotherProgram)
{
    Program* p = ready<E, D>(state);
    if (!p)
        return;
    OtherWindow other(*p);
    std::unique_ptr<RawFile> raw;
    std::unique_ptr<OtherWorkstation> workstation;
    if (E == Engine::Files)
        raw = std::make_unique<RawFile>(p->state->folder(), "base_kasi.db");
    else
        workstation = std::make_unique<OtherWorkstation>(dataSetOn(Engine::Server, p->contracts));
    auto writeElsewhere = [&] { return raw ? raw->writePhone(7) : workstation->writePhone(7); };
    p->click("First");
    RoundTrips trips;
    for (auto _ : state) {
        state.PauseTiming();
        if (byAnotherProgram ? !writeElsewhere() : !other.set || !other.save())
            state.SkipWithError("the write failed");
        p->box("Find")->setText(absentText());
        newTurn();
        state.ResumeTiming();
        trips.measure([&] { p->click("FindNext"); });
    }
    reportCounters(state, *p);
    trips.report(state);
}

template <Engine E, int D = 0> void BM_FindNextClickAfterAnotherWindowsSave(benchmark::State& state)
{
    findNextAfterWrite<E, D>(state, false);
}

void BM_FindNextClickAfterAnotherProgramsWrite(benchmark::State& state)
{
    findNextAfterWrite<Engine::Files>(state, true);
}

template <int D = 0> void BM_FindNextClickAfterAnotherWorkstationsWrite(benchmark::State& state)
{
    findNextAfterWrite<Engine::Server, D>(state, true);
}

// The jump to a typed contract number with its display, each to another
// contract spread over the table.
template <Engine E, int D = 0> void BM_SearchDog(benchmark::State& state)
{
    Program* p = ready<E, D>(state);
    if (!p)
        return;
    Contracts shown(p->contracts, Contracts::Spread);
    RoundTrips trips;
    for (auto _ : state) {
        state.PauseTiming();
        newTurn();
        state.ResumeTiming();
        trips.measure([&] { p->jumpTo(shown.next()); });
    }
    trips.report(state);
}

// The raw display of each of `numbers` against the program's jump to it.
QString displayDifference(Program& p, RawContracts& raw, const QVector<int>& numbers)
{
    const QStringList names = raw.fieldNames();
    QStringList fields;
    ContractLinks links;
    return firstDifference(numbers, [&](int number) {
        p.jumpTo(number);
        if (!raw.show(number, kToday, fields, links))
            return QStringLiteral("contract %1: the twin finds no contract").arg(number);
        return shownDifference(QStringLiteral("contract %1").arg(number),
                               shownByTwin(names, fields, links, kToday), shownByWindow(*p.window, *p.state));
    });
}

// The raw display (contracttwins.h) of the contracts a case shows: with
// `order`, the same contracts one after another, else the one in the middle
// each time, right after `writer`'s write: the shown contract saved on the
// same connection, or contract 7 written by another connection. Checked
// once, after such a write, on the first contracts it shows.
void rawShow(benchmark::State& state, const char* twin, RawWriter writer,
             std::optional<Contracts::Order> order = {})
{
    const int contracts = int(state.range(0));
    Program* p = ready(state);
    if (!p)
        return;
    RawSide side(p->state->folder(), writer);
    RawContracts& raw = side.raw;
    Contracts shown(contracts, order.value_or(Contracts::AsNextSteps));
    auto write = [&] { return side.write(side.byAnotherProgram() ? 7 : shown.current()); };
    const bool agrees = twinAgrees(state, twin, [&] {
        if (!write())
            return QStringLiteral("the write failed");
        Contracts checked = shown;
        QVector<int> numbers;
        for (int i = 0; i < 10; ++i)
            numbers << (order ? checked.next() : checked.current());
        return displayDifference(*p, raw, numbers);
    });
    if (!agrees)
        return;
    QStringList fields;
    ContractLinks links;
    for (auto _ : state) {
        if (writer != RawWriter::None) {
            state.PauseTiming();
            if (!write())
                state.SkipWithError("the write failed");
            state.ResumeTiming();
        }
        if (!raw.show(order ? shown.next() : shown.current(), kToday, fields, links))
            state.SkipWithError("no contract");
    }
    state.counters["devices"] = links.devices;
    state.counters["repairs"] = links.repairs;
    state.counters["clients"] = links.clients;
}

// Beside BM_NextClick.
void BM_RawShowContract(benchmark::State& state)
{
    rawShow(state, __func__, RawWriter::None, Contracts::AsNextSteps);
}

// Beside BM_SearchDog: the row by its key is the raw jump.
void BM_RawSearchDog(benchmark::State& state)
{
    rawShow(state, __func__, RawWriter::None, Contracts::Spread);
}

// Beside the displays after a save of the program's, its own or another
// window's: all share one connection.
void BM_RawShowContractAfterWrite(benchmark::State& state)
{
    rawShow(state, __func__, RawWriter::SameConnection);
}

// Beside Next after another program's write: each to another contract.
void BM_RawShowContractAfterAnotherProgramsWrite(benchmark::State& state)
{
    rawShow(state, __func__, RawWriter::AnotherConnection, Contracts::AsNextSteps);
}

// Beside BM_UpdateClickChangingAValue: the changed value stored, then the
// raw display, both timed.
void BM_RawSaveAndShowContract(benchmark::State& state)
{
    const int contracts = int(state.range(0));
    Program* p = ready(state);
    if (!p)
        return;
    RawContracts raw(p->state->folder());
    QStringList fields;
    ContractLinks links;
    auto saveAndShow = [&] {
        return raw.kasi().writePhone(contracts / 2) && raw.show(contracts / 2, kToday, fields, links);
    };
    if (!twinAgrees(state, __func__, [&] {
            return saveAndShow() ? displayDifference(*p, raw, {contracts / 2})
                                 : QStringLiteral("the save failed");
        }))
        return;
    for (auto _ : state)
        if (!saveAndShow())
            state.SkipWithError("the save or the display failed");
}

// Beside the FindNext clicks: the search from the first contract for a text
// no contract holds, then the display of the first contract, where the
// click returns; right after `writer`'s write to contract 7. Checked once
// against the click.
void rawFindNextClick(benchmark::State& state, const char* twin, RawWriter writer)
{
    Program* p = ready(state);
    if (!p)
        return;
    RawSide side(p->state->folder(), writer);
    RawContracts& raw = side.raw;
    auto write = [&] { return side.write(7); };
    QStringList fields;
    ContractLinks links;
    auto click = [&](const QString& text) {
        return raw.findNext(text, 1) == 0 && raw.show(1, kToday, fields, links);
    };
    const bool agrees = twinAgrees(state, twin, [&] {
        const QString text = absentText();
        if (!write())
            return QStringLiteral("the write failed");
        p->click("First");
        p->box("Find")->setText(text);
        p->click("FindNext");
        if (!click(text))
            return QStringLiteral(
                       "FindNext: the twin found a contract with \"%1\" or could not show the first")
                .arg(text);
        return shownDifference(QStringLiteral("FindNext: contract 1"),
                               shownByTwin(raw.fieldNames(), fields, links, kToday),
                               shownByWindow(*p->window, *p->state));
    });
    if (!agrees)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        const QString text = absentText();
        if (!write())
            state.SkipWithError("the write failed");
        state.ResumeTiming();
        if (!click(text))
            state.SkipWithError("the raw click found a contract or could not show the first");
    }
}

// Another window's save is one on the same connection.
void BM_RawFindNextClickAfterSave(benchmark::State& state)
{
    rawFindNextClick(state, __func__, RawWriter::SameConnection);
}

void BM_RawFindNextClickAfterAnotherProgramsWrite(benchmark::State& state)
{
    rawFindNextClick(state, __func__, RawWriter::AnotherConnection);
}

#define AT_BOTH_SIZES(b) BENCHMARK(b)->Arg(LargestContractCount)->Arg(GrownContractCount)

ON_BOTH_ENGINES(BM_NextClick)->Unit(benchmark::kMillisecond);
ON_BOTH_ENGINES(BM_ShowContractAfterChangingSave)->Unit(benchmark::kMillisecond);
ON_BOTH_ENGINES(BM_UpdateClickChangingAValue)->Unit(benchmark::kMillisecond);
AT_BOTH_SIZES(BM_RawSaveAndShowContract)->Unit(benchmark::kMillisecond);
ON_BOTH_ENGINES(BM_ShowContractAfterAnotherWindowsSave)->Unit(benchmark::kMillisecond);
AT_BOTH_SIZES(BM_RawShowContract)->Unit(benchmark::kMillisecond);
AT_BOTH_SIZES(BM_RawShowContractAfterWrite)->Unit(benchmark::kMillisecond);
AT_BOTH_SIZES(BM_NextClickAfterAnotherProgramsWrite)->Unit(benchmark::kMillisecond);
AT_BOTH_SIZES(BM_NextClickAfterAnotherWorkstationsWrite<>)
    ->Name("BM_NextClickAfterAnotherWorkstationsWrite")
    ->Unit(benchmark::kMillisecond);
AT_BOTH_SIZES(BM_RawShowContractAfterAnotherProgramsWrite)->Unit(benchmark::kMillisecond);
ON_BOTH_ENGINES(BM_FindNextClickAfterAnotherWindowsSave)->Unit(benchmark::kMillisecond);
AT_BOTH_SIZES(BM_FindNextClickAfterAnotherProgramsWrite)->Unit(benchmark::kMillisecond);
AT_BOTH_SIZES(BM_FindNextClickAfterAnotherWorkstationsWrite<>)
    ->Name("BM_FindNextClickAfterAnotherWorkstationsWrite")
    ->Unit(benchmark::kMillisecond);
AT_BOTH_SIZES(BM_RawFindNextClickAfterSave)->Unit(benchmark::kMillisecond);
AT_BOTH_SIZES(BM_RawFindNextClickAfterAnotherProgramsWrite)->Unit(benchmark::kMillisecond);
ON_BOTH_ENGINES(BM_SearchDog)->Unit(benchmark::kMillisecond);

// A desk's bulk change on files and on the server, interleaved size by size
// so that all meet the same load: each of `cases` in turn at each size.
// With `once`, one iteration each.
using Case = std::pair<const char*, void (*)(benchmark::State&)>;
void interleaved(std::initializer_list<Case> cases, std::initializer_list<int> changed, bool once)
{
    for (int n : changed)
        for (auto [name, fn] : cases) {
            auto* b = benchmark::RegisterBenchmark(name, fn)
                          ->Args({GrownContractCount, n})
                          ->Unit(benchmark::kMillisecond);
            if (once)
                b->Iterations(1);
        }
}

[[maybe_unused]] const bool bulkChanges = [] {
    interleaved({{"BM_NextClickAfterAnotherProgramChangedRows",
                  BM_NextClickAfterAnotherDeskChangedRows<Engine::Files>},
                 {"BM_NextClickAfterAnotherWorkstationChangedRows",
                  BM_NextClickAfterAnotherDeskChangedRows<Engine::Server>}},
                {1, 100, 10000}, false);
    // Every contract: on files, on a new server database, on an older one
    // and on an older one upgraded.
    interleaved({{"BM_NextClickAfterAnotherProgramChangedRows",
                  BM_NextClickAfterAnotherDeskChangedRows<Engine::Files>},
                 {"BM_NextClickAfterAnotherWorkstationChangedRows",
                  BM_NextClickAfterAnotherDeskChangedRows<Engine::Server>},
                 {"BM_NextClickAfterAnotherWorkstationChangedRowsOlderLog",
                  BM_NextClickAfterAnotherWorkstationChangedRowsOlderLog},
                 {"BM_NextClickAfterAnotherWorkstationChangedRowsUpgradedLog",
                  BM_NextClickAfterAnotherWorkstationChangedRowsUpgradedLog}},
                {100000}, false);
    interleaved(
        {{"BM_NextClickAfterAnotherProgramGrewPhones", BM_NextClickAfterAnotherDeskGrewPhones<Engine::Files>},
         {"BM_NextClickAfterAnotherWorkstationGrewPhones",
          BM_NextClickAfterAnotherDeskGrewPhones<Engine::Server>}},
        {1000, 10000, 20000}, true);
    interleaved({{"BM_NextClickAfterAnotherProgramShrankPhones",
                  BM_NextClickAfterAnotherDeskShrankPhones<Engine::Files>},
                 {"BM_NextClickAfterAnotherWorkstationShrankPhones",
                  BM_NextClickAfterAnotherDeskShrankPhones<Engine::Server>}},
                {1000, 10000, 20000}, true);
    return true;
}();
AT_BOTH_SIZES(BM_RawSearchDog)->Unit(benchmark::kMillisecond);

// The server's clicks again through a proxy that makes each answer 1 ms and
// 20 ms late, as an office network and a branch office's line do:
// `name`_1ms and `name`_20ms.
#define OVER_A_NETWORK(b, name)                                                                              \
    BENCHMARK(b<Engine::Server, 1>)                                                                          \
        ->Name(name "_1ms")                                                                                  \
        ->Arg(LargestContractCount)                                                                          \
        ->Arg(GrownContractCount)                                                                            \
        ->Unit(benchmark::kMillisecond);                                                                     \
    BENCHMARK(b<Engine::Server, 20>)                                                                         \
        ->Name(name "_20ms")                                                                                 \
        ->Arg(LargestContractCount)                                                                          \
        ->Arg(GrownContractCount)                                                                            \
        ->Unit(benchmark::kMillisecond)
OVER_A_NETWORK(BM_NextClick, "BM_NextClick_OnServer");
OVER_A_NETWORK(BM_SearchDog, "BM_SearchDog_OnServer");
OVER_A_NETWORK(BM_ShowContractAfterChangingSave, "BM_ShowContractAfterChangingSave_OnServer");
OVER_A_NETWORK(BM_UpdateClickChangingAValue, "BM_UpdateClickChangingAValue_OnServer");
OVER_A_NETWORK(BM_ShowContractAfterAnotherWindowsSave, "BM_ShowContractAfterAnotherWindowsSave_OnServer");
OVER_A_NETWORK(BM_FindNextClickAfterAnotherWindowsSave, "BM_FindNextClickAfterAnotherWindowsSave_OnServer");
AT_BOTH_SIZES(BM_NextClickAfterAnotherWorkstationsWrite<1>)
    ->Name("BM_NextClickAfterAnotherWorkstationsWrite_1ms")
    ->Unit(benchmark::kMillisecond);
AT_BOTH_SIZES(BM_NextClickAfterAnotherWorkstationsWrite<20>)
    ->Name("BM_NextClickAfterAnotherWorkstationsWrite_20ms")
    ->Unit(benchmark::kMillisecond);
AT_BOTH_SIZES(BM_FindNextClickAfterAnotherWorkstationsWrite<1>)
    ->Name("BM_FindNextClickAfterAnotherWorkstationsWrite_1ms")
    ->Unit(benchmark::kMillisecond);
AT_BOTH_SIZES(BM_FindNextClickAfterAnotherWorkstationsWrite<20>)
    ->Name("BM_FindNextClickAfterAnotherWorkstationsWrite_20ms")
    ->Unit(benchmark::kMillisecond);

} // namespace
