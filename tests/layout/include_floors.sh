#!/bin/sh
# The folders of kova's sources as floors: a file includes headers of its
# own folder and of folders below it, never of one that includes its
# folder back, directly or through others. Reads the #include "..." lines
# of every source folder under SOURCE_DIR (cli, core, list, match, platform,
# rexx); fails, naming each loop of folders and the include lines that
# close it, when the folders' includes make one.
#
# Usage: include_floors.sh SOURCE_DIR
set -eu
cd "$1"

# One line a project include: "from-folder to-folder file", where the
# two folders differ; a generated header (no folder) is no edge.
edges=$(grep -rHE --include='*.h' --include='*.cpp' \
    '^#include "(cli|core|list|match|platform|rexx)/[^"]*"' cli core list match platform rexx |
  sed -E 's|^(([^:]*)/[^/:]*):#include "(.*)/[^/"]*".*$|\2 \3 \1|' |
  awk '$1 != $2' | sort -u)

# tsort orders the folders so that each comes before those it includes,
# and names the folders of every loop it finds on its way.
loops=$(printf '%s\n' "$edges" | cut -d' ' -f1,2 | sort -u | tsort 2>&1 >/dev/null) || {
  printf '%s\n' "$loops" | sed -e 's/^tsort: -: input contains a loop:$/folders that include each other:/' \
    -e 's/^tsort: /  /'
  members=$(printf '%s\n' "$loops" | sed -n 's/^tsort: \([^ :]*\)$/\1/p' | sort -u)
  echo 'through these includes:'
  printf '%s\n' "$edges" | while read -r from to file; do
    if printf '%s\n' "$members" | grep -qx "$from" &&
       printf '%s\n' "$members" | grep -qx "$to"; then
      printf '  %s includes %s/\n' "$file" "$to"
    fi
  done
  exit 1
}
