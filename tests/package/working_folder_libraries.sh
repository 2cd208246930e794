#!/bin/sh
# kova started from a folder that holds a libc.so.6 does not try it: the
# loader's own account of its search (LD_DEBUG=libs) names no file of that
# folder, nor any relative file name. DISPLAY names a server that is not
# there, so that the X11 backend module and its libraries are loaded too.
#   working_folder_libraries.sh KOVA
set -eu
kova=$1
case $kova in /*) ;; *) kova=$(pwd)/$kova ;; esac
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
libc=$(ldd "$kova" | sed -n 's/^[[:space:]]*libc\.so\.6 => \([^ ]*\) .*/\1/p')
[ -n "$libc" ] || { echo "working_folder_libraries: ldd names no libc.so.6" >&2; exit 1; }
cp "$libc" "$folder/libc.so.6"
status=0
(cd "$folder" && env -u WAYLAND_DISPLAY -u SWAYSOCK -u I3SOCK DISPLAY=:4093 \
  LD_DEBUG=libs LD_DEBUG_OUTPUT="$folder/debug" "$kova" NOPE /r) || status=$?
[ "$status" -eq 2 ] || { echo "working_folder_libraries: kova exited $status, not 2" >&2; exit 1; }
tries=$(cat "$folder"/debug.* | grep -E 'trying file=' || true)
[ -n "$tries" ] || { echo "working_folder_libraries: the loader reported no search" >&2; exit 1; }
bad=$(printf '%s\n' "$tries" | grep -vE 'trying file=/' || true)
bad=$bad$(printf '%s\n' "$tries" | grep -F "file=$folder/" || true)
[ -z "$bad" ] || { printf 'working_folder_libraries: tried in the working folder:\n%s\n' "$bad" >&2; exit 1; }
