#!/usr/bin/env bash
# Runs a command inside a desktop session's accessibility, as a screen reader finds it: a session
# bus of its own (dbus-launch) and the accessibility bus on it (at-spi-bus-launcher, which starts
# the bus and its registry), both stopped when the command ends. Its state (the bus sockets) goes
# to a directory of its own, so that runs never meet.
#   accessibility_bus_session.sh PROGRAM [ARGUMENTS...]
set -euo pipefail

readonly timeout_tenths=200  # every wait gives up after 20 seconds

die() {
  echo "accessibility_bus_session: $*" >&2
  exit 1
}

[ $# -ge 1 ] || die "usage: $0 PROGRAM [ARGUMENTS...]"
[ -n "${DISPLAY:-}" ] || die "no display: run it on the test X server"

session_dir=$(mktemp -d)
chmod 700 "$session_dir"
bus_pid=
launcher_pid=

# Stops what this script started, by the ids it was given, once each is still that program.
stop_session() {
  local pid program
  for pid_program in "$launcher_pid:at-spi-bus-laun" "$bus_pid:dbus-daemon"; do
    pid=${pid_program%%:*}
    program=${pid_program#*:}
    [ -n "$pid" ] || continue
    [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "$program" ] || continue
    kill "$pid" 2>/dev/null || true
    for _ in $(seq "$timeout_tenths"); do
      [ -d "/proc/$pid" ] || break
      sleep 0.1
    done
  done
  rm -rf "$session_dir"
}
trap stop_session EXIT

# The bus sockets of the session and of the accessibility bus live in the session's directory.
export XDG_RUNTIME_DIR=$session_dir
eval "$(dbus-launch --sh-syntax)"
bus_pid=$DBUS_SESSION_BUS_PID

/usr/libexec/at-spi-bus-launcher --launch-immediately </dev/null >"$session_dir/launcher.log" 2>&1 &
launcher_pid=$!
accessibility_bus_ready() {
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
    >/dev/null 2>&1
}
tries=0
until accessibility_bus_ready; do
  tries=$((tries + 1))
  [ "$tries" -lt "$timeout_tenths" ] || die "the accessibility bus did not start: $(cat "$session_dir/launcher.log")"
  sleep 0.1
done

status=0
"$@" || status=$?
exit "$status"
