#!/usr/bin/env bash
# Soaks multiplayer games on the loopback address and counts the players that
# crashed. A game built with build_game is played by PLAYERS processes of the
# real runner at once, headless (offscreen video, dummy audio): the first
# creates a session that migrates, the others find and join it; every step
# each sends four guaranteed messages and one unguaranteed one to all, writes
# a shared value, reads all that came and lists the players, and every frame
# is drawn (shapes and text: its counts, the last message that came and a
# shared value). After SECONDS of play each prints what it sent and got and
# ends its game, leaving the session.
#
# Per round GAMES such games play at once, each on a UDP port of its own.
# With -k, the host of every game is killed (SIGKILL) that many milliseconds
# after its players were started, so the session migrates to a member. A
# player still running five minutes past its time counts as hung: it is
# killed and counted as crashed. With -z, one member of every game, picked
# afresh each round, is stopped (SIGSTOP) a second after the players were
# started and let go on (SIGCONT) that many milliseconds later, as a desktop
# does to a program it suspends. With -a, hostile peers attack every game
# while it plays (bench_hostile_peers, built with the benchmarks, run as
# root: it hears the loopback network with a raw socket): it learns the
# game from the members' searches, joins as an insider and, as the list
# says, replays the words players sent each other at their ports (from its
# own port and from the sender's, forged), sends junk and changed words,
# the longest datagrams, 10,000 joins a second with a valid cookie at the
# host, claims to host and puts players out, or answers searches falsely.
# Its counts go to hostile.txt in the game's folder, kept with a crash.
#
#   scripts/multiplayer_soak.sh [-n ROUNDS] [-g GAMES] [-p PLAYERS] [-s SECONDS] [-k KILL_MS]
#                               [-b BUILD_DIR] [-o] [-w BUSY_MS] [-v] [-c shared|cold|off]
#                               [-z STOP_MS] [-a ATTACKS]
#
#   -n  rounds (default 10)
#   -g  games at once per round (default 4)
#   -p  players per game (default 5)
#   -s  seconds each player plays once all have joined (default 8)
#   -k  kill each game's host this long after the start (default: never)
#   -b  the build folder holding runner and tools/build_game (default build/rel)
#   -o  offline: the same game, drawing and stepping, with no multiplayer at all
#   -w  milliseconds each step computes besides, as a busy game does (default 0)
#   -r  every member leaves its session and joins it again every this many
#       steps (default 0: never)
#   -z  stop one member of each game this long (default: never)
#   -a  hostile peers: "all" or a list of replay, junk, longest, joins,
#       insider and answers, joined by commas; the tool is
#       BUILD_DIR/bench/bench_hostile_peers unless HOSTILE_PEERS names
#       another (one from a newer tree can attack an older runner)
#   -v  print each player's last lines (what it sent and got)
#   -c  the GL driver's shader cache: "shared" (default, the user's), "cold"
#       (a fresh, empty one for each round, which its players fill at once)
#       or "off"
#
# What the environment holds reaches every player, so a caller can add a
# checking allocator: LD_PRELOAD=libc_malloc_debug.so.0
# GLIBC_TUNABLES=glibc.malloc.check=3 (since glibc 2.34 the setting alone
# checks nothing: the checks live in that library), and MALLOC_PERTURB_=N.
# SOAK_WRAP (e.g. "valgrind --error-exitcode=99") wraps the second player of
# each game; a valgrind there is given a suppression for the dynamic
# loader's own string compare, which reads whole words past the end of its
# copies of library paths (a known report that is none of the program's).
#
# A player counts as crashed when it ended by a signal (other than the host
# killed on purpose), or printed an allocator's complaint, a sanitizer report
# or a valgrind error. Core dumps are on (ulimit -c unlimited, written where
# the player runs). The folders of crashed players, with their standard
# error and any core, are kept under the folder named at the end; the rest is
# removed. Prints one line per round and a summary; exits 1 when any player
# crashed.
set -uo pipefail

