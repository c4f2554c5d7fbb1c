#!/usr/bin/env bash
# Measures what ends from outside leave of a game's saves, on a real game
# built with build_game and run headless. In every step the game rewrites
# save.bin whole (200,000 bytes of the step's number, opened, rewritten and
# closed), rewrites kept.bin the same way (open all along), sets 30 INI
# settings to the step's number and appends a line "step n" to log.txt
# (open all along). Once its second step is done:
#
# - forced ends: it is sent SIGTERM, and SIGTERM again 0.05 to 0.2 s later
#   (the first request taken);
# - kills: it is sent SIGKILL 0.05 to 0.2 s later, and then a game that does
#   nothing is started in the same folder (the start finishes what the
#   killed run's journals record).
#
# Each save must then be whole (200,000 bytes of one step), the settings all
# of one step, the log's lines whole and in order, with nothing of the
# writers left beside them (no .vt- file, no journal). A step that ends
# before the second SIGTERM lets the first one's ordinary exit run; it is
# counted apart, and its files must be whole too.
#
#   scripts/save_end_rig.sh [-n FORCED_RUNS] [-k KILLS] [-b BUILD_DIR] [-r RUNNER]
#
# BUILD_DIR (default build/test) holds tools/build_game; RUNNER (default the
# build's runner) is the runner the games are packed with, so an older
# runner can be measured the same way. Prints one line per kind of end with
# its counts; exits 1 when any run left a file torn or a leftover.
set -euo pipefail

forced_runs=30
kills=20
build=build/test
runner=
while getopts "n:k:b:r:h" option; do
  case $option in
    n) forced_runs=$OPTARG ;;
    k) kills=$OPTARG ;;
    b) build=$OPTARG ;;
    r) runner=$OPTARG ;;
    *) sed -n '2,24p' "$0"; exit 2 ;;
  esac
done
build=$(cd "$build" && pwd)
runner=${runner:-$build/runner}
[ -x "$build/tools/build_game" ] || { echo "save_end_rig.sh: no $build/tools/build_game (build it first)" >&2; exit 2; }

work=$(mktemp -d --suffix=_save_end_rig)
trap 'rm -rf "$work"' EXIT

build_game() {
  local name=$1 json=$2
  mkdir -p "$work/$name.src"
  printf '%s\n' "$json" > "$work/$name.src/game.json"
  "$build/tools/build_game" --runner "$runner" "$work/$name.src" "$work/$name" > /dev/null
}

build_game saver '{
  "objects": {"obj_saver": {"events": {
    "create": ["n = 0; kept = file_bin_open(\"kept.bin\", 2); log = file_text_open_append(\"log.txt\"); ini_open(\"settings.ini\");"],
    "step": ["var f, i; n += 1; if (n == 3) { f = file_text_open_write(\"ready.txt\"); file_text_close(f); } f = file_bin_open(\"save.bin\", 1); file_bin_rewrite(f); for (i = 0; i < 200000; i += 1) file_bin_write_byte(f, n); file_bin_close(f); file_bin_rewrite(kept); for (i = 0; i < 200000; i += 1) file_bin_write_byte(kept, n); for (i = 0; i < 30; i += 1) ini_write_real(\"s\", \"k\" + string(i), n); file_text_write_string(log, \"step \" + string(n)); file_text_writeln(log);"]
  }}},
  "rooms": {"rm_main": {"instances": [{"object": "obj_saver"}]}}
}'
build_game idle '{
  "objects": {"obj_idle": {"events": {"create": ["n = 0;"]}}},
  "rooms": {"rm_main": {"instances": [{"object": "obj_idle"}]}}
}'

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy VANTREL_MAX_STEPS= ASAN_OPTIONS=detect_leaks=0
export XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config"

fresh_run_folder() {
  rm -rf "$work/run" "$XDG_STATE_HOME"
  mkdir -p "$work/run/tmp"
  cd "$work/run"
}

wait_for_file() {
  for _ in $(seq 3000); do [ -e "$1" ] && return 0; sleep 0.1; done
  return 1
}

