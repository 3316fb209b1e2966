#!/bin/bash
# The shell completions of seriesgen-cli: bash's completes what a user types, table by table;
# fish's completes too; zsh's parses. Usage: completion_test.sh COMPLETIONS_DIR
set -u
dir=$1
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The words typed so far, the last one being completed, and the candidates bash offers.
bash_offers() {
  bash --norc --noprofile -c '
    source "$1" || exit 1
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    _seriesgen_cli
    ((${#COMPREPLY[@]} == 0)) || printf "%s\n" "${COMPREPLY[@]}"' bash "$dir/seriesgen-cli.bash" seriesgen-cli "$@"
}

expect_bash() {
  local expected=$1
  shift
  local got
  got=$(bash_offers "$@" | tr '\n' ' ')
  [[ $got == "$expected" ]] || fail "bash, after '$*': '$got', not '$expected'"
}

expect_bash '--cell --count ' --c
expect_bash '--cell ' --ce
expect_bash '--count ' --co
expect_bash '--equal-width ' --e
expect_bash '--step --start ' --st
expect_bash '--cell --operator --step --count --start --width --equal-width --help --version -- ' -
expect_bash '+ - \* / ' -o ''
expect_bash '\* ' --operator '\'
expect_bash '1 10 11 12 13 14 15 16 17 18 ' -c 1
expect_bash '' -n ''
expect_bash '' -c 2 -- -
registered=$(bash --norc --noprofile -c 'source "$1"; complete -p seriesgen-cli' bash \
  "$dir/seriesgen-cli.bash")
[[ $registered == 'complete -F _seriesgen_cli seriesgen-cli' ]] || fail "bash: $registered"

if command -v fish >/dev/null; then
  fish --no-execute "$dir/seriesgen-cli.fish" || fail "fish: the file does not parse"
  got=$(fish --no-config -c "source '$dir/seriesgen-cli.fish'; complete -C'seriesgen-cli --equ'")
  [[ $got == $'--equal-width\tas many digits as the widest value' ]] || fail "fish: '$got'"
  got=$(fish --no-config -c "source '$dir/seriesgen-cli.fish'; complete -C'seriesgen-cli -o '" |
    cut -f1 | sort | tr '\n' ' ')
  [[ $got == '* + - / ' ]] || fail "fish, operators: '$got'"
else
  echo "fish is not installed: its file is not checked"
fi
if command -v zsh >/dev/null; then
  zsh -n "$dir/_seriesgen-cli" || fail "zsh: the file does not parse"
  head -1 "$dir/_seriesgen-cli" | grep -qx '#compdef seriesgen-cli' || fail "zsh: no #compdef"
else
  echo "zsh is not installed: its file is not checked"
fi

[[ $failures == 0 ]] && echo "all completions complete"
exit $((failures > 0))