rounds=10
games=4
players=5
seconds=8
kill_ms=
build=build/rel
offline=0
verbose=0
cache=shared
busy=0
rejoin=0
stop_ms=
attacks=
while getopts "n:g:p:s:k:b:ovc:w:r:z:a:h" option; do
  case $option in
    n) rounds=$OPTARG ;;
    g) games=$OPTARG ;;
    p) players=$OPTARG ;;
    s) seconds=$OPTARG ;;
    k) kill_ms=$OPTARG ;;
    b) build=$OPTARG ;;
    o) offline=1 ;;
    v) verbose=1 ;;
    c) cache=$OPTARG ;;
    w) busy=$OPTARG ;;
    r) rejoin=$OPTARG ;;
    z) stop_ms=$OPTARG ;;
    a) attacks=$OPTARG ;;
    *) sed -n '2,64p' "$0"; exit 2 ;;
  esac
done
case $cache in
  shared) ;;
  cold) export MESA_SHADER_CACHE_DIR ;;
  off) export MESA_SHADER_CACHE_DISABLE=true ;;
  *) echo "multiplayer_soak.sh: -c takes shared, cold or off" >&2; exit 2 ;;
esac
build=$(cd "$build" && pwd)
[ -x "$build/tools/build_game" ] || { echo "multiplayer_soak.sh: no $build/tools/build_game (build it first)" >&2; exit 2; }
hostile=${HOSTILE_PEERS:-$build/bench/bench_hostile_peers}
[ -z "$attacks" ] || [ -x "$hostile" ] || { echo "multiplayer_soak.sh: no $hostile (build it first)" >&2; exit 2; }

work=$(mktemp -d --suffix=_multiplayer_soak)
kept=$work/crashed
mkdir -p "$kept"
ulimit -c unlimited
cat > "$work/loader.supp" << 'EOF'
{
   loader-reads-words-past-its-strings
   Memcheck:Addr8
   fun:strncmp
   fun:is_dst
}
EOF

# The player's role, port, count and time come from its environment, so one
# game serves every player of every game.
mkdir -p "$work/src"
cat > "$work/src/game.json" << 'EOF'
{
  "objects": {"obj_player": {"events": {
    "create": ["online = environment_get_variable(\"SOAK_OFFLINE\") != \"1\"; port = environment_get_variable(\"SOAK_PORT\"); count = real(environment_get_variable(\"SOAK_PLAYERS\")); play = real(environment_get_variable(\"SOAK_SECONDS\")) * 1000; hosting = environment_get_variable(\"SOAK_ROLE\") == \"host\"; busy = real(environment_get_variable(\"SOAK_BUSY_MS\")); rejoin = real(environment_get_variable(\"SOAK_REJOIN_STEPS\")); rejoins = 0; sent = 0; got = 0; last = \"\"; steps = 0; joined = 1; if (online) { mplay_session_mode(true); if (hosting) { mplay_init_tcpip(\":\" + port); joined = mplay_session_create(\"soak\", 0, \"host\"); } else { mplay_init_tcpip(\"127.0.0.1:\" + port); joined = 0; tries = 0; while (!joined && tries < 60) { if (mplay_session_find() > 0) joined = mplay_session_join(0, \"member\"); else sleep(50); tries += 1; } } t = 0; while (joined && mplay_player_find() < count && t < 2000) { sleep(5); t += 1; } } show_debug_message(\"joined \" + string(joined) + \" players \" + string(mplay_player_find())); start = current_time;"],
    "step": ["steps += 1; if (busy > 0) { t0 = current_time; while (current_time - t0 < busy) {} } if (online && !hosting && rejoin > 0) if (steps mod rejoin == 0) { mplay_session_end(); joined = 0; tries = 0; while (!joined && tries < 20) { if (mplay_session_find() > 0) joined = mplay_session_join(0, \"member\"); else sleep(50); tries += 1; } rejoins += joined; } if (online) { repeat (4) { if (mplay_message_send_guaranteed(0, 1, \"message \" + string(sent) + \" of step \" + string(steps))) sent += 1; } mplay_message_send(0, 2, sent); mplay_data_write(steps mod 50, steps); while (mplay_message_receive(0)) { got += 1; last = mplay_message_value(); } listed = mplay_player_find(); if (listed > 1 && steps mod 10 == 0) mplay_message_send_guaranteed(mplay_player_id(1), 3, mplay_player_name(1)); } if (current_time - start > play) { show_debug_message(\"done steps \" + string(steps) + \" sent \" + string(sent) + \" got \" + string(got) + \" rejoined \" + string(rejoins) + \" in \" + string(mplay_session_status())); game_end(); }"],
    "draw": ["var i; draw_set_color(c_white); draw_text(10, 10, \"sent \" + string(sent) + \" got \" + string(got)); if (online) draw_text(10, 200, string_copy(string(last), 1, 80) + \" \" + string_copy(string(mplay_data_read(steps mod 50)), 1, 80)); for (i = 0; i < 20; i += 1) { draw_set_color(make_color_rgb(i * 12, 255 - i * 12, (steps * 3) mod 256)); draw_rectangle(20 + i * 14, 40, 30 + i * 14, 40 + (steps + i * 7) mod 100, false); draw_circle(160 + 100 * cos(steps / 20 + i), 160 + 60 * sin(steps / 15 + i), 6, false); }"]
  }}},
  "rooms": {"rm_main": {"width": 320, "height": 240, "speed": 60, "instances": [{"object": "obj_player"}]}}
}
EOF
"$build/tools/build_game" "$work/src" "$work/game" > /dev/null || { echo "multiplayer_soak.sh: build_game failed" >&2; exit 2; }

