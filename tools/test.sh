#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test layer through ctest.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/tools/setup.sh"
bash "$here/tools/build.sh"
export PATH="$HOME/.dotnet/tools:$PATH"
ctest --test-dir "$here/build" -j2 --output-on-failure --no-tests=error "$@"
