#!/usr/bin/env bash
# The display platform in a Wayland session: a headless weston is the session's compositor and,
# where the case has one, the test X server stands for its X server (as Xwayland would).
#   wayland_session_test.sh CASE PROGRAM
# x-preferred        QT_QPA_PLATFORM unset: the main window appears on X, where the design puts it
# wayland-fallback   no X server: the program runs on Wayland
# chosen-kept        QT_QPA_PLATFORM=wayland chosen by the user: nothing appears on X
# The compositor and the program end with the test, and by the kernel (setpriv --pdeathsig) when
# the test's shell is killed.
set -euo pipefail

case_name=$1
program=$2

fail() {
  echo "FAIL ($case_name): $*" >&2
  exit 1
}

runtime=$(mktemp -d)
chmod 700 "$runtime"
weston_pid=
program_pid=
cleanup() {
  if [ -n "$program_pid" ]; then
    kill -KILL "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
  fi
  if [ -n "$weston_pid" ]; then
    kill "$weston_pid" 2>/dev/null || true
    wait "$weston_pid" 2>/dev/null || true
  fi
  rm -rf "$runtime"
}
trap cleanup EXIT

export XDG_RUNTIME_DIR=$runtime
setpriv --pdeathsig KILL weston --no-config --backend=headless-backend.so \
  --socket=wayland-test --idle-time=0 </dev/null >"$runtime/weston.log" 2>&1 &
weston_pid=$!
tries=0
until [ -S "$runtime/wayland-test" ]; do
  tries=$((tries + 1))
  [ "$tries" -lt 200 ] || fail "weston did not start: $(cat "$runtime/weston.log")"
  sleep 0.1
done

# The session as a Wayland desktop hands it to the program; the platform is left to it.
unset QT_QPA_PLATFORM
export WAYLAND_DISPLAY=wayland-test XDG_SESSION_TYPE=wayland

start_program() {
  setpriv --pdeathsig KILL "$@" >"$runtime/out" 2>"$runtime/err" &
  program_pid=$!
}

# On the Wayland platform the sanitizers' leak check is off: the Wayland client library and the
# code the toolkit loads for it keep allocations to the end of the run, some in modules unloaded by
# then, which no suppression can name. The program's own allocations are checked by every other
# test.
on_wayland() {
  export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}detect_leaks=0"
}

# SIGTERM ends a running program in order.
end_program() {
  kill -0 "$program_pid" 2>/dev/null || fail "the program ended by itself: $(cat "$runtime/err")"
  kill -TERM "$program_pid"
  local status=0
  wait "$program_pid" || status=$?
  program_pid=
  [ "$status" = 0 ] || fail "status $status after SIGTERM; stderr: $(cat "$runtime/err")"
}

# The window of the program named Form1 on the X server, waited for `seconds` at most.
main_window_on_x() {
  timeout "$1" xdotool search --all --sync --onlyvisible --pid "$program_pid" --name '^Form1$' |
    head -n 1
}

case $case_name in
  x-preferred)
    [ -n "${DISPLAY:-}" ] || fail "needs the test X server"
    start_program "$program"
    window=$(main_window_on_x 10) || fail "no main window on X; stderr: $(cat "$runtime/err")"
    sleep 0.3
    # The frame the window manager put around it is the child of the root that holds it.
    root=$(xwininfo -root | awk '/Window id:/ { print $4 }')
    frame=$window
    while parent=$(xwininfo -tree -id "$frame" | awk '/Parent window id:/ { print $4 }') &&
      [ $((parent)) -ne $((root)) ]; do
      frame=$parent
    done
    position=$(xwininfo -id "$frame" | awk '/Absolute upper-left X:/ { x = $4 }
                                           /Absolute upper-left Y:/ { y = $4 } END { print x "," y }')
    echo "the main window stands on X at $position"
    [ "$position" = "192,107" ] || fail "the main window stands at $position, not at 192,107"
    end_program
    ;;
  wayland-fallback)
    unset DISPLAY
    on_wayland
    start_program "$program"
    sleep 1.5
    end_program
    ! grep -q 'cannot' "$runtime/err" || fail "stderr: $(cat "$runtime/err")"
    # Nothing of the X platform that is not there.
    ! grep -qi 'xcb' "$runtime/err" || fail "stderr: $(cat "$runtime/err")"
    ;;
  chosen-kept)
    [ -n "${DISPLAY:-}" ] || fail "needs the test X server"
    on_wayland
    start_program env QT_QPA_PLATFORM=wayland "$program"
    if window=$(main_window_on_x 2); then
      fail "the main window appeared on X ($window) although Wayland was chosen"
    fi
    end_program
    ;;
  *) fail "unknown case" ;;
esac
echo "PASS ($case_name)"