free_udp_port() {
  python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("", 0)); print(s.getsockname()[1])'
}

# Starts "$@" in the current folder through a waiter that writes the
# player's id to game.pid and, once it ended, how ("signal N" or "exit N")
# to ending.txt: a shell's status cannot tell a signal from an exit with
# 128 + N.
start_waited() {
  perl -e '$p = fork; if (!$p) { exec @ARGV; exit 127 }
    open(my $f, ">", "game.pid"); print $f $p; close $f; waitpid($p, 0); my $s = $?;
    open($f, ">", "ending.txt"); print $f ($s & 127 ? "signal " . ($s & 127) : "exit " . ($s >> 8)); close $f' "$@" \
    > out.txt 2> err.txt &
}

# Starts one player of a game in its folder.
start_player() {
  local folder=$1 role=$2 port=$3 wrap=()
  mkdir -p "$folder/tmp" "$folder/config"
  cd "$folder"
  if [ "$role" = second ] && [ -n "${SOAK_WRAP:-}" ]; then
    read -r -a wrap <<< "$SOAK_WRAP"
    [[ ${wrap[0]} == *valgrind ]] && wrap+=(--suppressions="$work/loader.supp")
  fi
  [ "$role" = host ] || role=member
  SOAK_ROLE=$role SOAK_PORT=$port SOAK_PLAYERS=$players SOAK_SECONDS=$seconds SOAK_OFFLINE=$offline SOAK_BUSY_MS=$busy SOAK_REJOIN_STEPS=$rejoin \
    TMPDIR="$folder/tmp" XDG_CONFIG_HOME="$folder/config" VANTREL_MESSAGES=stderr VANTREL_MAX_STEPS= \
    SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy start_waited "${wrap[@]}" "$work/game"
  cd "$work"
}

