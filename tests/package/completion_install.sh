#!/bin/sh
# cmake --install puts the completion files where the shells find them:
# bash-completion loads kova's on demand, for kova and for kova-list, from
# the install's datadir; zsh's _kova lies in Debian's vendor-completions.
#   completion_install.sh BUILD_DIR COMPLETIONS_DIR
set -eu
build=$1 completions=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" --component kova >/dev/null

failed=0
fail() { echo "completion_install: $*" >&2; failed=1; }
[ -f "$prefix/$completions/kova" ] || fail "no $completions/kova"
[ "$(readlink "$prefix/$completions/kova-list")" = kova ] ||
  fail "$completions/kova-list is no link to kova"
[ -f "$prefix/share/zsh/vendor-completions/_kova" ] ||
  fail "no share/zsh/vendor-completions/_kova"
# bash-completion's loader, as a TAB loads it: 2.12 and later name it
# _comp_load, 2.11 __load_completion.
for command in kova kova-list; do
  loaded=$(XDG_DATA_DIRS="$prefix/share" BASH_COMPLETION_USER_DIR=/nonexistent \
    bash --norc --noprofile -c '. /usr/share/bash-completion/bash_completion &&
      if declare -F _comp_load >/dev/null; then _comp_load "$1"; else __load_completion "$1"; fi &&
      complete -p "$1"' bash "$command" 2>&1) || true
  [ "$loaded" = "complete -F _kova $command" ] ||
    fail "bash-completion did not load the completion of $command: $loaded"
done
exit "$failed"
