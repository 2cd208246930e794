#!/bin/sh
# uninstall.cmake removes only what lies inside the prefix the install
# wrote to, and nothing reached through a symbolic link to a folder: after
# an install into a temporary prefix whose lib/kova is then moved out and
# left as a link to where it went, and whose manifest is made to name a
# file of kova's name outside the prefix, the uninstall keeps the files
# of both, says so for each, and removes the rest.
#   uninstall_stays_in_prefix.sh BUILD_DIR LIBDIR
set -eu
build=$1 libdir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix outside=$work/outside stray=$work/kova.desktop
mkdir "$prefix"
cmake --install "$build" --prefix "$prefix" --component kova >/dev/null
mv "$prefix/$libdir/kova" "$outside"
ln -s "$outside" "$prefix/$libdir/kova"
echo "[Desktop Entry]" >"$stray"
manifest=$build/install_manifest_kova.txt
printf '\n%s\n' "$stray" >>"$manifest"  # cmake ends its last line with no newline
before=$(ls "$outside")
said=$(cmake -DMANIFEST="$manifest" -P "$build/uninstall.cmake")

failed=0
fail() { echo "uninstall_stays_in_prefix: $*" >&2; failed=1; }
[ -n "$before" ] || fail "the install put nothing in $libdir/kova"
[ "$(ls "$outside")" = "$before" ] ||
  fail "files of the linked folder removed: $(ls "$outside" | tr '\n' ' ')"
for name in $before; do
  printf '%s\n' "$said" |
    grep -qxF -- "-- Left alone: $prefix/$libdir/kova/$name: $prefix/$libdir/kova is a symbolic link" ||
    fail "not said to be left alone: $libdir/kova/$name"
done
[ -f "$stray" ] || fail "a file outside the prefix removed"
printf '%s\n' "$said" | grep -qxF -- "-- Left alone: $stray: not inside $prefix" ||
  fail "not said to be left alone: $stray"
[ -L "$prefix/$libdir/kova" ] || fail "the link itself removed"
left=$(find "$prefix" ! -type d ! -path "$prefix/$libdir/kova" -print)
[ -z "$left" ] || fail "left inside the prefix: $left"
exit "$failed"