# Waits for every player of the round to end; one still running past the
# deadline is marked hung and killed. The round's attackers end with it.
wait_for_players() {
  local deadline=$((SECONDS + seconds + 300)) folder
  for folder in "$work"/round/g*/p*; do
    while [ ! -e "$folder/ending.txt" ] && [ $SECONDS -lt $deadline ]; do sleep 0.5; done
    if [ ! -e "$folder/ending.txt" ]; then
      touch "$folder/hung"
      kill -KILL "$(cat "$folder/game.pid")" 2> /dev/null || true
    fi
  done
  [ ${#attackers[@]} -eq 0 ] || kill "${attackers[@]}" 2> /dev/null
  wait
}

# What a player's ending and standard error say: "crash: why" or nothing.
crash_of() {
  local folder=$1 killed=$2 ending
  ending=$(cat "$folder/ending.txt" 2> /dev/null || echo "no ending")
  if [ -e "$folder/hung" ]; then
    echo "crash: hung past its time, killed"
  elif [[ $ending == signal* ]] && ! { [ "$killed" = 1 ] && [ "$ending" = "signal 9" ]; }; then
    echo "crash: $ending"
  elif grep -qE 'corrupted|free\(\)|malloc\(\)|double free|munmap_chunk|malloc_consolidate|Sanitizer|Invalid (read|write|free)|ERROR SUMMARY: [1-9]' "$folder/err.txt"; then
    echo "crash: $(grep -m1 -E 'corrupted|free\(\)|malloc\(\)|double free|munmap_chunk|malloc_consolidate|Sanitizer|Invalid (read|write|free)|ERROR SUMMARY' "$folder/err.txt")"
  elif [ "$ending" != "exit 0" ] && ! { [ "$killed" = 1 ] && [ "$ending" = "signal 9" ]; }; then
    echo "odd: $ending"
  fi
}

total=0 crashed=0 odd=0 unfinished=0
for round in $(seq "$rounds"); do
  rm -rf "$work/round"
  mkdir -p "$work/round"
  [ "$cache" = cold ] && MESA_SHADER_CACHE_DIR=$work/round/shader_cache
  ports=()
  for g in $(seq "$games"); do
    ports+=("$(free_udp_port)")
    # The host first; the members search until it answers.
    start_player "$work/round/g$g/p1" host "${ports[-1]}"
  done
  sleep 0.3
  attackers=()
  if [ -n "$attacks" ]; then
    for g in $(seq "$games"); do
      "$hostile" "${ports[$((g - 1))]}" $((seconds + 60)) "$attacks" > "$work/round/g$g/hostile.txt" 2>&1 &
      attackers+=($!)
    done
  fi
  for g in $(seq "$games"); do
    for p in $(seq 2 "$players"); do
      role=member
      [ "$p" = 2 ] && role=second
      start_player "$work/round/g$g/p$p" $role "${ports[$((g - 1))]}"
    done
  done
  if [ -n "$kill_ms" ]; then
    sleep "$(awk -v ms="$kill_ms" 'BEGIN { print ms / 1000 }')"
    for g in $(seq "$games"); do
      kill -KILL "$(cat "$work/round/g$g/p1/game.pid")" 2> /dev/null || true
    done
  fi
  if [ -n "$stop_ms" ] && [ "$players" -gt 1 ]; then
    sleep 1
    stopped=()
    for g in $(seq "$games"); do
      stopped+=("$(cat "$work/round/g$g/p$((2 + RANDOM % (players - 1)))/game.pid" 2> /dev/null)")
    done
    kill -STOP "${stopped[@]}" 2> /dev/null || true
    sleep "$(awk -v ms="$stop_ms" 'BEGIN { print ms / 1000 }')"
    kill -CONT "${stopped[@]}" 2> /dev/null || true
  fi
  wait_for_players
  round_crashed=0
  for g in $(seq "$games"); do
    for p in $(seq "$players"); do
      folder=$work/round/g$g/p$p
      killed=0
      [ -n "$kill_ms" ] && [ "$p" = 1 ] && killed=1
      total=$((total + 1))
      what=$(crash_of "$folder" $killed)
      if [[ $what == crash:* ]]; then
        crashed=$((crashed + 1))
        round_crashed=$((round_crashed + 1))
        echo "round $round game $g player $p: ${what#crash: }" >&2
        mkdir -p "$kept/r${round}g${g}p$p"
        cp -r "$folder/." "$kept/r${round}g${g}p$p/"
        cp "$work/round/g$g/hostile.txt" "$kept/r${round}g${g}p$p/" 2> /dev/null
      elif [[ $what == odd:* ]]; then
        odd=$((odd + 1))
        echo "round $round game $g player $p: ${what#odd: }: $(tail -n 2 "$folder/err.txt" | tr '\n' ' ')" >&2
      fi
      [ $verbose = 1 ] && echo "  game $g player $p: $(cat "$folder/ending.txt"): $(grep -E '^(joined|done)' "$folder/err.txt" | tr '\n' ' ')"
      [ "$killed" = 1 ] || grep -q '^done steps' "$folder/err.txt" || unfinished=$((unfinished + 1))
    done
  done
  if [ -n "$attacks" ] && [ $verbose = 1 ]; then
    for g in $(seq "$games"); do echo "  game $g: $(tr '\n' ' ' < "$work/round/g$g/hostile.txt")"; done
  fi
  echo "round $round: $((games * players)) players, crashed $round_crashed"
done
if [ $crashed -eq 0 ]; then
  rm -rf "$work"
  kept=none
else
  rm -rf "$work/round" "$work/src"
fi
echo "players: $total; crashed: $crashed; other abnormal endings: $odd; never said done: $unfinished; kept: $kept"
[ $crashed -eq 0 ]
