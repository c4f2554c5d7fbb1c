#!/usr/bin/env bash
# Runs the tests a ctest regex selects again and again while busy processes
# keep every core loaded, and prints how many runs passed and failed, with
# the load average seen. For tests that wait on links, servers or X: they
# must pass with every core busy.
#
#   scripts/repeat_under_load.sh [-n RUNS] [-b BUILD_DIR] [-l BUSY] [-j JOBS] REGEX
#
#   -n  runs (default 20)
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
while getopts "n:b:l:j:h" option; do
  case $option in
    n) runs=$OPTARG ;;
    b) build=$OPTARG ;;
    l) busy=$OPTARG ;;
    j) jobs=$OPTARG ;;
    *) sed -n '2,14p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -ne 1 ]; then
  sed -n '2,14p' "$0"
  exit 2
fi
regex=$1
build=$(cd "$build" && pwd)
logs=$(mktemp -d "${TMPDIR:-/tmp}/repeat_under_load.XXXXXX")

# The load: plain busy loops in a process group of their own, so that one
# signal to that group ends all of them, whatever way this script ends.
load_group=
stop_load() {
  if [ -n "$load_group" ]; then
    kill -TERM -- "-$load_group" 2>/dev/null || true
    wait "$load_group" 2>/dev/null || true
    load_group=
  fi
}
trap stop_load EXIT
trap 'exit 130' INT TERM
setsid bash -c '
  for ((i = 0; i < $1; ++i)); do (while :; do :; done) & done
  wait' _ "$busy" &
load_group=$!
sleep 2  # the busy loops start, and the load average begins to rise

passed=0
failed=0
highest=0
for ((run = 1; run <= runs; ++run)); do
  log="$logs/run-$run.log"
  if (cd "$build" && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
        ctest -R "$regex" -j "$jobs" --timeout 900 --output-on-failure >"$log" 2>&1) &&
     ! grep -q "No tests were found" "$log"; then
    passed=$((passed + 1))
    rm -f "$log"
    outcome=pass
  else
    failed=$((failed + 1))
    outcome="FAIL ($log)"
  fi
  load=$(cut -d' ' -f1 /proc/loadavg)
  highest=$(awk -v a="$load" -v b="$highest" 'BEGIN { print (a > b ? a : b) }')
  printf 'run %d/%d: %s, load average %s\n' "$run" "$runs" "$outcome" "$load"
  if [ "$outcome" != pass ]; then
    grep -E "^\s*[0-9]+ - |Failed|\*\*\*" "$log" | head -20 || true
  fi
done
stop_load

tests=$(cd "$build" && ctest -R "$regex" -N | sed -n 's/^Total Tests: //p')
printf '%s: %d runs of %s ctest tests, %d passed, %d failed; %d busy processes on %d cores, load average up to %s\n' \
  "$regex" "$runs" "$tests" "$passed" "$failed" "$busy" "$(nproc)" "$highest"
if [ "$failed" -eq 0 ]; then
  rmdir "$logs" 2>/dev/null || true
else
  echo "logs of the failed runs: $logs"
fi
[ "$failed" -eq 0 ]
