#!/usr/bin/env bash
# Lists the engine's free functions of external linkage that no other object
# of a built tree needs: functions only their own file calls, which belong
# in that file alone (static, or its unnamed namespace) and not in a header.
#
#   count_own_file_functions.sh BUILD    prints "source<TAB>function" for
#                                        each, then "own-file N"
#
# BUILD is a configured and built tree. Every object under it counts as a
# user (the engine's layers, tests, tools, fuzz targets, and benchmarks when
# the tree builds them), so run it on a tree that builds all of them for a
# full answer. Read are the strong definitions in text sections of the layer
# objects (BUILD/CMakeFiles/rt_*.dir); a function is a user's when any
# object names it undefined or weak. Member functions are left out: their
# linkage is their class's. By the code's naming, a qualifier starting with
# a capital is a class, one starting in lower case a namespace. The image
# decoder compiled from its single-header library keeps its own linkage.
set -euo pipefail
build=${1:?usage: count_own_file_functions.sh BUILD}
[ -d "$build/CMakeFiles" ] || { echo "count_own_file_functions.sh: $build is not a build tree" >&2; exit 2; }

objects=$(find "$build" -name '*.o' | sort)
# A here-string, not a pipe: grep -q stops at the first match, and under
# pipefail the writer it leaves behind would die of SIGPIPE and fail the test.
grep -q '/rt_[a-z]*\.dir/' <<< "$objects" ||
  { echo "count_own_file_functions.sh: no engine objects under $build (build it first)" >&2; exit 2; }

# "object type symbol" for every symbol of every object, from one nm run per
# object batch; then the definitions no object needs.
printf '%s\n' "$objects" | xargs nm -P -A 2>/dev/null | awk '
  { object = $1; sub(/:$/, "", object); sub(/\[.*\]$/, "", object) }
  $3 ~ /^[Uwv]$/ { needed[$2] = 1; next }
  $3 == "T" && object ~ /\/rt_[a-z]+\.dir\// { defined[$2] = object }
  END { for (s in defined) if (!(s in needed)) print defined[s] "\t" s }' |
  sed 's|^.*/rt_[a-z]*\.dir/||; s|\.o\t|\t|' |
  grep -v -e '^platform/images/stb_image_impl\.cpp' -e $'\tmain$' |
  { if command -v c++filt >/dev/null; then c++filt; else cat; fi; } |
  awk -F'\t' '
    { name = $2; sub(/\(.*/, "", name); sub(/\[abi:[^]]*\]/, "", name)
      if (name ~ /::/) { qualifier = name; sub(/::[^:]*$/, "", qualifier); sub(/.*::/, "", qualifier)
                         if (qualifier ~ /^[A-Z]/) next }
      print }' |
  sort | awk '{ print } END { printf "own-file %d\n", NR }'
