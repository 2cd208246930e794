#!/bin/sh
# scripts/package run again, later and in another folder (OTHER, of
# another depth), gives packages byte for byte those it gave in TREE:
# nothing of the build's folder or time reaches them, nor whether the
# unit tests ran.
#   deb_again.sh SOURCE_DIR TREE OTHER
set -eu
source=$1 tree=$2 other=$3
rm -rf "$other"
mkdir -p "$other"
trap 'rm -rf "$other"' EXIT
# The unit tests ran with the first build; they change no file of the
# packages, which must come out the same without them.
DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }nocheck" \
  "$source/scripts/package" --into "$other" >/dev/null
failed=0
for deb in "$tree"/*.deb; do
  name=$(basename "$deb")
  if [ ! -f "$other/$name" ]; then
    echo "deb_again: the second build made no $name" >&2
    failed=1
  elif ! cmp -s "$deb" "$other/$name"; then
    echo "deb_again: $name differs between the builds in $tree and $other:" >&2
    dpkg-deb --fsys-tarfile "$deb" | tar -tv >"$other/first.list"
    dpkg-deb --fsys-tarfile "$other/$name" | tar -tv >"$other/second.list"
    diff "$other/first.list" "$other/second.list" >&2 || true
    failed=1
  fi
done
[ "$(ls "$other"/*.deb | wc -l)" -eq "$(ls "$tree"/*.deb | wc -l)" ] ||
  { echo "deb_again: the builds made different sets of packages" >&2; failed=1; }
exit "$failed"
