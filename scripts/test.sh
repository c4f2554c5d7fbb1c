#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs the whole test suite headless, then the fuzz targets for a short time.
# One clang build serves both: the engine is compiled once, instrumented for
# the fuzzer too, and the test executables and the fuzz targets link the same
# objects.
#
# Every stage runs even when an earlier one failed, so one run shows all that
# is wrong; the exit code is non-zero when anything failed. The last line is
# the suite's summary: "tests: N passed, M failed, K skipped".
#
#   CI=1         a test that skips because no OpenGL context could be made
#                fails instead (the CI machine must be able to draw)
#   SKIP_FUZZ=1  no fuzz runs
#   TEST_JOBS    build and test jobs (default: number of processors)
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh || { echo "test.sh: installing the packages failed" >&2; exit 1; }
jobs=${TEST_JOBS:-$(nproc)}
build=build/test
log=$build/ctest.log
failed_stage=()

# On CI the debug information is line tables only: sanitizer reports still
# name files and lines, and the build is smaller and faster on few cores.
ci_flags=()
case "${CI:-}" in
  "" | 0 | false) ;;
  *)
    export RUNNER_REQUIRE_GL=1
    ci_flags=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
    ;;
esac

source scripts/compiler_cache.sh

# Each stage's wall time, printed at the end: where a run's time went.
stage_times=()
stage_start=$SECONDS
end_stage() {
  stage_times+=("$1 $((SECONDS - stage_start))s")
  stage_start=$SECONDS
}

if CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DRUNNER_SANITIZE=ON -DRUNNER_FUZZ=ON -DRUNNER_BENCH=OFF "${ci_flags[@]}" "${launcher[@]}" &&
  cmake --build "$build" -j "$jobs"; then
  end_stage build
  export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
  rm -rf "$build/test-reports"
  (cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 600) 2>&1 | tee "$log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || failed_stage+=(tests)
  end_stage tests
else
  failed_stage+=(build)
  : > "$log"
fi

if [ "${SKIP_FUZZ:-0}" != 1 ]; then
  FUZZ_BUILD_DIR=$build FUZZ_SHARED_BUILD=1 bash scripts/fuzz.sh || failed_stage+=(fuzz)
  end_stage fuzz
fi

# The suite's result again, after the fuzz runs' output, counted in single
# tests (ctest runs a suite of them in each process).
counts=$(bash scripts/count_tests.sh "$build" "$log")
read -r total failed skipped <<< "$(head -1 <<< "$counts")"
total=${total:-0} failed=${failed:-0} skipped=${skipped:-0}
if [ "$total" -eq 0 ]; then
  echo "test.sh: no test ran" >&2
  failed_stage+=(tests)
fi
if [ "$skipped" -gt 0 ]; then
  echo "Skipped:"
  tail -n +2 <<< "$counts" | sed 's/^/  /'
fi
echo "test.sh: stage times: ${stage_times[*]}"
[ ${#failed_stage[@]} -eq 0 ] || echo "test.sh: failed: ${failed_stage[*]}" >&2
echo "tests: $((total - failed - skipped)) passed, $failed failed, $skipped skipped"
[ ${#failed_stage[@]} -eq 0 ]
