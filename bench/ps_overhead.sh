#!/usr/bin/env bash
# A `ps` call through the host against starting pwsh directly on the same script, run
# alternately in one session so both see the same machine load. Prints medians and ratio.
# Usage: bench/ps_overhead.sh [runs] [script]   (after tools/build.sh)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-10}"
name="${2:-boot}"
export PATH="$HOME/.dotnet/tools:$PATH"
root="$(mktemp -d)"
trap 'kill "$host_pid" 2>/dev/null; rm -rf "$root"' EXIT
LOCALAPPDATA="$root" KX_SHELL=headless "$here/build/host/vorquel-mantenimiento" 2>/dev/null &
host_pid=$!
data="$root/ar.com.vorquel.mantenimiento"
for _ in $(seq 100); do [ -s "$data/bridge.json" ] && break; sleep 0.05; done
url=$(python3 -c 'import json,sys;print(json.load(open(sys.argv[1]))["url"])' "$data/bridge.json")
token=$(python3 -c 'import json,sys;print(json.load(open(sys.argv[1]))["token"])' "$data/bridge.json")
file="$data/ps/$name.ps1"
cmd="& ([scriptblock]::Create([IO.File]::ReadAllText('$file', [Text.Encoding]::UTF8)))"
now() { date +%s%N; }
host_t=(); direct_t=()
for _ in $(seq "$runs"); do
  t0=$(now)
  curl -s -H "Authorization: Bearer $token" -d "{\"cmd\":\"ps\",\"args\":{\"name\":\"$name\"}}" "$url/invoke" >/dev/null
  t1=$(now)
  KX_ARGS='{}' pwsh -NoProfile -NonInteractive -ExecutionPolicy Bypass -Command "$cmd" >/dev/null
  t2=$(now)
  host_t+=($(( (t1 - t0) / 1000000 ))); direct_t+=($(( (t2 - t1) / 1000000 )))
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
mh=$(median "${host_t[@]}"); md=$(median "${direct_t[@]}")
echo "script $name, $runs runs each: through the host ${mh} ms, pwsh directly ${md} ms (medians)"
awk -v h="$mh" -v d="$md" 'BEGIN { printf "ratio %.3f (goal <= 1.10)\n", h / d }'
