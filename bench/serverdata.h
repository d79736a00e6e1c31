#pragma once

#include "largestdataset.h"

#include <QCoreApplication>
#include <QString>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

class PgConnection;

// Where a case's data are: the folder of files, or a PostgreSQL server on
// the same computer.
enum class Engine { Files, Server };

// The data set of dataSet(contracts, copy) (benchdata.h) in the engine's
// place: for the server, a folder whose settings file names a database of
// the run's own cluster (started like the tests' one: a temporary folder,
// a socket there, never the system's cluster) that holds every row of the
// files with the same keys. Made once per size and copy; the run stops when
// it cannot be made.
QString dataSetOn(Engine engine, int contracts, int copy = 0);

// A server data set as dataSetOn(Engine::Server, contracts) makes it, but in
// a database made before a statement that changes most of a table came to
// log one row for it: every key it changes is logged, as there. Made once
// per size; `upgraded`: a copy of its own that scripts/server-upgrade then
// brought up to date, as an administrator does after installing this version.
QString olderLogDataSet(int contracts, bool upgraded = false);

// The server data set of dataSetOn(Engine::Server, contracts) reached
// through a proxy (tests/support/pgproxy.h) that makes each answer of the
// server `ms` later, as a network does: a folder whose settings file names
// the proxy. Made once per size and delay, the proxy kept for the run.
QString delayedDataSet(int contracts, int ms);

// Another workstation on the server data set: a session of its own, which
// shares nothing with the program's.
class OtherWorkstation
{
public:
    explicit OtherWorkstation(const QString& folder);
    ~OtherWorkstation();
    // Sets the phone number of contract `number` to a value never stored before.
    bool writePhone(int number);
    // The same for contracts first..first+count-1 in one transaction, each
    // value followed by `padding` more letters.
    bool writePhones(int first, int count, int padding = 0);
    // Clears the row versions that earlier changes of the contracts left, as
    // the server's autovacuum does between one bulk change and the next.
    bool vacuumContracts();

private:
    std::shared_ptr<PgConnection> conn_;
};

// Each click comes in a turn of the event loop of its own, as a user's does:
// on a server a turn ends what the last click read, so the next looks at
// the change logs again. Called untimed, between a write and the timed click.
inline void newTurn()
{
    QCoreApplication::processEvents();
}

// Counts the round trips to the server of the timed part of a case: each
// timed call is wrapped in measure(); report() gives the count per iteration.
class RoundTrips
{
public:
    template <class F> auto measure(F&& timed)
    {
        Counting c(counted_);
        return timed();
    }
    void report(benchmark::State& state) const;

private:
    struct Counting {
        explicit Counting(double& into);
        ~Counting();
        double& into;
        unsigned long long before;
    };
    double counted_ = 0;
};

// Each iteration times `timed` on the files and then on the server, so that
// both meet the same load: the case's time is the server's (manual time),
// `files_ms` the files' median and `ratio` the median of each iteration's
// server to files. `timed` answers ms, or a negative number with `error` set.
void serverAgainstFiles(benchmark::State& state, const std::function<double(Engine, std::string* error)>& timed);

// A case template on files under its own name, and on the server as
// name_OnServer, at both sizes.
#define ON_BOTH_ENGINES(b)                                                                                   \
    BENCHMARK(b<Engine::Files>)->Name(#b)->Arg(LargestContractCount)->Arg(GrownContractCount);               \
    BENCHMARK(b<Engine::Server>)->Name(#b "_OnServer")->Arg(LargestContractCount)->Arg(GrownContractCount)
