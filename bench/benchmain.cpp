#include "twincheck.h"

#include <benchmark/benchmark.h>

#ifdef FZ_BENCH_GUI
#include <QApplication>
using BenchApplication = QApplication;
#else
#include <QCoreApplication>
using BenchApplication = QCoreApplication;
#endif

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Shows the runs through the reporter that --benchmark_format chooses and
// notes every case that ended in an error (a raw twin that disagrees with
// the program, a write or a read that failed): its figures mean nothing, so
// the run must not pass.
class FailureNotingReporter : public benchmark::BenchmarkReporter
{
public:
    explicit FailureNotingReporter(benchmark::BenchmarkReporter* shown) : shown_(shown) {}

    bool ReportContext(const Context& context) override { return shown_->ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.error_occurred) {
                failed_ = true;
                std::fprintf(stderr, "failed: %s: %s\n", run.benchmark_name().c_str(), run.error_message.c_str());
            }
        shown_->ReportRuns(runs);
    }
    void Finalize() override { shown_->Finalize(); }

    bool failed() const { return failed_; }

private:
    std::unique_ptr<benchmark::BenchmarkReporter> shown_;
    bool failed_ = false;
};

} // namespace

bool twinAgrees(benchmark::State& state, const char* twin, const std::function<QString()>& difference)
{
    static std::map<std::pair<std::string, std::int64_t>, std::string> checked;
    const auto key = std::make_pair(std::string(twin), state.range(0));
    auto found = checked.find(key);
    if (found == checked.end())
        found = checked.emplace(key, difference().toStdString()).first;
    if (found->second.empty())
        return true;
    state.SkipWithError(("the twin differs from the program: " + found->second).c_str());
    return false;
}

// Qt Sql loads its SQLite driver as a plugin, which needs an application object.
int main(int argc, char** argv)
{
    BenchApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    FailureNotingReporter reporter(benchmark::CreateDefaultDisplayReporter());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}
