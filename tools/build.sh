#!/usr/bin/env bash
# Configures and builds into build/ (one shared build; parallel jobs of 2 for this machine).
# Extra arguments go to the build step, e.g. `tools/build.sh --target vorquel-mantenimiento`.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export PATH="$HOME/.dotnet/tools:$PATH"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$here/build" -j2 "$@"
