#!/bin/sh
# The packages that scripts/package built into TREE: each holds exactly its
# files (kova the programs, modules, pages and completions; kova-rexx the
# REXX library, its page and example; the extension package the extension
# alone), every file root's; each tells dpkg what it needs and runs no
# maintainer script (kova-rexx has the loader's cache made again); the debug symbols come in packages of their own; and
# no file of any of them names the folder they were built in.
#   deb_contents.sh TREE
set -eu
tree=$1
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
version=$(dpkg-parsechangelog -l "$(dirname "$0")/../../debian/changelog" -S Version)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0
fail() { echo "deb_contents: $*" >&2; failed=1; }

deb() { echo "$tree/${1}_${version}_${2:-$arch}.deb"; }
for package in kova kova-rexx kova-dbgsym kova-rexx-dbgsym; do
  [ -f "$(deb "$package")" ] || fail "no $(deb "$package"); made were: $(ls "$tree"/*.deb 2>/dev/null)"
done
[ -f "$(deb gnome-shell-extension-kova all)" ] || fail "no $(deb gnome-shell-extension-kova all)"
[ "$failed" -eq 0 ] || exit 1

# Each package's files, as dpkg would place them.
expect() {
  package=$1 file=$2
  shift 2
  printf '%s\n' "$@" | sed "s|@MULTIARCH@|$multiarch|" | LC_ALL=C sort >"$work/$package.expected"
  dpkg-deb --fsys-tarfile "$file" | tar -t | grep -v '/$' | LC_ALL=C sort >"$work/$package.list"
  diff -u "$work/$package.expected" "$work/$package.list" >&2 ||
    fail "$package's files (+) are not those it should hold (-)"
}
expect kova "$(deb kova)" \
  ./usr/bin/kova ./usr/bin/kova-list \
  ./usr/lib/@MULTIARCH@/kova/libkova-cli.so ./usr/lib/@MULTIARCH@/kova/libkova-list.so \
  ./usr/lib/@MULTIARCH@/kova/libkova-session-bus.so ./usr/lib/@MULTIARCH@/kova/libkova-sway.so \
  ./usr/lib/@MULTIARCH@/kova/libkova-wayland.so ./usr/lib/@MULTIARCH@/kova/libkova-x11.so \
  ./usr/share/applications/kova.desktop ./usr/share/applications/kova-list.desktop \
  ./usr/share/bash-completion/completions/kova ./usr/share/bash-completion/completions/kova-list \
  ./usr/share/zsh/vendor-completions/_kova \
  ./usr/share/doc/kova/changelog.Debian.gz ./usr/share/doc/kova/copyright \
  ./usr/share/lintian/overrides/kova \
  ./usr/share/man/man1/kova.1.gz ./usr/share/man/man1/kova-list.1.gz
expect kova-rexx "$(deb kova-rexx)" \
  ./usr/lib/@MULTIARCH@/libkova2.so \
  ./usr/share/doc/kova-rexx/changelog.Debian.gz ./usr/share/doc/kova-rexx/copyright \
  ./usr/share/doc/kova-rexx/examples/kova2.rexx ./usr/share/lintian/overrides/kova-rexx \
  ./usr/share/man/man3/kova2.3.gz
expect gnome-shell-extension-kova "$(deb gnome-shell-extension-kova all)" \
  ./usr/share/doc/gnome-shell-extension-kova/changelog.Debian.gz \
  ./usr/share/doc/gnome-shell-extension-kova/copyright \
  ./usr/share/gnome-shell/extensions/kova@kova.invalid/extension.js \
  ./usr/share/gnome-shell/extensions/kova@kova.invalid/metadata.json

field() { dpkg-deb --field "$1" "$2"; }
for file in "$tree"/*.deb; do
  name=$(basename "$file")
  [ "$(field "$file" Version)" = "$version" ] || fail "$name: Version: $(field "$file" Version), not $version"
  scripts=$(dpkg-deb --ctrl-tarfile "$file" | tar -t | grep -E '(pre|post)(inst|rm)$' || true)
  [ -z "$scripts" ] || fail "$name: maintainer scripts: $scripts"
  # Only the library's package has the loader's cache made again.
  triggers=$(dpkg-deb --ctrl-tarfile "$file" | tar -xO --wildcards '*triggers' 2>/dev/null |
    grep -v '^#' || true)
  case $name in
    kova-rexx_*) [ "$triggers" = "activate-noawait ldconfig" ] ||
      fail "$name: triggers are not Debian's ldconfig one: $triggers" ;;
    *) [ -z "$triggers" ] || fail "$name: triggers: $triggers" ;;
  esac
  dpkg-deb -c "$file" | awk '$2 != "root/root" { bad = 1 } END { exit bad }' ||
    fail "$name: a file is not root's"
  mkdir -p "$work/unpacked/$name"
  dpkg-deb -x "$file" "$work/unpacked/$name"
done
# kova needs no REXX interpreter; kova-rexx needs kova's modules and Regina.
depends=$(field "$(deb kova)" Depends)
case $depends in *libc6*) ;; *) fail "kova: Depends names no libc6 (dpkg-shlibdeps did not run?): $depends" ;; esac
case $depends in *regina*) fail "kova: Depends names Regina: $depends" ;; esac
depends=$(field "$(deb kova-rexx)" Depends)
case $depends in *"kova (= $version)"*libregina3*|*libregina3*"kova (= $version)"*) ;;
  *) fail "kova-rexx: Depends lacks kova (= $version) or libregina3: $depends" ;; esac
depends=$(field "$(deb gnome-shell-extension-kova all)" Depends)
echo "$depends" | grep -Eq 'gnome-shell \(>= 4[35]~\), gnome-shell \(<< (45|52)~\)' ||
  fail "gnome-shell-extension-kova: Depends names no range of GNOME Shell: $depends"
# The variant that the range names is the one inside.
api=$(echo "$depends" | sed -n 's/.*gnome-shell (>= \(4[35]\)~).*/\1/p')
extension=$work/unpacked/gnome-shell-extension-kova_${version}_all.deb/usr/share/gnome-shell/extensions/kova@kova.invalid
grep -q "\"$api\"" "$extension/metadata.json" ||
  fail "gnome-shell-extension-kova: metadata.json does not list GNOME Shell $api: $(cat "$extension/metadata.json")"

# The build folder, named in no file, debug symbols included.
named=$(grep -rlF "$tree" "$work/unpacked" || true)
[ -z "$named" ] || fail "files that name the build folder $tree: $named"
exit "$failed"
