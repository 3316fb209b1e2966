#!/usr/bin/env bash
# A private X server (Xvfb) with a window manager (openbox) and a session bus for the window tests
# on the xcb platform, in three commands that CTest runs:
#   x11_session.sh start DIR          starts them, once the display answers; state goes to DIR
#   x11_session.sh run DIR PROGRAM..  runs PROGRAM on that display with QT_QPA_PLATFORM=xcb
#   x11_session.sh stop DIR           stops them and removes DIR
# The display number is the first free one, as Xvfb reports it, so runs in other build trees
# never meet. The session bus is the display's own, as a desktop session has one: without it the
# D-Bus library would start one for the display itself (dbus-launch), which no one stops. A
# watchdog stops all three when the process that started them (CTest) is gone, so an interrupted
# run leaves nothing behind.
set -euo pipefail

readonly timeout_tenths=200  # every wait gives up after 20 seconds

die() {
  echo "x11_session: $*" >&2
  exit 1
}

# Polls until the command succeeds or the time is up.
wait_for() {
  local tries=0
  until "$@"; do
    tries=$((tries + 1))
    [ "$tries" -lt "$timeout_tenths" ] || return 1
    sleep 0.1
  done
}

# A process that has ended but was not reaped yet (state Z) counts as gone.
alive() {
  local state
  state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}
gone() { ! alive "$1"; }

# Stops the processes whose ids DIR holds: politely, then for certain; the watchdog with its
# sleep, as it is the leader of a process group of its own. An id is only used while it still
# names the program that was started under it, never a later process that reuses it.
stop_session() {
  local dir=$1 pids=() name program pid
  for name in watchdog:bash openbox:openbox bus:dbus-daemon xvfb:Xvfb; do
    program=${name#*:}
    name=${name%%:*}
    [ -f "$dir/$name.pid" ] || continue
    pid=$(cat "$dir/$name.pid")
    [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "$program" ] || continue
    if [ "$name" = watchdog ]; then
      kill -KILL -- "-$pid" 2>/dev/null || true
    else
      pids+=("$pid")
    fi
  done
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do
    wait_for gone "$pid" || kill -KILL "$pid" 2>/dev/null || true
  done
  rm -f "$dir"/*.pid "$dir/display" "$dir/bus.address"
}

display_ready() { [ -s "$1/display.fd" ] && grep -q '^[0-9][0-9]*$' "$1/display.fd"; }
window_manager_ready() {
  DISPLAY=$1 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}
bus_ready() { [ -n "$(head -n 1 "$1/bus.address" 2>/dev/null)" ]; }

start_session() {
  local dir=$1 owner=$PPID
  mkdir -p "$dir"
  stop_session "$dir"  # whatever an earlier, interrupted run left
  rm -f "$dir/display.fd"

  # Nothing of ours may keep CTest's output pipes open: every process gets files instead.
  setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
    3>"$dir/display.fd" </dev/null >"$dir/xvfb.log" 2>&1 &
  echo $! >"$dir/xvfb.pid"
  if ! wait_for display_ready "$dir"; then
    cat "$dir/xvfb.log" >&2
    stop_session "$dir"
    die "Xvfb did not report a display"
  fi
  local display=":$(cat "$dir/display.fd")"

  # The configuration openbox comes with, whatever the user running the tests has set up.
  DISPLAY=$display setsid openbox --sm-disable --config-file /etc/xdg/openbox/rc.xml </dev/null >"$dir/openbox.log" 2>&1 &
  echo $! >"$dir/openbox.pid"
  if ! wait_for window_manager_ready "$display"; then
    cat "$dir/openbox.log" >&2
    stop_session "$dir"
    die "openbox did not take the display $display"
  fi

  # The session's bus, on an abstract socket of its own (the session configuration's tmpdir).
  setsid dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$dir/bus.address" \
    </dev/null >"$dir/bus.log" 2>&1 &
  echo $! >"$dir/bus.pid"
  if ! wait_for bus_ready "$dir"; then
    cat "$dir/bus.log" >&2
    stop_session "$dir"
    die "the session bus did not start"
  fi

  local xvfb openbox bus
  xvfb=$(cat "$dir/xvfb.pid")
  openbox=$(cat "$dir/openbox.pid")
  bus=$(cat "$dir/bus.pid")
  setsid bash -c "while kill -0 $owner 2>/dev/null && kill -0 $xvfb 2>/dev/null; do sleep 1; done
                  kill $openbox $bus $xvfb 2>/dev/null" </dev/null >/dev/null 2>&1 &
  echo $! >"$dir/watchdog.pid"

  echo "$display" >"$dir/display"
  echo "X server $display with openbox and a session bus is running"
}

run_on_session() {
  local dir=$1
  shift
  [ -s "$dir/display" ] || die "no X server runs for $dir"
  DISPLAY=$(cat "$dir/display")
  DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$dir/bus.address")
  export DISPLAY DBUS_SESSION_BUS_ADDRESS
  export QT_QPA_PLATFORM=xcb
  unset WAYLAND_DISPLAY
  exec "$@"
}

[ $# -ge 2 ] || die "usage: $0 start|run|stop DIR [PROGRAM ARGUMENTS...]"
command=$1
dir=$2
shift 2
case $command in
  start) start_session "$dir" ;;
  run) run_on_session "$dir" "$@" ;;
  stop) stop_session "$dir" && rm -rf "$dir" && echo "X server stopped" ;;
  *) die "unknown command $command" ;;
esac
