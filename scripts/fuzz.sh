#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-30}
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DRUNNER_FUZZ=ON -DRUNNER_TESTS=OFF -DRUNNER_BENCH=OFF > /dev/null
targets=$(cd fuzz && ls *_fuzz.cpp 2>/dev/null | sed 's/\.cpp$//' || true)
[ -n "$targets" ] || { echo "no fuzz targets"; exit 0; }
cmake --build build/fuzz -j "$(nproc)" --target $targets
for t in $targets; do
  mkdir -p build/fuzz/corpus/$t
  seeds=fuzz/corpus/$t
  [ -d "$seeds" ] || seeds=
  echo "fuzzing $t for ${seconds}s"
  build/fuzz/$t -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    build/fuzz/corpus/$t $seeds > build/fuzz/$t.log 2>&1 || { tail -50 build/fuzz/$t.log; exit 1; }
  tail -1 build/fuzz/$t.log
done
