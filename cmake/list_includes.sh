#!/bin/sh
# Reads each file through the preprocessor with a compile command of the
# build and lists what it met: the files of the tree it entered and, per
# file of the tree, every header it asked for, by the name asked for (after
# macro expansion; a directive skipped by an include guard counts too).
#
#   list_includes.sh TREE_PREFIXES EXTRAS RECORDS OUT
#
# TREE_PREFIXES: the tree's paths, "|" between them (the path as given and
# the real path), each ending in "/". EXTRAS: words added to every command,
# one a line. RECORDS: four lines per file: the file, the directory the
# command runs in, the source file the command compiles ("" when none) and
# the command (a shell command line, as in compile_commands.json). The
# command's own output, dependency and source words are dropped, and the
# file is read as C++ with -E -dI; of what that prints only the lines
# starting with "#" matter (line markers and directives), which grep keeps
# far faster than awk would skip the rest.
#
# OUT gets per file "@file <path>", "@enter <path>" for each file of the tree
# entered, "@in <path>" before the names a file of the tree asked for, one
# "@name <name>" each (<...> or "..." as written), and, when the
# preprocessor failed, "@failed" and "@error <first error line>".
prefixes=$1
extras=$2
records=$3
out=$4
exec >"$out"
while IFS= read -r target && IFS= read -r dir && IFS= read -r source && IFS= read -r command; do
  printf '@file %s\n' "$target"
  eval "set -- $command"
  skip=false
  for word do
    shift
    if $skip; then
      skip=false
      continue
    fi
    case $word in
      -o|-MF|-MT|-MQ) skip=true; continue ;;
      -c|-E|-M|-MM|-MD|-MMD|-MG|-MP) continue ;;
    esac
    if [ -n "$source" ] && [ "$word" = "$source" ]; then
      continue
    fi
    set -- "$@" "$word"
  done
  while IFS= read -r word; do
    set -- "$@" "$word"
  done <"$extras"
  if ! { (cd "$dir" && "$@" -w -E -dI -x c++ "$target" 2>"$out.err"); echo "#@status $?"; } |
    grep '^#' | awk -v prefixes="$prefixes" -v dir="$dir/" '
      BEGIN { count = split(prefixes, prefix, "|") }
      function in_tree(path,   i) {
        for (i = 1; i <= count; i++)
          if (prefix[i] != "" && substr(path, 1, length(prefix[i])) == prefix[i]) return 1
        return 0
      }
      # A line marker: the file the following lines come from, and whether
      # it is entered (flag 1) or returned to.
      /^# [0-9]+ "/ {
        path = $0
        sub(/^# [0-9]+ "/, "", path)
        flags = path
        sub(/"[^"]*$/, "", path)
        sub(/^.*"/, "", flags)
        if (path ~ /^</) { current = ""; next }
        current = (path ~ /^\//) ? path : dir path
        if (flags ~ /(^| )1( |$)/ && in_tree(current) && !(current in entered)) {
          entered[current]
          print "@enter " current
        }
        next
      }
      /^#[ \t]*(include|include_next|import)[ \t]*[<"]/ {
        if (current == "" || !in_tree(current)) next
        name = $0
        sub(/^#[ \t]*[a-z_]+[ \t]*/, "", name)
        if (name ~ /^</) sub(/>.*$/, ">", name)
        else { sub(/^"/, "", name); sub(/".*$/, "", name); name = "\"" name "\"" }
        if ((current SUBSEP name) in named) next
        named[current, name]
        if (current != last) { print "@in " current; last = current }
        print "@name " name
        next
      }
      /^#@status / { failed = ($2 != 0) }
      END { if (failed) print "@failed"; exit failed }'
  then
    sed -n '/error/{s/[][;]/ /g;s/^/@error /;p;q;}' "$out.err"
  fi
done <"$records"
