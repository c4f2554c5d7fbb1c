#!/usr/bin/env bash
# Counts the engine's process-wide mutable variables from its object files,
# so the figure can be measured again after any change: namespace-scope
# variables (a class's static members among them) and function-local
# statics, each as one symbol of a writable data section.
#
#   count_state.sh BUILD            prints "namespace N" and "local-static N"
#   count_state.sh BUILD --list     prints every variable first, as
#                                   "kind<TAB>source<TAB>name"
#
# BUILD is a configured and built tree; the objects read are those of the
# engine's layer libraries (BUILD/CMakeFiles/rt_*.dir), not the tests, tools,
# benchmarks or fuzz targets. A symbol counts when nm puts it in .bss or
# .data (or their thread-local forms), not in .data.rel.ro, since the
# program can change it; left out are what the compiler makes (guard
# variables, type records, sanitizer and unwinding data) and constants that
# need a run-time initialiser, which the code names kSomething. A mangled
# name that starts with _ZZ is a function-local static; every other name is
# a namespace-scope variable.
set -euo pipefail
build=${1:?usage: count_state.sh BUILD [--list]}
list=${2:-}
[ -d "$build/CMakeFiles" ] || { echo "count_state.sh: $build is not a build tree" >&2; exit 2; }

objects=$(find "$build"/CMakeFiles -path '*/rt_*.dir/*' -name '*.o' | sort)
[ -n "$objects" ] || { echo "count_state.sh: no engine objects under $build (build it first)" >&2; exit 2; }

# One nm run over every object; "Symbols from FILE:" starts each object's
# table. A variable the optimiser split into its fields (NAME.0, NAME.1)
# is one variable, and so is one that every object including a header
# defines (a static of an inline function): a name of global binding
# counts once for the whole engine, one of local binding once per object.
rows=$(
  printf '%s\n' "$objects" | xargs nm --format=sysv 2>/dev/null | awk -F'|' -v root="$build/CMakeFiles/" '
    function trim(s) { gsub(/^[ \t]+|[ \t]+$/, "", s); return s }
    /^Symbols from / { object = $0; sub(/^Symbols from /, "", object); sub(/:$/, "", object)
                       sub(root, "", object); sub(/^rt_[a-z]+\.dir\//, "", object); sub(/\.o$/, "", object); next }
    NF >= 7 {
      name = trim($1); class = trim($3); section = trim($7)
      if (class !~ /^[bBdDVu]$/) next
      if (section !~ /^\.(bss|data|tbss|tdata)/ || section ~ /^\.data\.rel\.ro/) next
      if (name ~ /^(_ZGV|_ZT[VIS]|_ZStL8__ioinit|__unnamed_|__asan|___asan|__odr_asan|__sancov|__ubsan|DW\.ref|\.)/) next
      sub(/\.[0-9]+$/, "", name)
      key = class ~ /^[bd]$/ ? object " " name : name
      if (key in seen) next
      seen[key] = 1
      kind = name ~ /^_ZZ/ ? "local-static" : "namespace"
      print kind "\t" object "\t" name
    }'
)

# Demangled, the last part of a name is the variable itself: kSomething is a
# constant by the code's naming.
demangled=$(printf '%s\n' "$rows" | c++filt | awk -F'\t' 'NF == 3 {
  n = $3; sub(/.*::/, "", n)
  if (n ~ /^k[A-Z]/) next
  print }')

if [ "$list" = "--list" ]; then printf '%s\n' "$demangled"; fi
printf '%s\n' "$demangled" | awk -F'\t' '
  NF == 3 { count[$1]++ }
  END { printf "namespace %d\nlocal-static %d\n", count["namespace"] + 0, count["local-static"] + 0 }'
