#!/usr/bin/env bash
# Configures and builds into build/ (the programs land in build/fiscora and
# build/tedora). With target names, builds only those (and what they need).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
# FISCORA_WERROR=ON (scripts/test sets it) makes every warning an error.
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DFISCORA_WERROR="${FISCORA_WERROR:-OFF}" >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$root/build" -j"$(nproc)" "${targets[@]}"
