#!/usr/bin/env bash
# Runs a command inside a desktop session's accessibility, as a screen reader finds it: a session
# bus of its own and the accessibility bus on it (at-spi-bus-launcher, which starts the bus and
# its registry), both stopped when the command ends. When this script is killed, the kernel ends
# what it started itself (setpriv --pdeathsig), and a watchdog what those started in turn: the
# launcher's bus outlives a killed launcher. Its state (the bus sockets) goes to a directory of
# its own, so that runs never meet.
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

# Stops what this script started, the launcher (which ends the accessibility bus) first.
stop_session() {
  local pid
  for pid in $launcher_pid $bus_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$session_dir"
}
trap stop_session EXIT

# Everything this session starts carries its mark; once this script is gone, however it ended, the
# watchdog ends whatever still carries it. The watchdog leaves this script's process tree, so that
# what kills the tree cannot take it too, and carries no mark itself.
mark="SERIESGEN_ACCESSIBILITY_SESSION=$session_dir"
( setsid env -u SERIESGEN_ACCESSIBILITY_SESSION bash -c '
    while kill -0 "$0" 2>/dev/null; do sleep 0.2; done
    for file in $(grep -lszxF "$1" /proc/[0-9]*/environ); do
      pid=${file#/proc/}
      kill -KILL "${pid%/environ}" 2>/dev/null
    done
    rm -rf "$2"' $$ "$mark" "$session_dir" </dev/null >/dev/null 2>&1 & )
export SERIESGEN_ACCESSIBILITY_SESSION=$session_dir

# The bus sockets of the session and of the accessibility bus live in the session's directory.
export XDG_RUNTIME_DIR=$session_dir
setpriv --pdeathsig KILL dbus-daemon --session --nofork --nopidfile \
  --address="unix:dir=$session_dir" --print-address=3 3>"$session_dir/bus.address" \
  </dev/null >"$session_dir/bus.log" 2>&1 &
bus_pid=$!
tries=0
until [ -n "$(head -n 1 "$session_dir/bus.address")" ]; do
  tries=$((tries + 1))
  [ "$tries" -lt "$timeout_tenths" ] ||
    die "the session bus did not start: $(cat "$session_dir/bus.log")"
  sleep 0.1
done
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$session_dir/bus.address")
export DBUS_SESSION_BUS_ADDRESS

setpriv --pdeathsig KILL /usr/libexec/at-spi-bus-launcher --launch-immediately \
  </dev/null >"$session_dir/launcher.log" 2>&1 &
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
setpriv --pdeathsig KILL "$@" || status=$?
exit "$status"
