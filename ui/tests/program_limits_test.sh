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

source "$(dirname "$0")/program_run.sh"

# A session's runtime folder, as a desktop session gives one: the toolkit warns without it.
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime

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

# Clicks at a point of the main window's client area and, when given, types a text there.
click_at() {
  xdotool mousemove --window "$main_window" "$1" "$2" click 1
  sleep 0.1
  if [ $# -ge 3 ]; then
    xdotool key ctrl+a
    xdotool type --delay 10 -- "$3"
  fi
}

# Under ulimit -v `limit` KB: either the main window appears, takes the worked example (ITEM, 5,
# -A memorized, cell 2 by "+" 3, three lines) and ends with 0 at "結束程式", or the program ends by
# itself with 1 and one line that names the cause, memory where it is memory. Never a signal and
# never a wait beyond the start-up's own deadline.
run_under_address_space() {
  local limit=$1
  : >"$work/err"
  start_program bash -c 'ulimit -v "$1" && exec "$2"' limit "$limit" "$program"
  main_window=
  local tenths=0
  while kill -0 "$program_pid" 2>/dev/null; do
    main_window=$(xdotool search --all --onlyvisible --pid "$program_pid" --name '^Form1$' 2>/dev/null | head -n 1 || true)
    [ -n "$main_window" ] && break
    [ "$tenths" -lt 300 ] || fail "$limit KB: neither a window nor an end after 30 s; stderr: $(cat "$work/err")"
    sleep 0.1
    tenths=$((tenths + 1))
  done
  if [ -z "$main_window" ]; then
    wait_for_end 1
    [ "$status" = 1 ] || fail "$limit KB: status $status, not 1; stderr: $(cat "$work/err")"
    expect_one_line
    grep -q 'memory' "$work/err" || fail "$limit KB: the cause is not memory: $(cat "$work/err")"
    echo "$limit KB: $(cat "$work/err")"
    return
  fi
  sleep 0.3
  click_at 60 17 "ITEM"
  click_at 180 17 "5"
  click_at 300 17 "-A"
  click_at 64 116         # "記憶"
  click_at 180 17         # cell 2 varies
  click_at 420 153 "+"
  click_at 628 153 "3"
  click_at 216 116        # "設定輸出倍數"
  local count_window
  count_window=$(window_named '^Form2$' 5)
  if [ -n "$count_window" ]; then
    xdotool mousemove --window "$count_window" 128 15 click 1 key ctrl+a type 3
    xdotool mousemove --window "$count_window" 283 16 click 1  # "確定"
  fi
  click_at 360 116        # "輸出"
  sleep 0.2
  if kill -0 "$program_pid" 2>/dev/null; then
    click_at 656 116      # "結束程式"
  fi
  wait_for_end 10
  # Out of memory in the windows is shown in the error box, never an end by a signal.
  case $status in
    0) echo "$limit KB: ran the worked example and ended with 0" ;;
    1) expect_one_line; echo "$limit KB: $(cat "$work/err")" ;;
    *) fail "$limit KB: status $status; stderr: $(cat "$work/err")" ;;
  esac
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
  address-space)
    [ "${SANITIZED:-0}" = 1 ] && { echo "skipped under the sanitizers"; exit $skip; }
    for limit in "$@"; do
      run_under_address_space "$limit"
    done
    ;;
  *) fail "unknown case" ;;
esac
echo "PASS ($case_name)"
