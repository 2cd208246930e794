#!/bin/sh
# Every ELF file of the build tree and of a cmake --install into a temporary
# prefix has a RUNPATH and RPATH of absolute folders or ones relative to
# $ORIGIN only: an empty element, or a relative one, sends the loader to
# the folder kova is started in, where any user may have put a library.
#   runpath_elements.sh BUILD_DIR
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

failed=0 checked=0
# A file name or a folder of a RUNPATH may hold blanks: only lines split.
newline='
'
IFS=$newline
for file in $(find "$build" "$prefix" -type f ! -name '*.o' ! -name '*.a' | LC_ALL=C sort); do
  [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = "177ELF" ] || continue
  checked=$((checked + 1))
  # "Library runpath: [a:b]", "Library rpath: [a:b]"
  for list in $(readelf -d "$file" | sed -n 's/.*Library r[a-z]*path: \[\(.*\)\]$/[\1]/p'); do
    elements=${list#[}
    elements=${elements%]}
    rest=$elements:
    while [ -n "$rest" ]; do
      element=${rest%%:*}
      rest=${rest#*:}
      case $element in
        /* | '$ORIGIN' | '$ORIGIN/'*) ;;
        *) echo "runpath_elements: ${file#"$build"/} has the element \"$element\" in $list" >&2
           failed=1 ;;
      esac
    done
  done
done
[ "$checked" -gt 0 ] || { echo "runpath_elements: no ELF file found" >&2; exit 1; }
exit "$failed"
