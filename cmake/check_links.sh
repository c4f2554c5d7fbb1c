#!/usr/bin/env bash
# Fails when a layer's library needs a symbol that no library of its own or a
# lower layer defines but a library of its rank or above does: a call that
# runs upward, or across to a peer, however its declaration got there.
# Usage: check_links.sh NM RANK:LAYER:LIBRARY...
# Symbols no layer defines (the C++ library, SDL, ...) are not the check's.
#
# Only a strong definition makes a library the definer of a symbol. A weak one
# (W, V: a default that any strong definition replaces at the link) and a
# weak reference (w, v: taken when something else defines it) are needs like
# an undefined symbol (U): a layer that weakly defines or weakly refers to a
# function only a higher layer defines strongly still calls upward.
set -euo pipefail
nm_tool=$1
shift
listing=$(mktemp)
trap 'rm -f "$listing"' EXIT
for layer_arg in "$@"; do
  rank=${layer_arg%%:*}
  rest=${layer_arg#*:}
  layer=${rest%%:*}
  library=${rest#*:}
  # Portable format: "name type [value size]"; a member's header line has
  # no type and is skipped.
  "$nm_tool" -P -g "$library" 2>/dev/null |
    awk -v rank="$rank" -v layer="$layer" 'NF >= 2 && $2 ~ /^[A-Za-z]$/ {
      print rank, layer, ($2 ~ /^[UwvWV]$/ ? "needs" : "defines"), $1 }' >>"$listing"
done
awk '
  $3 == "defines" {
    if (!($4 in lowest) || $1 < lowest[$4]) lowest[$4] = $1
    defined_in[$4 SUBSEP $2] = 1
    if (!($4 in definer) || $1 < definer_rank[$4]) { definer[$4] = $2; definer_rank[$4] = $1 }
    next
  }
  { needs[++n] = $0 }
  END {
    for (i = 1; i <= n; ++i) {
      split(needs[i], f, " ")
      rank = f[1]; layer = f[2]; symbol = f[4]
      if (!(symbol in lowest) || lowest[symbol] < rank || ((symbol SUBSEP layer) in defined_in)) continue
      key = layer SUBSEP symbol
      if (key in reported) continue
      reported[key] = 1
      printf "%s needs %s, defined only by %s (not below it)\n", layer, symbol, definer[symbol]
      ++bad
    }
    if (bad) { printf "%d symbol(s) against the layer order\n", bad; exit 1 }
    print "Every layer library needs only what its own or a lower layer defines."
  }' "$listing" | { if command -v c++filt >/dev/null; then c++filt; else cat; fi; }
