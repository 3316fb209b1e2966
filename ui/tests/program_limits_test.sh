#!/usr/bin/env bash
# Runs the real program where its surroundings fail it, and checks that it ends with one line and
# the status 1, or runs on, never with a signal, a hang or a run without a window:
#   program_limits_test.sh CASE PROGRAM
# main-window-destroyed     another client destroys the main window (xdotool windowclose)
# scale-factor VALUE [usable]  the toolkit's scale factor set to VALUE: ignored with one line,
#                           or with `usable` taken without a word
# address-space KB...       under ulimit -v KB, for each KB given: starts and does the worked
#                           example, or says why not
# All run on the test X server (x11_session.sh run).
set -euo pipefail

case_name=$1
program=$2
shift 2
readonly skip=77

fail() {
  echo "FAIL ($case_name): $*" >&2
  exit 1
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

work=$(mktemp -d)
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill -KILL "$program_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# A session's runtime folder, as a desktop session gives one: the toolkit warns without it.
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime

start_program() {
  "$@" >"$work/out" 2>"$work/err" &
  program_pid=$!
}

# Waits for the program to end by itself within `seconds`; sets status to its exit status.
wait_for_end() {
  local seconds=$1 tenths=0
  while kill -0 "$program_pid" 2>/dev/null; do
    [ "$tenths" -lt $((seconds * 10)) ] || fail "still running after $seconds s; stderr: $(cat "$work/err")"
    sleep 0.1
    tenths=$((tenths + 1))
  done
  status=0
  wait "$program_pid" || status=$?
  program_pid=
}

# The id of the program's window whose name matches, once it is shown, or nothing after
# `seconds` (10 unless given).
window_named() {
  timeout "${2:-10}" xdotool search --all --sync --onlyvisible --pid "$program_pid" --name "$1" 2>/dev/null |
    head -n 1 || true
}

# Ends a program that runs as it should: asked to end as the session asks, with the status 0.
close_expecting_zero() {
  kill -TERM "$program_pid" 2>/dev/null || true
  wait_for_end 10
  [ "$status" = 0 ] || fail "status $status after the close; stderr: $(cat "$work/err")"
}

# One line on standard error, naming the program.
expect_one_line() {
  [ "$(wc -l <"$work/err")" = 1 ] || fail "not one line on standard error: $(cat "$work/err")"
  grep -q '^seriesgen: ' "$work/err" || fail "standard error: $(cat "$work/err")"
}

case $case_name in
  main-window-destroyed)
    start_program "$program"
    main_window=$(window_named '^Form1$')
    [ -n "$main_window" ] || fail "no main window appeared; stderr: $(cat "$work/err")"
    sleep 0.3
    started=$(now_ms)
    xdotool windowclose "$main_window"
    wait_for_end 5
    elapsed=$(($(now_ms) - started))
    echo "ended $elapsed ms after the main window was destroyed, with the status $status"
    [ "$status" = 1 ] || fail "status $status, not 1; stderr: $(cat "$work/err")"
    [ "$elapsed" -le 1000 ] || fail "took $elapsed ms"
    expect_one_line
    ;;
  scale-factor)
    value=$1
    start_program env "QT_SCALE_FACTOR=$value" "$program"
    main_window=$(window_named '^Form1$')
    [ -n "$main_window" ] || fail "no main window appeared; stderr: $(cat "$work/err")"
    kill -0 "$program_pid" 2>/dev/null || fail "ended: $(cat "$work/err")"
    err=$(cat "$work/err")
    close_expecting_zero
    if [ "${2:-}" = usable ]; then
      [ -z "$err" ] || fail "standard error: $err"
    else
      expected="seriesgen: QT_SCALE_FACTOR=$value is ignored: not a number above 0 and at most 16"
      [ "$err" = "$expected" ] || fail "standard error: $err"
    fi
    ;;
  *) fail "unknown case" ;;
esac
echo "PASS ($case_name)"
