#!/usr/bin/env bash
# Runs a Windows program under Wine, in a prefix of the build's own.
#   wine-run.sh PROGRAM.exe [ARGS...]   (QV_WINEPREFIX overrides the prefix)
#   wine-run.sh --prepare               makes the prefix (crash dialog off, so a crash ends instead of
#                                       hanging)
#   wine-run.sh --shutdown              ends the prefix's server, services and desktop
# Wine's server and services outlive the program that starts them; started
# here, away from the program's output, they hold no caller's pipes open.
# The desktop process belongs to the X display it started on: end it with
# --shutdown before moving to another display.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${QV_WINEPREFIX:-$here/build/wine-prefix}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver

case "${1:-}" in
  --prepare)
    mkdir -p "$(dirname "$WINEPREFIX")"
    exec 9>"$WINEPREFIX.lock"
    flock 9
    if [ ! -f "$WINEPREFIX/.qv-ready" ]; then
      "$wine" wineboot -u </dev/null >/dev/null 2>&1
      "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1
      "$server" -w
      touch "$WINEPREFIX/.qv-ready"
    fi
    ;;
  --shutdown)
    "$server" -k </dev/null >/dev/null 2>&1 || true  # nothing running is nothing to end
    # The server ends after the signal; a program started before it has,
    # by the next scenario, would find a server on its way out.
    "$server" -w </dev/null >/dev/null 2>&1 || true
    ;;
  *)
    # Kept warm between programs; a server that is already running says so
    # and is used as it is. Programs started together wait here until the
    # first has the server's services up.
    exec 9>"$WINEPREFIX.lock"
    flock 9
    if "$server" -p </dev/null >/dev/null 2>&1; then
      # A failed warm-up is said, and the program still runs: it reports its own start.
      "$wine" cmd /c exit 0 </dev/null >/dev/null 2>&1 || echo "wine-run.sh: Wine's warm-up ended with $?" >&2
    fi
    flock -u 9
    exec 9>&-
    exec "$wine" "$@"
    ;;
esac
