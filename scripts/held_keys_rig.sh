#!/usr/bin/env bash
# Holds keys on a private X server while the game cannot take them: space
# held half a second during a step that is busy, then as often while the
# game is stopped (SIGSTOP), and prints how many the game saw held for a
# step (keyboard_check) rather than as a tap. It runs the end-to-end test
# that does this a few times under ctest, with more keys.
#
#   scripts/held_keys_rig.sh [-n KEYS] [-b BUILD_DIR]
#
#   -n  keys held in each way (default 20)
#   -b  the build folder with the tests (default build/test)
#
# Needs Xvfb and xdotool (scripts/install-deps.sh).
set -euo pipefail

keys=20
build=build/test
while getopts "n:b:h" option; do
  case $option in
    n) keys=$OPTARG ;;
    b) build=$OPTARG ;;
    *) sed -n '2,12p' "$0"; exit 2 ;;
  esac
done

HELD_KEYS_ROUNDS=$keys SDL_AUDIODRIVER=dummy CI=1 \
  "$build/tests/tests_e2e" --gtest_filter='HeldKeys.*' | grep -E 'seen held|^\[ *(OK|FAILED) *\]'
