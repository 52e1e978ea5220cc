#!/usr/bin/env bash
# The idle host with its window hidden (started as at sign-in, --tray, headless): resident
# memory and wake-ups per minute, counted as context switches of all its threads over
# the measured stretch. The first seconds (15 by default) are skipped so the start-up is
# over; the boot monitor samples once a second until the machine has been quiet for five
# seconds, and on a busy machine for up to 240 s, so give it 250 to measure without it.
#   bench/host/idle_host.sh [build folder] [seconds to measure, default 60] [seconds to settle, default 15]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$here/build}"
secs="${2:-60}"
settle="${3:-15}"
bin="$build/host/vorquel-mantenimiento"
tmp="$(mktemp -d)"
LOCALAPPDATA="$tmp" KX_SHELL=headless KX_POWERCFG=/bin/true "$bin" --tray 2>/dev/null &
pid=$!
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null; rm -rf "$tmp"' EXIT
sleep "$settle"
switches() {
  local n=0
  for s in /proc/$pid/task/*/status; do
    n=$((n + $(awk '/^voluntary_ctxt_switches|^nonvoluntary_ctxt_switches/ {s += $2} END {print s}' "$s")))
  done
  echo $n
}
before=$(switches)
sleep "$secs"
after=$(switches)
rss=$(awk '/^VmRSS/ {print $2}' /proc/$pid/status)
threads=$(ls /proc/$pid/task | wc -l)
echo "idle host (--tray, window hidden), measured over ${secs} s after ${settle} s:"
echo "  resident memory: ${rss} KiB, threads: ${threads}"
echo "  wake-ups: $((after - before)) context switches = $(( (after - before) * 60 / secs )) per minute"