wait_until_taken() {
  local bit=$((1 << ($2 - 1))) p
  for _ in $(seq 30000); do
    p=$(awk '/^ShdPnd/{print $2}' "/proc/$1/status" 2> /dev/null) || return 0
    [ -z "$p" ] || [ $((0x$p & bit)) -eq 0 ] && return 0
    sleep 0.01
  done
}

start_waited() {
  perl -e '$p = fork; if (!$p) { exec @ARGV; exit 127 }
    open(my $f, ">", "game.pid"); print $f $p; close $f; waitpid($p, 0); my $s = $?;
    open($f, ">", "ending.txt"); print $f ($s & 127 ? "signal " . ($s & 127) : "exit " . ($s >> 8)); close $f' "$@" &
}

# Prints what is wrong with the files of the run folder, one line each;
# nothing when every file stands as at the end of one whole step.
check_files() {
  python3 - "$XDG_STATE_HOME" <<'PY'
import os, re, sys
def save(name):
    try: b = open(name, 'rb').read()
    except FileNotFoundError: return print(name, 'absent')
    if len(b) != 200000 or b.count(b[:1]) != len(b) or b[0] == 0: print(name, 'torn:', len(b), 'bytes')
save('save.bin'); save('kept.bin')
t = open('settings.ini', 'rb').read().decode() if os.path.exists('settings.ini') else ''
values = re.findall(r'\nk\d+=([^\r\n]*)', '\n' + t)
if len(values) != 30 or len(set(values)) != 1: print('settings.ini of steps', sorted(set(values)), len(values), 'keys')
log = open('log.txt', 'rb').read().decode() if os.path.exists('log.txt') else ''
lines = ''.join('step %d\r\n' % n for n in range(1, log.count('\n') + 1))
if log != lines or not log: print('log.txt torn, ending', repr(log[-20:]))
left = [n for n in os.listdir('.') if n.startswith('.vt-')]
if os.path.isdir(sys.argv[1] + '/vantrel/journal'): left += os.listdir(sys.argv[1] + '/vantrel/journal')
if left: print('left:', left)
PY
}

delay() { python3 -c 'import random; print("%.3f" % random.uniform(0.05, 0.2))'; }

bad=0 forced=0 other=0
for run in $(seq "$forced_runs"); do
  fresh_run_folder
  TMPDIR="$work/run/tmp" start_waited "$work/saver" 2> err.txt
  wait_for_file ready.txt || echo "run $run: never ready" >&2
  pid=$(cat game.pid)
  kill -TERM $pid
  wait_until_taken $pid 15
  sleep "$(delay)"
  kill -TERM $pid 2> /dev/null || true
  wait
  if [ "$(cat ending.txt)" = "signal 15" ]; then forced=$((forced + 1)); else other=$((other + 1)); echo "forced end $run: $(cat ending.txt): $(cat err.txt)" >&2; fi
  wrong=$(check_files)
  if [ -n "$wrong" ]; then bad=$((bad + 1)); echo "forced end $run: $wrong" >&2; fi
  cd "$work"
done
echo "forced ends (SIGTERM twice) mid-save: $forced_runs runs, forced: $forced, other endings: $other;" \
     "runs with a file torn, of two steps or left over: $bad"

killed_bad=0
for run in $(seq "$kills"); do
  fresh_run_folder
  TMPDIR="$work/run/tmp" start_waited "$work/saver" 2> err.txt
  wait_for_file ready.txt || echo "kill $run: never ready" >&2
  pid=$(cat game.pid)
  sleep "$(delay)"
  kill -KILL $pid
  wait
  VANTREL_MAX_STEPS=1 TMPDIR="$work/run/tmp" "$work/idle" > /dev/null 2>&1 || echo "kill $run: the start failed" >&2
  wrong=$(check_files)
  if [ -n "$wrong" ]; then killed_bad=$((killed_bad + 1)); echo "kill $run: $wrong" >&2; fi
  cd "$work"
done
echo "SIGKILL mid-save, then a start: $kills runs; runs with a file torn, of two steps or left over: $killed_bad"

[ $bad -eq 0 ] && [ $killed_bad -eq 0 ]
