#!/bin/sh
# Builds the Debian package as the README tells a user to: a tree of its
# own, configured for the prefix /usr and without the tests, and
# cpack -G DEB there. Leaves TREE/kova_VERSION_ARCH.deb; the tree is kept
# between runs, so that a second build is incremental.
#   build_deb.sh SOURCE_DIR TREE
set -eu
source=$1 tree=$2
mkdir -p "$tree"
log=$tree/build_deb.log
rm -f "$tree"/kova_*.deb
if ! { cmake -S "$source" -B "$tree" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
         -DCMAKE_INSTALL_PREFIX=/usr -DKOVA_TESTS=OFF &&
       cmake --build "$tree" -j "$(nproc)" &&
       (cd "$tree" && cpack -G DEB); } >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
ls "$tree"/kova_*.deb
