#!/usr/bin/env bash
# Runs the real program in one state of its run and checks how it starts or ends there:
#   program_states_test.sh CASE PROGRAM
# no-display, offscreen-chosen      without a display
# small-address-space               under ulimit -v 100000, where the toolkit cannot start threads
# term-before-loop, start-deadline  on an X server that takes connections but never answers
# term-in-loop, term-box-open
#                                   on the test X server (x11_session.sh run), driven with xdotool
# A SIGTERM must end the program within a second in every state: at once where it cannot end in
# order, with the exit code 0 where the event loop takes it. Sanitizer builds (SANITIZED=1) are
# given five times as long, and skip the address-space case: their run time cannot start under it.
# What the test starts in the background ends with it, however the test ends (program_run.sh).
set -euo pipefail

case_name=$1
program=$2
readonly skip=77
limit_ms=1000
[ "${SANITIZED:-0}" = 1 ] && limit_ms=5000

source "$(dirname "$0")/program_run.sh"

# Sends SIGTERM and checks that the program ends within the limit with one of the statuses given.
terminate_expecting() {
  local started elapsed
  kill -0 "$program_pid" 2>/dev/null || fail "the program ended before SIGTERM: $(cat "$work/err")"
  started=$(now_ms)
  kill -TERM "$program_pid"
  wait_for_end 10
  elapsed=$(($(now_ms) - started))
  echo "ended $elapsed ms after SIGTERM with the status $status"
  [ "$elapsed" -le "$limit_ms" ] || fail "SIGTERM took $elapsed ms (limit $limit_ms)"
  local wanted
  for wanted in "$@"; do
    [ "$status" = "$wanted" ] && return 0
  done
  fail "status $status, not one of: $*; stderr: $(cat "$work/err")"
}

# An X server that takes connections and never answers them: a stopped Xvfb; its name goes to
# `display`. It sets server_pid, which the clean-up needs: call it in this shell, never in $(...).
start_silent_display() {
  in_background Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" </dev/null \
    >/dev/null 2>&1
  server_pid=$!
  local tries=0
  until [ -s "$work/display" ]; do
    tries=$((tries + 1))
    [ "$tries" -lt 200 ] || fail "Xvfb did not report a display"
    sleep 0.1
  done
  kill -STOP "$server_pid"
  display=":$(cat "$work/display")"
}

# The id of the program's window whose name matches, once it is shown (10 seconds at most).
window_named() {
  local id
  id=$(timeout 10 xdotool search --all --sync --onlyvisible --pid "$program_pid" --name "$1" | head -n 1) ||
    fail "no window named $1 appeared; stderr: $(cat "$work/err")"
  echo "$id"
}

# Clicks at a point of the main window's client area and, when given, types a text there.
click_at() {
  xdotool mousemove --window "$main_window" "$1" "$2" click 1
  sleep 0.1
  if [ $# -ge 3 ]; then
    xdotool key ctrl+a
    xdotool type --delay 20 -- "$3"
  fi
}

start_main_window() {
  start_program $program
  main_window=$(window_named '^Form1$')
  sleep 0.3  # mapped is not yet laid out and focused
}

case $case_name in
  no-display)
    start_program env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE "$program"
    wait_for_end 10
    [ "$status" = 1 ] || fail "status $status, not 1"
    [ ! -s "$work/out" ] || fail "wrote to standard output: $(cat "$work/out")"
    expected="seriesgen: cannot open a display: set DISPLAY or WAYLAND_DISPLAY"
    [ "$(cat "$work/err")" = "$expected" ] || fail "standard error: $(cat "$work/err")"
    ;;
  offscreen-chosen)
    start_program env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen "$program"
    sleep 1
    terminate_expecting 0
    ;;
  small-address-space)
    [ "${SANITIZED:-0}" = 1 ] && { echo "skipped under the sanitizers"; exit $skip; }
    start_program bash -c 'ulimit -v 100000 && exec "$0"' "$program"
    wait_for_end 60
    [ "$status" = 1 ] || fail "status $status, not 1; stderr: $(cat "$work/err")"
    grep -q '^seriesgen: cannot start: ' "$work/err" || fail "no reason given: $(cat "$work/err")"
    grep '^seriesgen: ' "$work/err"
    ;;
  term-before-loop)
    start_silent_display
    start_program env DISPLAY="$display" QT_QPA_PLATFORM=xcb "$program"
    sleep 1
    terminate_expecting 143
    ;;
  start-deadline)
    start_silent_display
    start_program env DISPLAY="$display" QT_QPA_PLATFORM=xcb "$program"
    wait_for_end 60
    [ "$status" = 1 ] || fail "status $status, not 1"
    [ "$(cat "$work/err")" = "seriesgen: cannot start: the start-up did not complete within 20 seconds" ] ||
      fail "standard error: $(cat "$work/err")"
    ;;
  term-in-loop)
    start_main_window
    terminate_expecting 0
    ;;
  term-box-open)
    start_main_window
    click_at 420 153 "+"  # the operator; the start field holds no integer
    click_at 360 116      # "輸出"
    window_named '^seriesgen$' >/dev/null
    terminate_expecting 0
    ;;
  *) fail "unknown case" ;;
esac
echo "PASS ($case_name)"
