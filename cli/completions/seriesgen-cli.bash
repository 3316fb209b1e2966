# bash completion for seriesgen-cli: its options, the operators and the cell numbers.

_seriesgen_cli() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]} word
  COMPREPLY=()
  # After "--" every argument is a cell's text.
  for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
    [[ $word == -- ]] && return 0
  done
  case $prev in
    -o | --operator)
      # "*" quoted, so that the shell does not take it for a pattern.
      for word in + - '\*' /; do
        [[ $word == "$cur"* ]] && COMPREPLY+=("$word")
      done
      return 0
      ;;
    -c | --cell)
      for word in {1..18}; do
        [[ $word == "$cur"* ]] && COMPREPLY+=("$word")
      done
      return 0
      ;;
    -s | --step | -n | --count | --start | -w | --width)
      return 0
      ;;
  esac
  if [[ $cur == -* ]]; then
    for word in --cell --operator --step --count --start --width --equal-width --help \
      --version --; do
      [[ $word == "$cur"* ]] && COMPREPLY+=("$word")
    done
  fi
  return 0
}

complete -F _seriesgen_cli seriesgen-cli
