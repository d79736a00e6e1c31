#pragma once

#include <gtest/gtest.h>

#include <string>
#include <tuple>

// Where the program's data are: the data files of its folder, or the
// schemas of a database on the test's own PostgreSQL server. What a test
// needs to know of an engine (how its texts name the data, its SQL, whether
// the data are files) each engine tells in tests/support (testbase.h), so
// that a test on every engine asks none which one it runs on.
enum class Engine { Files, Server };

// Every engine, in order: the engines a test FZ_ON_BOTH_ENGINES runs on. A
// third is one more value here and in the enum, and its description in
// testdata.cpp.
#define FZ_ENGINES Engine::Files, Engine::Server

// How a test's name ends on the engine: ".../Files", ".../Server".
std::string nameOf(Engine engine);
inline std::string engineName(const ::testing::TestParamInfo<Engine>& info)
{
    return nameOf(info.param);
}

// A suite's tests once on each engine, named ".../Files" and ".../Server".
#define FZ_ON_BOTH_ENGINES(suite) INSTANTIATE_TEST_SUITE_P(, suite, ::testing::Values(FZ_ENGINES), engineName)
// A suite about what only a file has (its bytes, its locks, SQLite's own SQL).
#define FZ_ON_FILES(suite) INSTANTIATE_TEST_SUITE_P(, suite, ::testing::Values(Engine::Files), engineName)
// A suite about what only a server has (its sessions, its roles).
#define FZ_ON_SERVER(suite) INSTANTIATE_TEST_SUITE_P(, suite, ::testing::Values(Engine::Server), engineName)

// The engine a fresh test program gets: the running test's parameter under
// an EngineTest, the files otherwise.
Engine& testEngine();

// A window suite's fixture: every program the test makes without a folder of
// its own (TestProgram p;) keeps its data on the test's engine. Set in the
// constructor, so a fixture's own program member gets it too.
class EngineTest : public ::testing::TestWithParam<Engine>
{
protected:
    EngineTest() { testEngine() = GetParam(); }
    ~EngineTest() override { testEngine() = Engine::Files; }
    Engine engine() const { return GetParam(); }
};

// A window suite's fixture whose parameter is a case of its own and the
// engine, (case, engine): programs it makes keep their data on that engine.
template <class Case>
class EngineCaseTest : public ::testing::TestWithParam<std::tuple<Case, Engine>>
{
protected:
    EngineCaseTest() { testEngine() = std::get<1>(this->GetParam()); }
    ~EngineCaseTest() override { testEngine() = Engine::Files; }
    const Case& testCase() const { return std::get<0>(this->GetParam()); }
    Engine engine() const { return std::get<1>(this->GetParam()); }
};

struct EngineOfCaseName {
    template <class Param> std::string operator()(const ::testing::TestParamInfo<Param>& info) const
    {
        return nameOf(std::get<1>(info.param));
    }
};

// One case of an EngineCaseTest suite on each engine, the case named before
// the suite: "Case/Suite.Test/Files" and ".../Server".
#define FZ_CASE_ON_BOTH_ENGINES(name, suite, value)                                                           \
    INSTANTIATE_TEST_SUITE_P(name, suite,                                                                     \
                             ::testing::Combine(::testing::Values(value), ::testing::Values(FZ_ENGINES)),     \
                             EngineOfCaseName())
