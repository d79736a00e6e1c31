#!/usr/bin/env bash
# Configures and builds into build/ (the programs land in build/fiscora and
# build/tedora). With target names, builds only those (and what they need).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/jobs.sh"
# CMake's own variable limits the build's jobs; every core by default.
build_jobs=$(job_count CMAKE_BUILD_PARALLEL_LEVEL)
"$root/scripts/deps.sh"
# The tests and benchmarks come in where their packages are installed;
# scripts/test installs them and sets FISCORA_TESTS=ON.
tests=${FISCORA_TESTS:-}
if [ -z "$tests" ]; then
  if "$root/scripts/deps.sh" --check test; then
    tests=ON
  else
    tests=OFF
    [ $# -gt 0 ] || echo "Tests and benchmarks left out: their packages are not installed (scripts/test installs them)." >&2
  fi
fi
# FISCORA_WERROR=ON (scripts/test sets it) makes every warning an error.
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DFISCORA_WERROR="${FISCORA_WERROR:-OFF}" -DFISCORA_TESTS="$tests" -DFISCORA_BENCH="$tests" >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$root/build" -j"$build_jobs" "${targets[@]}"
