#!/bin/sh
# kova started from a folder that holds a libc.so.6 does not try it: the
# loader's own account of its search (LD_DEBUG=libs) names no file of that
# folder, nor any relative file name. DISPLAY names a server that is not
# there, so that the X11 backend module and its libraries are loaded too.
# Started with LD_LIBRARY_PATH the name of its build folder, relative to
# the folder above it, kova still loads that module, by its absolute path.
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

build=$(dirname "$kova")
status=0
(cd "$build/.." && env -u WAYLAND_DISPLAY -u SWAYSOCK -u I3SOCK DISPLAY=:4093 \
  LD_LIBRARY_PATH="$(basename "$build")" LD_DEBUG=files LD_DEBUG_OUTPUT="$folder/relative" \
  "$kova" NOPE /r) || status=$?
[ "$status" -eq 2 ] || { echo "working_folder_libraries: kova exited $status, not 2, with a relative LD_LIBRARY_PATH" >&2; exit 1; }
loaded=$(cat "$folder"/relative.* | grep -F 'dynamically loaded by' || true)
printf '%s\n' "$loaded" | grep -qE "file=/[^ ]*/libkova-x11\.so " ||
  { printf 'working_folder_libraries: with a relative LD_LIBRARY_PATH no libkova-x11.so by its absolute path:\n%s\n' "$loaded" >&2; exit 1; }
bad=$(printf '%s\n' "$loaded" | grep -vE 'file=/' || true)
[ -z "$bad" ] || { printf 'working_folder_libraries: loaded by a relative name:\n%s\n' "$bad" >&2; exit 1; }
