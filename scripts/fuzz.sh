#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time,
# starting from its committed seed corpus (fuzz/corpus/<target>/).
#
#   FUZZ_SECONDS   seconds per target (default 30)
#   FUZZ_JOBS      build jobs (default: number of processors)
#   FUZZ_PARALLEL  targets run at once (default 2: each run is one process
#                  on one core, so two on a two-core machine each fuzz for
#                  their full time)
#   FUZZ_TARGETS   space-separated subset of targets (default: all)
#   FUZZ_BUILD_DIR build directory (default build/fuzz)
#   FUZZ_SHARED_BUILD 1: FUZZ_BUILD_DIR is the test script's build, already
#                  configured with the fuzz targets beside the tests; its
#                  test suite runs the hostile sweep (default FUZZ_SWEEP 0)
#   FUZZ_SWEEP     1: also run the hostile sweep of every built-in under
#                  this compiler's sanitizers, in one of the slots (default
#                  1, or 0 when FUZZ_TARGETS picks targets)
#
# Prints one summary line per target. Fails only on a real finding (crash,
# leak, timeout, out-of-memory): the failing input is kept under
# build/fuzz/artifacts/<target>/ and the end of the log is printed. A build
# failure fails too, since it means no target ran.
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-30}
jobs=${FUZZ_JOBS:-$(nproc)}
out=${FUZZ_BUILD_DIR:-build/fuzz}

if ! command -v clang++ > /dev/null; then
  echo "fuzz: clang++ not found" >&2
  exit 1
fi

if [ "${FUZZ_SHARED_BUILD:-0}" = 1 ]; then
  FUZZ_SWEEP=${FUZZ_SWEEP:-0}
else
  source scripts/compiler_cache.sh
  CC=clang CXX=clang++ cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DRUNNER_FUZZ=ON -DRUNNER_TESTS=OFF -DRUNNER_BENCH=OFF "${launcher[@]}" > "$out.configure.log" 2>&1 ||
    { cat "$out.configure.log"; echo "fuzz: configure failed" >&2; exit 1; }
fi

targets=${FUZZ_TARGETS:-$(cd fuzz && ls *_fuzz.cpp 2> /dev/null | sed 's/\.cpp$//')}
[ -n "$targets" ] || { echo "fuzz: no targets"; exit 0; }
# The sweep goes first: it is the longest job.
[ "${FUZZ_SWEEP:-$([ -z "${FUZZ_TARGETS:-}" ] && echo 1)}" = 1 ] && targets="hostile_sweep $targets"
# shellcheck disable=SC2086
cmake --build "$out" -j "$jobs" --target $targets || { echo "fuzz: build failed" >&2; exit 1; }

# The targets run headless and never touch a real device.
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# The hostile sweep (tests/hostile_sweep): its figures per chunk, and the
# findings when there are any. The leak checker skips thread-local storage
# as in the test suite (Mesa's threads crash its scan at exit).
run_sweep() {
  local log=$out/hostile_sweep.log
  LSAN_OPTIONS=use_tls=0:$LSAN_OPTIONS MESA_SHADER_CACHE_DISABLE=true timeout --kill-after=30 3600 \
    "$out/fuzz/hostile_sweep" --gtest_filter='Chunks/HostileSweep.*' > "$log" 2>&1
  local rc=$?
  { if [ $rc -eq 0 ]; then echo "fuzz: hostile_sweep ok:"; else echo "fuzz: hostile_sweep FAILED (exit $rc), see $log:"; fi
    grep -E '^hostile sweep of ids' "$log"
    grep -A2 ': Failure$' "$log" | grep -vE ': Failure$|^Failed$|^--$'
  } > "$out/hostile_sweep.summary"
  return $rc
}

# Runs one target; its summary line goes to $out/$t.summary, followed by
# the end of its log when it found something.
run_target() {
  local t=$1
  [ "$t" = hostile_sweep ] && { run_sweep; return; }
  local bin=$out/fuzz/$t
  local work=$out/corpus/$t          # grows across runs; never committed
  local art=$out/artifacts/$t
  local log=$out/$t.log
  local summary=$out/$t.summary
  mkdir -p "$work" "$art"
  local seeds=()
  [ -d "fuzz/corpus/$t" ] && seeds=("fuzz/corpus/$t")
  # A target that is still running well past its time is stuck outside the
  # input loop (a hang in start-up): stop it and count it as a finding.
  timeout --kill-after=30 $((seconds + 120)) "$bin" -max_total_time="$seconds" -rss_limit_mb=2048 \
    -timeout=10 -print_final_stats=1 -artifact_prefix="$art/" "$work" "${seeds[@]}" > "$log" 2>&1
  local rc=$?
  local runs cov finding
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(grep -oE 'cov: [0-9]+' "$log" | tail -1)
  if [ $rc -eq 0 ]; then
    echo "fuzz: $t ok: ${runs:-?} runs in ${seconds}s, ${cov:-cov: ?}" > "$summary"
  else
    finding=$(grep -m1 -oE 'ERROR: [A-Za-z]+: [a-z -]*[a-z]|runtime error: .{0,80}' "$log" || true)
    [ $rc -ge 124 ] && [ -z "$finding" ] && finding="stuck (killed after $((seconds + 120))s)"
    { echo "fuzz: $t FAILED (exit $rc): ${finding:-see $log}; input kept in $art/"; tail -60 "$log"; } > "$summary"
  fi
  return $rc
}

parallel=${FUZZ_PARALLEL:-2}
running=0
for t in $targets; do
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  rm -f "$out/$t.summary"
  run_target "$t" &
  running=$((running + 1))
done
wait

# The summaries in the targets' order, whatever order they ended in.
failed=0
for t in $targets; do
  cat "$out/$t.summary" 2>/dev/null || echo "fuzz: $t FAILED: no result"
  grep -q '^fuzz: [^ ]* ok:' "$out/$t.summary" 2>/dev/null || failed=1
done
exit $failed
