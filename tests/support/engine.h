#pragma once

#include <gtest/gtest.h>

#include <string>
#include <tuple>

// Where the program's data are: the data files of its folder, or the
// schemas of a database on the test's own PostgreSQL server.
enum class Engine { Files, Server };

inline std::string engineName(const ::testing::TestParamInfo<Engine>& info)
{
    return info.param == Engine::Files ? "Files" : "Server";
}

// A suite's tests once on each engine, named ".../Files" and ".../Server".
#define FZ_ON_BOTH_ENGINES(suite)                                                                             \
    INSTANTIATE_TEST_SUITE_P(, suite, ::testing::Values(Engine::Files, Engine::Server), engineName)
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
    bool onServer() const { return GetParam() == Engine::Server; }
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
    bool onServer() const { return std::get<1>(this->GetParam()) == Engine::Server; }
};

struct EngineOfCaseName {
    template <class Param> std::string operator()(const ::testing::TestParamInfo<Param>& info) const
    {
        return std::get<1>(info.param) == Engine::Files ? "Files" : "Server";
    }
};

// One case of an EngineCaseTest suite on each engine, the case named before
// the suite: "Case/Suite.Test/Files" and ".../Server".
#define FZ_CASE_ON_BOTH_ENGINES(name, suite, value)                                                           \
    INSTANTIATE_TEST_SUITE_P(name, suite,                                                                     \
                             ::testing::Combine(::testing::Values(value),                                     \
                                                ::testing::Values(Engine::Files, Engine::Server)),            \
                             EngineOfCaseName())
