#!/usr/bin/env bash
# Counts single tests after a ctest run in which each GoogleTest suite ran as
# one process: prints "total failed skipped", then the skipped tests, one per
# line. A suite's counts come from the XML report it wrote to
# BUILD/test-reports/; a test that is no suite (a script, or a suite that
# crashed before writing its report) counts as one. A suite that failed
# although every test in it passed (a leak found at exit) counts one failure.
#
#   count_tests.sh BUILD CTEST_LOG
set -uo pipefail
build=$1
log=$2
reports=$build/test-reports

failed_names=$(sed -n '/^The following tests FAILED:/,/^$/p' "$log" |
  sed -nE 's/^[[:space:]]*[0-9]+ - (.*) \([^)]*\)$/\1/p')
not_run=$(sed -n '/^The following tests did not run:/,/^$/p' "$log" |
  sed -nE 's/^[[:space:]]*[0-9]+ - (.*) \([^)]*\)$/\1/p')

report_of() {
  local name=$1 prefix rest
  prefix=${name%%/*}
  rest=${name#*/}
  echo "$reports/$prefix.$(sed 's/[^A-Za-z0-9_.]/_/g' <<< "$rest").xml"
}

total=0 failed=0 skipped=0 skipped_list=""
while IFS= read -r name; do
  [ -n "$name" ] || continue
  report=$(report_of "$name")
  suite_failed=0
  grep -qxF "$name" <<< "$failed_names" && suite_failed=1
  if [[ $name == */* ]] && [ -f "$report" ]; then
    read -r t f s < <(grep '<testsuite ' "$report" |
      sed -E 's/.* tests="([0-9]+)" failures="([0-9]+)" disabled="[0-9]+" skipped="([0-9]+)" errors="([0-9]+)".*/\1 \2 \3 \4/' |
      awk '{t += $1; f += $2 + $4; s += $3} END {print t + 0, f + 0, s + 0}')
    [ "$suite_failed" = 1 ] && [ "$f" -eq 0 ] && f=1
    total=$((total + t)) failed=$((failed + f)) skipped=$((skipped + s))
    [ "$s" -gt 0 ] && skipped_list+=$(grep -B0 '<skipped' -B1 "$report" | sed -nE 's/.*<testcase name="([^"]*)".*classname="([^"]*)".*/\2.\1/p')$'\n'
  else
    total=$((total + 1))
    if grep -qxF "$name" <<< "$not_run"; then
      skipped=$((skipped + 1))
      skipped_list+="$name"$'\n'
    else
      failed=$((failed + suite_failed))
    fi
  fi
done < <(cd "$build" && ctest -N | sed -nE 's/^ *Test +#[0-9]+: (.*)$/\1/p')
echo "$total $failed $skipped"
printf '%s' "$skipped_list"
