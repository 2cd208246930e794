#!/bin/sh
# A build that brings no flags of its own gets kova's hardening; one that
# brings some (as a package build brings dpkg-buildflags') keeps exactly
# them: kova adds no compile flag and no link flag beside them.
#   hardening_flags.sh SOURCE_DIR
set -eu
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "hardening_flags: $*" >&2; failed=1; }

# configure NAME CXXFLAGS LDFLAGS: the compile command of cli/kova_main.cpp
# in NAME.compile, and the link command of libkova-cli.so in NAME.link.
configure() {
  if ! env -u CFLAGS -u CPPFLAGS CXXFLAGS="$2" LDFLAGS="$3" \
      cmake -S "$source" -B "$work/$1" -DKOVA_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >"$work/$1.log" 2>&1; then
    cat "$work/$1.log" >&2
    exit 1
  fi
  grep '"command".*cli/kova_main\.cpp' "$work/$1/compile_commands.json" >"$work/$1.compile"
  cat "$work/$1/CMakeFiles/kova_cli.dir/link.txt" >"$work/$1.link"
}

configure none "" ""
for flag in -fstack-protector-strong -D_FORTIFY_SOURCE=2 -Werror=format-security; do
  grep -q -- "$flag" "$work/none.compile" || fail "a build with no flags compiles without $flag"
done
grep -q -- "-z,now" "$work/none.link" || fail "a build with no flags links without -z now"

configure given "-O1 -DKOVA_GIVEN" "-Wl,-O1"
grep -q -- "-DKOVA_GIVEN" "$work/given.compile" || fail "the given CXXFLAGS are not in the compile"
for flag in -fstack-protector _FORTIFY_SOURCE -fstack-clash-protection -fcf-protection -Wformat; do
  grep -q -- "$flag" "$work/given.compile" && fail "kova adds $flag to the flags given"
done
grep -q -- "-Wl,-O1" "$work/given.link" || fail "the given LDFLAGS are not in the link"
grep -q -- "-z,relro\|-z,now" "$work/given.link" && fail "kova adds -z relro or -z now to the flags given"
exit "$failed"
