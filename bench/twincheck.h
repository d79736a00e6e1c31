#pragma once

#include <QString>

#include <benchmark/benchmark.h>

#include <functional>

// Compares the raw twin `twin` with the program once per run for each size
// (state.range(0)), outside the timing: `difference` answers an empty text
// when they agree, else what differed. A difference ends the case in an
// error that names it (every time the case runs), and the run exits with 1.
bool twinAgrees(benchmark::State& state, const char* twin, const std::function<QString()>& difference);
