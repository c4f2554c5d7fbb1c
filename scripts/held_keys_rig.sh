#!/usr/bin/env bash
# Holds keys and mouse buttons on a private X server while the game cannot
# take them: space held half a second, the left button a tenth of a second,
# A with B pressed together as space is let go, and space let go while it
# auto-repeats, each during a step that is busy, then as often while the
# game is stopped (SIGSTOP); prints how many the game saw held for a step
# (keyboard_check, mouse_check_button) rather than as a tap, how many chords
# it saw pressed together, and how many releases it saw in the step after
# the busy one. It runs the end-to-end tests that do this under ctest a few
# times, with more holds.
#
#   scripts/held_keys_rig.sh [-n HOLDS] [-b BUILD_DIR] [-t TEST]
#
#   -n  holds made in each way (default 20)
#   -b  the build folder with the tests (default build/test)
#   -t  only the tests whose name matches this gtest pattern (default all)
#
# Needs Xvfb and xdotool (scripts/install-deps.sh).
set -euo pipefail

holds=20
build=build/test
tests='*'
while getopts "n:b:t:h" option; do
  case $option in
    n) holds=$OPTARG ;;
    b) build=$OPTARG ;;
    t) tests=$OPTARG ;;
    *) sed -n '2,17p' "$0"; exit 2 ;;
  esac
done

HELD_KEYS_ROUNDS=$holds SDL_AUDIODRIVER=dummy CI=1 \
  "$build/tests/tests_e2e" --gtest_filter="HeldKeys.$tests" | grep -E 'seen held|seen together|seen let go|^\[ *(OK|FAILED) *\]'
