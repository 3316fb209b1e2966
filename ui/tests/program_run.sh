# What the scripts that run the real program share, sourced after they set case_name: failing
# with the case's name, a work folder, and the program started in the background so that it ends
# with the test however the test ends: at its exit, and by the kernel (setpriv --pdeathsig) when
# the test's shell is killed. A script that starts a server of its own keeps its pid in
# server_pid, for the clean-up.

fail() {
  echo "FAIL ($case_name): $*" >&2
  exit 1
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

work=$(mktemp -d)
program_pid=
server_pid=
cleanup() {
  local pid
  for pid in $program_pid $server_pid; do
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# Runs a command in the background that the kernel ends when this shell ends.
in_background() {
  setpriv --pdeathsig KILL "$@" &
}

start_program() {
  in_background "$@" >"$work/out" 2>"$work/err"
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
