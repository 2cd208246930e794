#!/bin/sh
# The package that build_deb.sh made holds exactly the files that
# cmake --install installs from its tree (kova and kova-list among them,
# each with its KWin grant), is named kova_VERSION_ARCH.deb,
# and tells dpkg what it needs: Depends from dpkg-shlibdeps and the
# ldconfig trigger for libkova2.so, and no maintainer script.
#   deb_contents.sh TREE VERSION
set -eu
tree=$1 version=$2
deb=$tree/kova_${version}_$(dpkg --print-architecture).deb
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0
fail() { echo "deb_contents: $*" >&2; failed=1; }

[ -f "$deb" ] || { fail "no $deb; made were: $(ls "$tree"/*.deb 2>/dev/null)"; exit 1; }

DESTDIR=$work/installed cmake --install "$tree" >/dev/null
(cd "$work/installed" && find . ! -type d | LC_ALL=C sort) > "$work/install.list"
dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | LC_ALL=C sort > "$work/deb.list"
diff -u "$work/install.list" "$work/deb.list" >&2 ||
  fail "the package's files (+) differ from those cmake --install installs (-)"
for file in ./usr/bin/kova ./usr/bin/kova-list ./usr/share/applications/kova.desktop \
    ./usr/share/applications/kova-list.desktop ./usr/share/man/man1/kova-list.1.gz \
    "./usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/kova/libkova-list.so"; do
  grep -qxF "$file" "$work/deb.list" || fail "the package lacks $file"
done

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = kova ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), not $version"
field Depends | grep -q 'libc6 (>=' ||
  fail "Depends names no libc6 (dpkg-shlibdeps did not run?): $(field Depends)"
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./triggers | grep -qx 'activate-noawait ldconfig' ||
  fail "no ldconfig trigger in the control archive"
# The trigger alone runs ldconfig: no maintainer script does.
scripts=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E '(pre|post)(inst|rm)$' || true)
[ -z "$scripts" ] || fail "maintainer scripts in the control archive: $scripts"
# Every file and folder is root's, with the modes cmake --install gave it.
(cd "$work/installed" && find . -mindepth 1 -printf '%M %p\n' | LC_ALL=C sort) > "$work/install.modes"
dpkg-deb -c "$deb" | awk '$2 == "root/root" { owned++ } { sub("/$", "", $6); print $1, $6 }
  END { if (owned != NR) exit 1 }' | grep -v ' \.$' | LC_ALL=C sort > "$work/deb.modes" ||
  fail "a file of the package is not root's"
diff -u "$work/install.modes" "$work/deb.modes" >&2 ||
  fail "the package's modes (+) differ from those cmake --install gave (-)"
exit "$failed"
