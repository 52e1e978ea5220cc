#!/bin/sh
# Stands in for PowerShell running the update script: answers each mode from the files
# the test left in $KX_TEST_UPDATE, "downloading" the installer by a copy, and logs the call.
printf '%s\n' "$KX_ARGS" >> "$KX_TEST_UPDATE/calls.log"
case "$KX_ARGS" in
  *'"mode":"fetch"'*) cat "$KX_TEST_UPDATE/fetch.json" ;;
  *'"mode":"download"'*)
    mkdir -p "$KX_TEST_UPDATE/dl"
    cp "$KX_TEST_UPDATE/served" "$KX_TEST_UPDATE/dl/VorquelMantenimiento-Setup.exe"
    cat "$KX_TEST_UPDATE/download.json" ;;
  *) printf '{"ok":false,"error":"modo desconocido"}' ;;
esac
