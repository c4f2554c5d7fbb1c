#!/usr/bin/env bash
# Measures what ends from outside leave behind, on a real game built with
# build_game and run headless:
#
# - forced ends in the middle of a step's writes: a game rewrites every.txt
#   in each step (200,000 pieces, then "END n", then a close) over the
#   whole one a previous run left ("END 0"); once its first step has begun
#   it is sent SIGTERM with a grace of 50 ms, which its step outlasts (a
#   second request would only count once the game had seen the first, at
#   the end of the step).
#   every.txt must then be absent or whole (200,000 pieces and its END line),
#   with no partial file beside it, and the game must have died by SIGTERM
#   (not exited with status 143);
# - the terminal window closed: the game is typed into an interactive bash on
#   a fresh pseudo-terminal, in the foreground and as a background job, and
#   the window is closed (the master side closed): bash passes the hang-up
#   on to its jobs and the kernel sends its own. Each close must end the game
#   through its ordinary exit: Game End run, status 0, no temporary folder.
#   These runs are the ClosedTerminal test of the start-up suite, repeated
#   (each repetition closes the terminal twice, once per kind of job).
#
#   scripts/forced_end_rig.sh [-n FORCED_RUNS] [-t TERMINAL_CLOSES] [-b BUILD_DIR]
#
# BUILD_DIR (default build/test) holds the built runner, tools/build_game and
# tests/tests_program.
# Prints one line per kind of run with its counts; exits 1 when any run left
# a torn file, a leftover or a wrong ending.
set -euo pipefail

forced_runs=50
terminal_runs=10
build=build/test
while getopts "n:t:b:h" option; do
  case $option in
    n) forced_runs=$OPTARG ;;
    t) terminal_runs=$OPTARG ;;
    b) build=$OPTARG ;;
    *) sed -n '2,25p' "$0"; exit 2 ;;
  esac
done
build=$(cd "$build" && pwd)
[ -x "$build/tools/build_game" ] || { echo "forced_end_rig.sh: no $build/tools/build_game (build it first)" >&2; exit 2; }

work=$(mktemp -d --suffix=_forced_end_rig)
trap 'rm -rf "$work"' EXIT

# Writes a game folder and builds it into $work/NAME.
build_game() {
  local name=$1 json=$2
  mkdir -p "$work/$name.src"
  printf '%s\n' "$json" > "$work/$name.src/game.json"
  "$build/tools/build_game" "$work/$name.src" "$work/$name" > /dev/null
}

build_game rewriter '{
  "objects": {"obj_writer": {"events": {
    "create": ["n = 0;"],
    "step": ["var f, i; n += 1; if (n == 1) { f = file_text_open_write(\"ready.txt\"); file_text_close(f); } f = file_text_open_write(\"every.txt\"); for (i = 0; i < 200000; i += 1) file_text_write_string(f, \"piece \"); file_text_write_string(f, \"END \" + string(n)); file_text_close(f);"]
  }}},
  "rooms": {"rm_main": {"instances": [{"object": "obj_writer"}]}}
}'

# A fresh folder for one run, with its own TMPDIR.
fresh_run_folder() {
  rm -rf "$work/run"
  mkdir -p "$work/run/tmp"
  cd "$work/run"
}

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy VANTREL_MAX_STEPS= ASAN_OPTIONS=detect_leaks=0

wait_for_file() {
  for _ in $(seq 3000); do [ -e "$1" ] && return 0; sleep 0.1; done
  return 1
}

# Starts "$@" through a waiter that writes the child's id to game.pid and,
# once it has ended, how it ended to ending.txt ("signal N" or "exit N"): a
# shell's status cannot tell a death by SIGTERM from an exit with 143.
start_waited() {
  perl -e '$p = fork; if (!$p) { exec @ARGV; exit 127 }
    open(my $f, ">", "game.pid"); print $f $p; close $f; waitpid($p, 0); my $s = $?;
    open($f, ">", "ending.txt"); print $f ($s & 127 ? "signal " . ($s & 127) : "exit " . ($s >> 8)); close $f' "$@" &
}

printf 'piece %.0s' $(seq 200000) > "$work/pieces.txt"
torn=0 whole=0 absent=0 by_signal=0 by_exit=0 by_status=0 left=0
for run in $(seq "$forced_runs"); do
  fresh_run_folder
  { cat "$work/pieces.txt"; printf 'END 0'; } > every.txt
  TMPDIR="$work/run/tmp" VANTREL_GRACE_MS=50 start_waited "$work/rewriter" 2> err.txt
  wait_for_file ready.txt || echo "run $run: never ready" >&2
  pid=$(cat game.pid)
  kill -TERM $pid
  wait
  # Forced, the game dies by SIGTERM; a step that ended within the grace
  # lets the ordinary exit run (status 0); anything else (an exit with 143)
  # is wrong.
  case "$(cat ending.txt)" in
    "signal 15") by_signal=$((by_signal + 1)) ;;
    "exit 0") by_exit=$((by_exit + 1)); echo "run $run: ordinary exit: $(cat err.txt)" >&2 ;;
    *) by_status=$((by_status + 1)); echo "run $run: $(cat ending.txt)" >&2 ;;
  esac
  if [ ! -e every.txt ]; then
    absent=$((absent + 1))
  elif { cat "$work/pieces.txt"; printf 'END %s' "$(tail -c 20 every.txt | sed 's/.*END //')"; } | cmp -s - every.txt; then
    whole=$((whole + 1))
  else
    torn=$((torn + 1))
    echo "run $run: every.txt torn ($(wc -c < every.txt) bytes)" >&2
  fi
  if ls -A | grep -q '^\.vt-part-' || [ -n "$(ls -A tmp)" ]; then left=$((left + 1)); fi
  cd "$work"
done
echo "forced ends in the middle of a step's writes: $forced_runs; files torn: $torn (whole: $whole, absent: $absent);" \
     "forced, dying by SIGTERM: $by_signal; ordinary exit (the step ended first): $by_exit; other endings: $by_status;" \
     "runs that left partial files or a temporary folder: $left"

# Each repetition of the test closes the terminal twice; a failed close
# prints how the game ended ("ended by signal N", "exited N") in the log.
repeats=$(((terminal_runs + 1) / 2))
closes=$((repeats * 2))
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=true \
  "$build/tests/tests_program" --gtest_filter='ClosedTerminal.*' --gtest_repeat=$repeats > "$work/terminal.log" 2>&1 || true
passed=$(grep -c '^\[       OK \] ClosedTerminal' "$work/terminal.log" || true)
echo "terminal window closed from an interactive bash: $closes closes ($repeats foreground, $repeats background);" \
     "repetitions with both ends ordinary (Game End run, status 0, no temporary folder): $passed of $repeats"
if [ "$passed" -ne "$repeats" ]; then
  grep -E 'ended by signal|exited [0-9]|Failure|job$' "$work/terminal.log" >&2 || true
fi

[ $torn -eq 0 ] && [ $by_status -eq 0 ] && [ $left -eq 0 ] && [ "$passed" -eq "$repeats" ]
