#!/bin/sh
# Starts or stops the one wineserver that the Windows tests share. Without it every
# test program pays Wine's cold start; with it they all reuse one warm server. The
# prefix belongs to this build folder alone, so stopping its server cannot disturb
# anybody else's Wine.
#   WINEPREFIX=<build>/win32/wineprefix wine_session.sh start|stop
set -eu
: "${WINEPREFIX:?WINEPREFIX must name this build's prefix}"
export WINEPREFIX WINEDEBUG=-all
wine=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver

case "${1:-}" in
start)
  mkdir -p "$WINEPREFIX"
  # Persistent until told to stop; it detaches, so keep it off our output pipes. A
  # server left running by an earlier run of this build refuses to start a second one;
  # the check below is what tells whether the prefix works.
  "$server" -p </dev/null >/dev/null 2>&1 || true
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "wine_session: creating the prefix $WINEPREFIX"
    # No Mono or Gecko: nothing here needs .NET or HTML, and their installers would ask.
    WINEDLLOVERRIDES="mscoree,mshtml=" "$wine" wineboot --init </dev/null >/dev/null 2>&1
  fi
  # Answers once the server is up and the prefix works.
  "$wine" cmd /c exit </dev/null >/dev/null 2>&1
  ;;
stop)
  "$server" -k 2>/dev/null || true
  ;;
*)
  echo "usage: WINEPREFIX=... $0 start|stop" >&2
  exit 2
  ;;
esac
