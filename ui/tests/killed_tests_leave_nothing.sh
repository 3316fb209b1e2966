#!/usr/bin/env bash
# Window tests killed while their servers run leave nothing behind. The real test scripts run in
# a test run of their own (a CTest inside this test, with a mark of its own), each killed on
# purpose: by CTest's timeout, and by a SIGKILL of the test's shell alone (as when the shell is
# killed by anything else); that run's last test is the suite's own check (left_running.sh),
# which must find nothing. A second run leaves a process on purpose: the check must name it and
# end it.
#   killed_tests_leave_nothing.sh ROOT PROGRAM
#   killed_tests_leave_nothing.sh kill-shell-after SECONDS COMMAND...
#     (a test of those runs: runs COMMAND, kills its shell after SECONDS, and fails when nothing
#     ran under it by then, so that the kill is known to have had something to leave behind)
set -euo pipefail

# Ids of the processes whose parent is $1 (grep fails for a process that ended meanwhile).
children_of() {
  { grep -lsx "PPid:[[:space:]]*$1" /proc/[0-9]*/status || true; } | sed 's|^/proc/||; s|/status$||'
}

if [ "$1" = kill-shell-after ]; then
  seconds=$2
  shift 2
  "$@" &
  shell=$!
  sleep "$seconds"
  under=$(children_of "$shell" | wc -l)
  kill -KILL "$shell"
  wait "$shell" 2>/dev/null || true
  echo "killed the test's shell with $under processes under it"
  [ "$under" -gt 0 ]
  exit
fi

root=$1
program=$2
tests=$root/ui/tests
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Writes a test run into DIR from the add_test lines given: the run's mark goes to DIR/mark, and
# its last test is the suite's check of what the run left running.
write_run() {
  local dir=$1 names
  shift
  names=$(printf '%s\n' "add_test(mark " "$@" | sed -n 's/^add_test(\([^ ]*\) .*/\1/p' | paste -sd ';')
  mkdir -p "$dir"
  {
    echo "include([=[$root/cmake/tests/run_mark.cmake]=])"
    echo 'add_test(mark sh -c [=[echo "$SERIESGEN_TEST_RUN" >mark]=])'
    printf '%s\n' "$@"
    echo "add_test(nothing_left_running bash [=[$root/cmake/tests/left_running.sh]=])"
    echo "set_tests_properties(nothing_left_running PROPERTIES DEPENDS [=[$names]=])"
  } >"$dir/CTestTestfile.cmake"
}

# Runs the test run in DIR one test at a time; its output goes to DIR/output.
run() {
  ctest --test-dir "$1" --parallel 1 --output-on-failure >"$1/output" 2>&1 || true
  cat "$1/output"
}

# Checks that the test named $2 of the run in $1 ended with the outcome $3 (Passed, Failed,
# Timeout).
outcome() {
  grep -Eq "Test +#[0-9]+: $2 \.+(\*\*\*)? *$3 " "$1/output" || fail "$2 did not end as $3"
}

# Nothing with the mark of the run in DIR may be running any more.
nothing_marked() {
  local mark
  mark=$(cat "$1/mark" 2>/dev/null) || { fail "the run in $1 gave no mark"; return; }
  if [ -n "$(grep -lszxF "SERIESGEN_TEST_RUN=$mark" /proc/[0-9]*/environ || true)" ]; then
    fail "processes of the run $mark are still running"
    # Whatever it is, it goes with this test.
    SERIESGEN_TEST_RUN=$mark bash "$root/cmake/tests/left_running.sh" 0 || true
  fi
}

x11=$work/x11
# The reader waits for a program that never comes on the accessibility bus: it is killed with both
# buses, the registry, the reader and that program running, whatever the machine's speed.
absent=$work/absent-program
printf '#!/bin/sh\nexec sleep 300\n' >"$absent"
chmod +x "$absent"
session=("bash" "[=[$tests/x11_session.sh]=]")
accessibility=("bash" "[=[$tests/x11_session.sh]=]" run "[=[$x11]=]"
  bash "[=[$tests/accessibility_bus_session.sh]=]" /usr/bin/python3
  "[=[$tests/accessibility_bus_test.py]=]" "[=[$absent]=]")
silent_display=(bash "[=[$tests/program_states_test.sh]=]" start-deadline "[=[$program]=]")
wayland=(bash "[=[$tests/wayland_session_test.sh]=]" wayland-fallback "[=[$program]=]")
kill_shell=(bash "[=[$tests/killed_tests_leave_nothing.sh]=]" kill-shell-after)

# The X server with its window manager and bus, the program on a display that never answers it,
# the program read over its own session and accessibility buses, and the program in a Wayland
# session, each killed while it runs.
write_run "$work/killed" \
  "add_test(x11_server_start ${session[*]} start [=[$x11]=])" \
  "set_tests_properties(x11_server_start PROPERTIES FIXTURES_SETUP x11)" \
  "add_test(x11_server_stop ${session[*]} stop [=[$x11]=])" \
  "set_tests_properties(x11_server_stop PROPERTIES FIXTURES_CLEANUP x11)" \
  "add_test(timeout.silent_display ${silent_display[*]})" \
  "set_tests_properties(timeout.silent_display PROPERTIES TIMEOUT 4)" \
  "add_test(timeout.accessibility_bus ${accessibility[*]})" \
  "set_tests_properties(timeout.accessibility_bus PROPERTIES TIMEOUT 4 FIXTURES_REQUIRED x11)" \
  "add_test(timeout.wayland_session ${wayland[*]})" \
  "set_tests_properties(timeout.wayland_session PROPERTIES TIMEOUT 1)" \
  "add_test(shell_killed.silent_display ${kill_shell[*]} 3 ${silent_display[*]})" \
  "add_test(shell_killed.accessibility_bus ${kill_shell[*]} 3 ${accessibility[*]})" \
  "set_tests_properties(shell_killed.accessibility_bus PROPERTIES FIXTURES_REQUIRED x11)" \
  "add_test(shell_killed.wayland_session ${kill_shell[*]} 1 ${wayland[*]})"
run "$work/killed"
for name in silent_display accessibility_bus wayland_session; do
  outcome "$work/killed" "timeout.$name" Timeout
  outcome "$work/killed" "shell_killed.$name" Passed
done
outcome "$work/killed" x11_server_stop Passed
outcome "$work/killed" nothing_left_running Passed
nothing_marked "$work/killed"

# A test that leaves a process of its own session: the check names it, fails and ends it.
write_run "$work/leaky" \
  "add_test(leaves_a_process sh -c [=[setsid sleep 300 </dev/null >/dev/null 2>&1 &]=])"
run "$work/leaky"
outcome "$work/leaky" nothing_left_running Failed
grep -q '^ *[0-9]* (parent [0-9]*): sleep 300 *$' "$work/leaky/output" ||
  fail "the check did not name the process left running"
nothing_marked "$work/leaky"

[ "$failures" -eq 0 ] || exit 1
echo "PASS: nothing of the killed tests was left running"
