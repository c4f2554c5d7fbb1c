#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs the whole test suite headless, then the fuzz targets for a short time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRUNNER_SANITIZE=ON -DRUNNER_BENCH=OFF
cmake --build build/test -j "$jobs"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
(cd build/test && ctest --output-on-failure -j "$jobs" --timeout 600) | tee build/test/ctest.log
if [ "${SKIP_FUZZ:-0}" != 1 ]; then
  bash scripts/fuzz.sh
fi
# The suite's result again as the last line, after the fuzz runs' output.
total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' build/test/ctest.log | tail -1)
failed=$(sed -n 's/.* \([0-9]*\) tests failed out of.*/\1/p' build/test/ctest.log | tail -1)
echo "tests: $((total - failed)) passed, $failed failed"
