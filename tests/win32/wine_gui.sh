#!/bin/sh
# Runs one Windows test program that opens windows, in a Wine prefix of its own whose
# server lives only as long as the program. Wine ties its desktop to the X display the
# server first saw; the shared, persistent server of wine_session.sh was started without
# one, so windows cannot be made there. Expects DISPLAY (ctest runs under xvfb-run).
#   wine_gui.sh <prefix> <program.exe> [args...]
set -eu
prefix="$1"
shift
: "${DISPLAY:?a display is needed (run under xvfb-run)}"
export WINEPREFIX="$prefix" WINEDEBUG=-all
wine=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  # No Mono or Gecko: nothing here needs .NET or HTML, and their installers would ask.
  WINEDLLOVERRIDES="mscoree,mshtml=" "$wine" wineboot --init </dev/null >/dev/null 2>&1
fi
rc=0
"$wine" "$@" </dev/null || rc=$?
# The desktop must not outlive this display.
"$server" -k 2>/dev/null || true
exit "$rc"
