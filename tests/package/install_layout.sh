#!/bin/sh
# cmake --install into a temporary prefix gives the layout a Debian user
# looks for: the programs kova and kova-list under bin/, each with the
# .desktop file that grants it KWin's window management, their libraries
# under the libdir's kova/, the REXX library in the libdir of
# GNUInstallDirs, the manual pages gzip -9n compressed under share/man/,
# and the example script and copyright under share/doc/kova/.
#   install_layout.sh BUILD_DIR SOURCE_DIR LIBDIR VERSION
set -eu
build=$1 source=$2 libdir=$3 version=$4
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" --component kova >/dev/null

failed=0
fail() { echo "install_layout: $*" >&2; failed=1; }

for program in kova kova-list; do
  [ -x "$prefix/bin/$program" ] || fail "no executable bin/$program"
  # KWin grants each executable its window management by a .desktop file
  # of its own.
  grep -qx "Exec=$prefix/bin/$program" "$prefix/share/applications/$program.desktop" ||
    fail "share/applications/$program.desktop does not name $prefix/bin/$program"
done
for library in libkova-cli.so libkova-list.so; do
  [ -f "$prefix/$libdir/kova/$library" ] || fail "no $libdir/kova/$library"
done
[ -f "$prefix/$libdir/libkova2.so" ] || fail "no $libdir/libkova2.so"
cmp -s "$source/examples/kova2.rexx" "$prefix/share/doc/kova/examples/kova2.rexx" ||
  fail "share/doc/kova/examples/kova2.rexx is not examples/kova2.rexx"
for doc in copyright changelog.gz; do
  [ -f "$prefix/share/doc/kova/$doc" ] || fail "no share/doc/kova/$doc"
done

for page in man1/kova.1 man1/kova-list.1 man3/kova2.3; do
  name=${page#*/}
  installed=$prefix/share/man/$page.gz
  # Byte for byte what gzip -9n makes of the page: no name, no time stamp.
  gzip -9n -c "$build/man/$name" | cmp -s - "$installed" ||
    fail "$page.gz is not gzip -9n of $build/man/$name"
  gzip -dc "$installed" | grep -q "^\.TH .* \"kova $version\" " ||
    fail "$page does not carry version $version"
  gzip -dc "$installed" | grep -q '@[A-Z_]*@' && fail "$page holds an unfilled @VARIABLE@"
done

uncompressed=$(find "$prefix/share/man" -type f ! -name '*.gz')
[ -z "$uncompressed" ] || fail "uncompressed manual pages: $uncompressed"
exit "$failed"
