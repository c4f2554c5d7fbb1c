#!/usr/bin/env bash
# Builds the runner and the demo game packed behind it, then plays it.
# Builds as scripts/test.sh does: TEST_JOBS build jobs (default: the number
# of processors), compilations from ccache when it is installed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=${TEST_JOBS:-$(nproc)}
source scripts/compiler_cache.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DRUNNER_TESTS=OFF -DRUNNER_BENCH=OFF \
  "${launcher[@]}"
cmake --build build/release -j "$jobs" --target demo_game run_code build_game
exec build/release/tools/demo_game "$@"
