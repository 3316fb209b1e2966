#!/usr/bin/env bash
# The test run's last test: lists the processes that carry the run's mark (SERIESGEN_TEST_RUN,
# given by CTest to every test, see run_mark.cmake) and fails with the list, once SECONDS (10)
# passed for what is ending by itself. What it lists is then ended, so that it does not outlive
# the run either. Processes without the mark, those of other runs and other users, are never
# looked at.
#   left_running.sh [SECONDS]
set -euo pipefail

# This shell and what it starts, subshells too, do not carry the mark: it runs again without it.
if [ -z "${LEFT_RUNNING_MARK:-}" ]; then
  mark=${SERIESGEN_TEST_RUN:?not set: the run gives every test its mark}
  exec env -u SERIESGEN_TEST_RUN LEFT_RUNNING_MARK="$mark" bash "$0" "$@"
fi
mark=$LEFT_RUNNING_MARK
seconds=${1:-10}

# The CTest above this check may carry it.
ancestors=" "
pid=$$
while [ "$pid" -gt 1 ]; do
  ancestors+="$pid "
  pid=$(awk '/^PPid:/ { print $2 }' "/proc/$pid/status")
done

# The ids of the marked processes: an ended one that was not reaped yet has no environment left.
marked() {
  local file pid
  for file in $(grep -lszxF "SERIESGEN_TEST_RUN=$mark" /proc/[0-9]*/environ); do
    pid=${file#/proc/}
    pid=${pid%/environ}
    [[ $ancestors == *" $pid "* ]] || echo "$pid"
  done
}

tenths=0
left=$(marked)
while [ -n "$left" ] && [ "$tenths" -lt $((seconds * 10)) ]; do
  sleep 0.1
  tenths=$((tenths + 1))
  left=$(marked)
done
if [ -z "$left" ]; then
  echo "Nothing of this run ($mark) is left running"
  exit 0
fi

echo "This run ($mark) left running:" >&2
for pid in $left; do
  echo "  $pid (parent $(awk '/^PPid:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)):" \
    "$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)" >&2
done
# Ended politely, then for certain; an id is only signalled while it still carries the mark.
for signal in TERM KILL; do
  for pid in $(marked); do kill -s "$signal" "$pid" 2>/dev/null || true; done
  for _ in $(seq 20); do
    [ -z "$(marked)" ] && break
    sleep 0.1
  done
done
exit 1
