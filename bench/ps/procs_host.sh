#!/usr/bin/env bash
# `procs` end to end through the host, polled the way the running-programs screen polls it: one
# call, then the next one 5 s after the answer. Prints the wall time per call (the one-second
# sampling window included) and the processor time the host and its script children used
# over the whole stretch, as a share of one core. Figures as JSON, a copy in bench/out/.
#   bench/ps/procs_host.sh [build folder] [calls, default 12] [pause in seconds, default 5]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$here/build}"
calls="${2:-12}"
pause="${3:-5}"
export PATH="$HOME/.dotnet/tools:$PATH"
bin="$build/host/vorquel-mantenimiento"
root="$(mktemp -d)"
LOCALAPPDATA="$root" KX_SHELL=headless KX_POWERCFG=/bin/true "$bin" 2>/dev/null &
pid=$!
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null; rm -rf "$root"' EXIT
data="$root/ar.com.vorquel.mantenimiento"
for _ in $(seq 200); do [ -s "$data/bridge.json" ] && break; sleep 0.05; done
url=$(python3 -c 'import json,sys;print(json.load(open(sys.argv[1]))["url"])' "$data/bridge.json")
token=$(python3 -c 'import json,sys;print(json.load(open(sys.argv[1]))["token"])' "$data/bridge.json")
invoke() { curl -s -H "Authorization: Bearer $token" -d '{"cmd":"ps","args":{"name":"procs"}}' "$url/invoke"; }
# utime, stime, cutime, cstime of the host in clock ticks (children counted once they were waited for).
ticks() { awk '{print $14, $15, $16, $17}' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
now() { date +%s%N; }

# One call first so that the script library is written and the page-less host is settled.
first=$(invoke)
python3 -c 'import json,sys; r=json.loads(sys.argv[1])["ok"]; assert r["ok"] is True and "items" in r, r' "$first"

read -r u0 s0 cu0 cs0 < <(ticks)
t0=$(now)
times=()
for _ in $(seq "$calls"); do
  a=$(now)
  invoke >/dev/null
  b=$(now)
  times+=($(( (b - a) / 1000000 )))
  sleep "$pause"
done
t1=$(now)
read -r u1 s1 cu1 cs1 < <(ticks)

# The same script started directly, for what the host adds to pwsh's own start and the sample.
file="$data/ps/procs.ps1"
cmd="& ([scriptblock]::Create([IO.File]::ReadAllText('$file', [Text.Encoding]::UTF8)))"
direct=()
for _ in 1 2 3; do
  a=$(now)
  KX_ARGS='{}' pwsh -NoProfile -NonInteractive -ExecutionPolicy Bypass -Command "$cmd" >/dev/null
  b=$(now)
  direct+=($(( (b - a) / 1000000 )))
done
direct_median=$(printf '%s\n' "${direct[@]}" | sort -n | sed -n 2p)

python3 - "$hz" "$(( (t1 - t0) / 1000000 ))" "$((u1 - u0 + s1 - s0))" "$((cu1 - cu0 + cs1 - cs0))" "$calls" "$pause" "$here/bench/out" "$direct_median" "${times[@]}" <<'PY'
import json, os, statistics, sys
hz, wall_ms, host_ticks, child_ticks, calls, pause, out = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]), float(sys.argv[6]), sys.argv[7]
direct = int(sys.argv[8])
t = sorted(int(x) for x in sys.argv[9:])
wall_s = wall_ms / 1000
r = {
    "calls": calls, "pauseSeconds": pause,
    "callMs": {"median": statistics.median(t), "min": t[0], "max": t[-1]},
    "goalMs": 1300,
    "pwshDirectMedianMs": direct,
    "hostCpuPctOfOneCore": round(100 * host_ticks / hz / wall_s, 2),
    "scriptCpuPctOfOneCore": round(100 * child_ticks / hz / wall_s, 2),
    "scriptCpuMsPerCall": round(1000 * child_ticks / hz / calls),
    "loadavg": open("/proc/loadavg").read().split()[:3],
}
text = json.dumps(r)
print(text)
os.makedirs(out, exist_ok=True)
open(os.path.join(out, "ps_procs_host.json"), "w").write(text + "\n")
PY
