#!/bin/sh
# cmake --install into a temporary prefix gives the layout a Debian user
# looks for: the programs kova and kova-list under bin/, each with the
# .desktop file that grants it KWin's window management, their libraries
# under the libdir's kova/, the REXX library in the libdir of
# GNUInstallDirs, the manual pages under share/man/ as they are (a
# distribution compresses them as it packages them), the example script
# in the documentation folder (share/doc/kova/ unless the build was told
# another), and nothing that only Debian's packages hold (the
# copyright and changelog files, lintian's overrides).
#   install_layout.sh BUILD_DIR SOURCE_DIR LIBDIR VERSION DOCDIR
set -eu
build=$1 source=$2 libdir=$3 version=$4 docdir=$5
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
cmp -s "$source/examples/kova2.rexx" "$prefix/$docdir/examples/kova2.rexx" ||
  fail "$docdir/examples/kova2.rexx is not examples/kova2.rexx"
for debian_only in "$docdir/copyright" "$docdir/changelog.gz" share/lintian; do
  [ ! -e "$prefix/$debian_only" ] || fail "$debian_only is installed: it is Debian's packages' alone"
done

for page in man1/kova.1 man1/kova-list.1 man3/kova2.3; do
  name=${page#*/}
  installed=$prefix/share/man/$page
  cmp -s "$build/man/$name" "$installed" || fail "$page is not $build/man/$name"
  grep -q "^\.TH .* \"kova $version\" " "$installed" ||
    fail "$page does not carry version $version"
  grep -q '@[A-Z_]*@' "$installed" && fail "$page holds an unfilled @VARIABLE@"
done

compressed=$(find "$prefix/share/man" -type f -name '*.gz')
[ -z "$compressed" ] || fail "compressed manual pages: $compressed"
exit "$failed"
