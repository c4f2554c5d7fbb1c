#!/usr/bin/env bash
# Builds the runner and the demo game packed behind it, then plays it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DRUNNER_TESTS=OFF -DRUNNER_BENCH=OFF
cmake --build build/release -j "$(nproc)" --target demo_game run_code build_game
exec build/release/tools/demo_game "$@"
