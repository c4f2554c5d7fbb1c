#!/usr/bin/env bash
# Runs the tests a ctest regex selects again and again while busy processes
# keep every core loaded, and prints how many runs passed and failed, with
# the load average seen. For tests that wait on links, servers or X: they
# must pass with every core busy.
#
#   scripts/repeat_under_load.sh [-n RUNS] [-p PARALLEL] [-b BUILD_DIR] [-l BUSY] [-j JOBS] REGEX
#
#   -n  runs (default 20)
#   -p  runs at once (default 1); they add to the load
#   -b  the build folder with the tests (default build/test)
#   -l  busy processes (default twice the cores)
#   -j  ctest's parallel jobs within a run (default 1)
#
# The log of each failed run is kept in the folder it names at the end.
set -euo pipefail

runs=20
build=build/test
busy=$(( 2 * $(nproc) ))
jobs=1
parallel=1
while getopts "n:p:b:l:j:h" option; do
  case $option in
    n) runs=$OPTARG ;;
    p) parallel=$OPTARG ;;
    b) build=$OPTARG ;;
    l) busy=$OPTARG ;;
    j) jobs=$OPTARG ;;
    *) sed -n '2,15p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -ne 1 ]; then
  sed -n '2,15p' "$0"
  exit 2
fi
regex=$1
build=$(cd "$build" && pwd)
logs=$(mktemp -d --suffix=_repeat_under_load)

# The load: plain busy loops in a process group of their own; each run of
# ctest has one too, so that one signal to each group ends all of them,
# whatever way this script ends.
load_group=
declare -A running=()  # the runs going on, by number: their groups
stop_all() {
  for group in $load_group "${running[@]}"; do
    kill -TERM -- "-$group" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  load_group=
  running=()
}
trap stop_all EXIT
trap 'exit 130' INT TERM
setsid bash -c '
  for ((i = 0; i < $1; ++i)); do (while :; do :; done) & done
  wait' _ "$busy" &
load_group=$!
sleep 2  # the busy loops start, and the load average begins to rise

# One run: its outcome goes to the file run-N.outcome beside its log.
run_once() {
  local run=$1 log="$logs/run-$1.log"
  if (cd "$build" && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
        ctest -R "$regex" -j "$jobs" --timeout 900 --output-on-failure >"$log" 2>&1) &&
     ! grep -q "No tests were found" "$log"; then
    echo pass >"$logs/run-$run.outcome"
  else
    echo fail >"$logs/run-$run.outcome"
  fi
}

passed=0
failed=0
highest=0
report() {
  local run=$1 load
  load=$(cut -d' ' -f1 /proc/loadavg)
  highest=$(awk -v a="$load" -v b="$highest" 'BEGIN { print (a > b ? a : b) }')
  if [ "$(cat "$logs/run-$run.outcome")" = pass ]; then
    passed=$((passed + 1))
    rm -f "$logs/run-$run.log"
    printf 'run %d/%d: pass, load average %s\n' "$run" "$runs" "$load"
  else
    failed=$((failed + 1))
    printf 'run %d/%d: FAIL (%s), load average %s\n' "$run" "$runs" "$logs/run-$run.log" "$load"
    grep -E "^\s*[0-9]+ - |Failure|\*\*\*" "$logs/run-$run.log" | head -20 || true
  fi
  rm -f "$logs/run-$run.outcome"
}

# Up to PARALLEL runs at once; each is reported when it ends.
export logs build regex jobs
next=1
while [ "$next" -le "$runs" ] || [ "${#running[@]}" -gt 0 ]; do
  while [ "$next" -le "$runs" ] && [ "${#running[@]}" -lt "$parallel" ]; do
    setsid bash -c "$(declare -f run_once); run_once $next" &
    running[$next]=$!
    next=$((next + 1))
  done
  sleep 1
  for run in "${!running[@]}"; do
    if [ -e "$logs/run-$run.outcome" ] && ! kill -0 "${running[$run]}" 2>/dev/null; then
      wait "${running[$run]}" 2>/dev/null || true
      unset "running[$run]"
      report "$run"
    fi
  done
done
stop_all

tests=$(cd "$build" && ctest -R "$regex" -N | sed -n 's/^Total Tests: //p')
printf '%s: %d runs (%d at once) of %s ctest tests, %d passed, %d failed; %d busy processes on %d cores, load average up to %s\n' \
  "$regex" "$runs" "$parallel" "$tests" "$passed" "$failed" "$busy" "$(nproc)" "$highest"
if [ "$failed" -eq 0 ]; then
  rmdir "$logs" 2>/dev/null || true
else
  echo "logs of the failed runs: $logs"
fi
[ "$failed" -eq 0 ]
