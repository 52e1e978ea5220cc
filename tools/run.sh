#!/usr/bin/env bash
# Sets up the machine, builds the program and runs it. With a display the page opens in a
# Chromium app window; without one the program runs headless and prints where the page is.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/tools/setup.sh"
bash "$here/tools/build.sh" --target vorquel-mantenimiento
export PATH="$HOME/.dotnet/tools:$PATH"
exec "$here/build/host/vorquel-mantenimiento" "$@"
